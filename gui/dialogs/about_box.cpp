#include "about_box.h"

#include "version.h"
#include "widgets/screen_centre.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tav::gui::dialogs {

using widgets::CentreOnScreen;

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(298, 214);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(8, 8, 282, 161);
    Panel1->setAccessibleName(QStringLiteral("About the program"));

    ProductName = new QLabel(QStringLiteral("The Virtual T.A.V."), Panel1);
    QFont title = ProductName->font();
    title.setPixelSize(18);
    title.setBold(true);
    ProductName->setFont(title);
    ProductName->setAlignment(Qt::AlignCenter);
    ProductName->setGeometry(8, 14, 266, 28);

    Version = new QLabel(QStringLiteral("Version ") + ProgramVersion, Panel1);
    Version->setGeometry(16, 50, 250, 20);

    Comments = new QLabel(
        QStringLiteral(
            "A simulation of an electrophysiological experiment at a rat neuromuscular junction."),
        Panel1);
    Comments->setAlignment(Qt::AlignCenter);
    Comments->setWordWrap(true);
    Comments->setGeometry(8, 82, 266, 66);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(111, 178, 75, 27);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::showEvent(QShowEvent* event) {
    CentreOnScreen(*this); // in the middle of the screen, not of the main window
    QDialog::showEvent(event);
}

} // namespace tav::gui::dialogs
