/*
 * Builds the " Stimulus " group box: three radio buttons choose no stimulus, nerve or muscle, and
 * two labelled edit boxes hold amplitude and duration as text. Any change to them emits changed.
 * settings reads the controls into a StimulusSettings, and showSettings writes one back with
 * signals blocked, so the panel does not report its own updates. setLocked enables or disables
 * every control at once.
 */
#include "stimulus_panel.h"

#include "text_room.h"
#include "widgets/pixel_font.h"
#include "widgets/typed_decimals.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tav::gui {

using widgets::PixelFont;
using widgets::WithPointDecimals;

namespace {

// A label left of its edit box in `grid`'s next row; Alt with the label's key moves to the box.
QLineEdit* AddLabelledBox(QGridLayout& grid, const QString& name, const QString& text) {
    auto* label = new QLabel(name);
    auto* box = new QLineEdit(text);
    box->setAccessibleName(name);
    // Both boxes, duration included, are sized for the amplitude sample " 99.99 nA".
    KeepRoomFor(*box, QStringLiteral(" 99.99 nA"));
    label->setBuddy(box);
    // Each call uses the grid's current row count, so boxes appear in the order they are added:
    // amplitude, then duration.
    const int row = grid.rowCount();
    grid.addWidget(label, row, 0, Qt::AlignRight);
    grid.addWidget(box, row, 1);
    return box;
}

} // namespace

StimulusPanel::StimulusPanel(QWidget* parent) : QGroupBox(" Stimulus ", parent) {
    setFont(PixelFont("Arial", 12));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 2, 6, 6);
    column->setSpacing(0);
    // The three buttons end up as siblings inside this group box, so checking one unchecks the
    // others.
    noStimulus_ = new QRadioButton("No Stimulus");
    nerveStimulus_ = new QRadioButton("Stimulate Nerve");
    muscleStimulus_ = new QRadioButton("Stimulate Muscle");
    for (QRadioButton* choice : {noStimulus_, nerveStimulus_, muscleStimulus_})
        column->addWidget(choice);
    noStimulus_->setChecked(true);
    auto* boxes = new QGridLayout;
    boxes->setSpacing(2);
    column->addLayout(boxes);
    amplitude_ = AddLabelledBox(*boxes, "Amplitude", " 5 nA");
    duration_ = AddLabelledBox(*boxes, "Duration", " 2 ms");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // A switch between radio buttons emits changed twice, once for the button turned off and once
    // for the one turned on.
    for (QRadioButton* choice : {noStimulus_, nerveStimulus_, muscleStimulus_})
        connect(choice, &QRadioButton::toggled, this, &StimulusPanel::changed);
    for (QLineEdit* box : {amplitude_, duration_})
        connect(box, &QLineEdit::textChanged, this, &StimulusPanel::changed);
}

StimulusSettings StimulusPanel::settings() const {
    StimulusSettings stim;
    // Neither nerve nor muscle checked means StimMode::None.
    stim.mode = nerveStimulus_->isChecked()    ? StimMode::Nerve
                : muscleStimulus_->isChecked() ? StimMode::Muscle
                                               : StimMode::None;
    // Both texts pass through WithPointDecimals before being stored as std::string.
    stim.amplitudeText = WithPointDecimals(amplitude_->text()).toStdString();
    stim.durationText = WithPointDecimals(duration_->text()).toStdString();
    return stim;
}

void StimulusPanel::showSettings(const StimulusSettings& stimulus) {
    // Equal settings return before anything is touched, so a box the user is typing in is not
    // rewritten.
    if (stimulus == settings())
        return;
    const QSignalBlocker blockNone(noStimulus_);
    const QSignalBlocker blockNerve(nerveStimulus_);
    const QSignalBlocker blockMuscle(muscleStimulus_);
    const QSignalBlocker blockAmplitude(amplitude_);
    const QSignalBlocker blockDuration(duration_);
    // All three buttons are set explicitly, since blocked signals do not stop the group's
    // exclusivity from changing the others.
    noStimulus_->setChecked(stimulus.mode == StimMode::None);
    nerveStimulus_->setChecked(stimulus.mode == StimMode::Nerve);
    muscleStimulus_->setChecked(stimulus.mode == StimMode::Muscle);
    amplitude_->setText(QString::fromStdString(stimulus.amplitudeText));
    duration_->setText(QString::fromStdString(stimulus.durationText));
}

void StimulusPanel::setLocked(bool locked) {
    // It reuses the tab order list, so the three buttons and both edit boxes all lock and unlock
    // together.
    for (QWidget* control : tabOrder())
        control->setEnabled(!locked);
}

QList<QWidget*> StimulusPanel::tabOrder() const {
    return {noStimulus_, nerveStimulus_, muscleStimulus_, amplitude_, duration_};
}

} // namespace tav::gui
