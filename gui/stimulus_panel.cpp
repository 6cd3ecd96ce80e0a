#include "stimulus_panel.h"

#include "widgets/pixel_font.h"
#include "widgets/typed_decimals.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tav::gui {

namespace {

// A label left of its edit box; Alt with the label's key moves to the box.
QLineEdit* AddLabelledBox(QWidget* parent, const QString& name, const QString& text,
                          const QRect& labelPlace, const QRect& boxPlace) {
    auto* label = new QLabel(name, parent);
    label->setGeometry(labelPlace);
    auto* box = new QLineEdit(text, parent);
    box->setGeometry(boxPlace);
    box->setAccessibleName(name);
    label->setBuddy(box);
    return box;
}

} // namespace

StimulusPanel::StimulusPanel(QWidget* parent) : QGroupBox(" Stimulus ", parent) {
    setFont(PixelFont("Arial", 12));
    noStimulus_ = new QRadioButton("No Stimulus", this);
    nerveStimulus_ = new QRadioButton("Stimulate Nerve", this);
    muscleStimulus_ = new QRadioButton("Stimulate Muscle", this);
    noStimulus_->setGeometry(8, 16, 117, 17);
    nerveStimulus_->setGeometry(8, 32, 117, 17);
    muscleStimulus_->setGeometry(8, 48, 117, 17);
    noStimulus_->setChecked(true);
    amplitude_ = AddLabelledBox(this, "Amplitude", " 5 nA", {16, 72, 54, 16}, {72, 64, 49, 22});
    duration_ = AddLabelledBox(this, "Duration", " 2 ms", {24, 96, 46, 16}, {72, 88, 49, 22});

    for (QRadioButton* choice : {noStimulus_, nerveStimulus_, muscleStimulus_})
        connect(choice, &QRadioButton::toggled, this, &StimulusPanel::changed);
    for (QLineEdit* box : {amplitude_, duration_})
        connect(box, &QLineEdit::textChanged, this, &StimulusPanel::changed);
}

StimulusSettings StimulusPanel::settings() const {
    StimulusSettings stim;
    stim.mode = nerveStimulus_->isChecked()    ? StimMode::Nerve
                : muscleStimulus_->isChecked() ? StimMode::Muscle
                                               : StimMode::None;
    stim.amplitudeText = WithPointDecimals(amplitude_->text()).toStdString();
    stim.durationText = WithPointDecimals(duration_->text()).toStdString();
    return stim;
}

QList<QWidget*> StimulusPanel::tabOrder() const {
    return {noStimulus_, nerveStimulus_, muscleStimulus_, amplitude_, duration_};
}

} // namespace tav::gui
