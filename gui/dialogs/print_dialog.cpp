#include "print_dialog.h"

#include "text/text_numbers.h"
#include "widgets/pixel_font.h"
#include "widgets/typed_decimals.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace tav::gui::dialogs {

using widgets::PixelFont;
using widgets::WithPointDecimals;

namespace {

std::string Latin1(const QLineEdit* box) {
    return WithPointDecimals(box->text()).toLatin1().toStdString();
}

// While printing: the busy cursor, Print disabled, Cancel enabled. Undone when it goes out of
// scope, whether printing finished or failed.
class PrintingState {
public:
    PrintingState(QPushButton* print, QPushButton* cancel) : print_(print), cancel_(cancel) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        print_->setEnabled(false);
        cancel_->setEnabled(true);
    }
    ~PrintingState() {
        QApplication::restoreOverrideCursor();
        print_->setEnabled(true);
        cancel_->setEnabled(false);
    }
    PrintingState(const PrintingState&) = delete;
    PrintingState& operator=(const PrintingState&) = delete;

private:
    QPushButton* print_;
    QPushButton* cancel_;
};

} // namespace

PrintDialog::PrintDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Print Record");
    setFixedSize(185, 213);
    setFont(PixelFont("Arial", 12));

    MarginsGroup = new QGroupBox(" Page Margins ", this);
    MarginsGroup->setGeometry(8, 2, 169, 108);
    auto marginRow = [this](QLabel*& label, QLineEdit*& box, const QString& caption,
                            const QString& name, int top) {
        label = new QLabel(caption, MarginsGroup);
        label->setGeometry(12, top + 1, 48, 18);
        box = new QLineEdit(MarginsGroup);
        box->setGeometry(64, top, 72, 20);
        box->setAccessibleName(name);
        label->setBuddy(box);
        box->installEventFilter(this);
    };
    marginRow(lbLeft, edLeftMargin, "Left", "Left margin", 20);
    marginRow(lbTop, edTopMargin, "Top ", "Top margin", 41);
    marginRow(lbRight, edRightMargin, "Right ", "Right margin", 62);
    marginRow(lbBottom, edBottomMargin, "Bottom", "Bottom margin", 83);
    edLeftMargin->setText("2.5 cm");
    edTopMargin->setText("2.5 cm");
    edRightMargin->setText("2.5 cm");
    edBottomMargin->setText("5.0 cm");

    ThicknessGroup = new QGroupBox(" Lines ", this);
    ThicknessGroup->setGeometry(8, 112, 169, 44);
    lbThickness = new QLabel("Thickness", ThicknessGroup);
    lbThickness->setGeometry(12, 19, 56, 18);
    EdLineThickness = new QLineEdit(" 2 pts", ThicknessGroup);
    EdLineThickness->setGeometry(72, 18, 64, 20);
    EdLineThickness->setAccessibleName("Line thickness");
    lbThickness->setBuddy(EdLineThickness);
    EdLineThickness->installEventFilter(this);

    ckMethods = new QCheckBox("Methods from the log", this);
    ckMethods->setGeometry(16, 160, 161, 20);

    bPrint = new QPushButton("Print", this);
    bPrint->setGeometry(16, 184, 72, 25);
    bCancel = new QPushButton("Cancel", this);
    bCancel->setGeometry(97, 184, 72, 25);
    // Enter belongs to the edit boxes: it clamps their values and must not print.
    bPrint->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    connect(bPrint, &QPushButton::clicked, this, &PrintDialog::bPrintClick);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

PageSettings PrintDialog::settings() const {
    PageSettings s;
    s.leftCm = static_cast<double>(ExtractFloat(Latin1(edLeftMargin), 2.5f));
    s.rightCm = static_cast<double>(ExtractFloat(Latin1(edRightMargin), 2.5f));
    s.topCm = static_cast<double>(ExtractFloat(Latin1(edTopMargin), 2.5f));
    s.bottomCm = static_cast<double>(ExtractFloat(Latin1(edBottomMargin), 2.5f));
    s.thicknessPts = static_cast<double>(ExtractFloat(Latin1(EdLineThickness), 1.0f));
    return s;
}

PrintOutcome PrintDialog::takeOutcome() {
    return std::exchange(outcome_, PrintOutcome{});
}

void PrintDialog::bPrintClick() {
    {
        const PrintingState printing(bPrint, bCancel);
        outcome_ = onPrint ? onPrint() : PrintOutcome{};
    }
    accept();
}

void PrintDialog::edLeftMarginKeyPress(QLineEdit& box) {
    long double v = ExtractFloat(Latin1(&box), 2.5f);
    v = std::max(v, 0.5L);
    v = std::min(v, 8.0L);
    box.setText(QString::fromStdString(FormatText("%5.1f cm", {v})));
}

void PrintDialog::EdLineThicknessKeyPress() {
    int32_t n = ExtractInt(Latin1(EdLineThickness));
    n = std::max(n, 1);
    n = std::min(n, 10);
    EdLineThickness->setText(
        QString::fromStdString(FormatText("%d pts", {static_cast<long double>(n)})));
}

bool PrintDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EdLineThickness) {
                EdLineThicknessKeyPress();
                return true;
            }
            for (QLineEdit* box : {edLeftMargin, edTopMargin, edRightMargin, edBottomMargin}) {
                if (watched == box) {
                    edLeftMarginKeyPress(*box);
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tav::gui::dialogs
