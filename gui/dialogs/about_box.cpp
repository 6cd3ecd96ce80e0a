/*
 * Builds the About dialog: a raised frame holding the name, version and purpose labels, and an OK
 * button that accepts the dialog. The outer layout fixes the dialog to its contents' size, and the
 * box is centred on the screen each time it is shown.
 */
#include "about_box.h"

#include "version.h"
#include "widgets/screen_centre.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tav::gui::dialogs {

using widgets::CentreOnScreen;

namespace {

// A label read aloud as the text it shows.
QLabel* ShownLabel(const QString& text, QWidget* parent) {
    // Plain text format keeps the shown text from being read as rich text, and the accessible name
    // matches what is visible.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(text);
    return label;
}

} // namespace

// No minimise or maximise hints are given; the fixed-size hint asks Windows for a dialog border
// that cannot be dragged.
AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("About"));

    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAccessibleName(QStringLiteral("About the program"));

    auto* nameLabel = ShownLabel(QStringLiteral("The Virtual T.A.V."), panel);
    QFont title = nameLabel->font();
    // The title uses a fixed pixel size rather than the inherited point size.
    title.setPixelSize(18);
    title.setBold(true);
    nameLabel->setFont(title);
    nameLabel->setAlignment(Qt::AlignCenter);
    auto* versionLabel = ShownLabel(QStringLiteral("Version ") + ProgramVersion, panel);
    auto* purposeLabel = ShownLabel(
        QStringLiteral(
            "A simulation of an electrophysiological experiment at a rat neuromuscular junction."),
        panel);
    purposeLabel->setAlignment(Qt::AlignCenter);
    // Word wrap lets the long purpose sentence break instead of widening the fixed-size box to one
    // line.
    purposeLabel->setWordWrap(true);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->setSpacing(8);
    panelLayout->addWidget(nameLabel);
    panelLayout->addWidget(versionLabel);
    panelLayout->addWidget(purposeLabel);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK is pressed by Enter.
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed border, as large as the texts
    layout->addWidget(panel);
    layout->addWidget(okButton, 0, Qt::AlignHCenter);
}

void AboutBox::showEvent(QShowEvent* event) {
    // Centring runs on every show, before the base handling, so a reopened box is centred again.
    CentreOnScreen(*this); // in the middle of the screen, not of the main window
    QDialog::showEvent(event);
}

} // namespace tav::gui::dialogs
