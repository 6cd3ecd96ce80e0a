/*
 * Builds a fixed-size dialog of four margin boxes, a thickness box, a "Methods" check box and
 * Print/Cancel buttons, and reads the page settings back from the boxes' texts. An event filter on
 * each edit box catches Return and Enter and clamps that box's value in place, so the key never
 * reaches the dialog. Print runs the action given to setPrintAction while a scoped PrintingState
 * shows the busy cursor, keeps the result for takeOutcome, and then accepts the dialog. The dialog
 * is centred only at its first showing.
 */
#include "print_dialog.h"

#include "text/text_numbers.h"
#include "text_room.h"
#include "widgets/pixel_font.h"
#include "widgets/screen_centre.h"
#include "widgets/typed_decimals.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tav::gui::dialogs {

using widgets::CentreOnScreen;
using widgets::PixelFont;
using widgets::WithPointDecimals;

namespace {

// The box's text after WithPointDecimals, as Latin-1 bytes, which is what ExtractFloat and
// ExtractInt read.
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
    // As a local inside printPage's inner block, this runs when that block ends, also when the
    // print action leaves it by an exception.
    ~PrintingState() {
        QApplication::restoreOverrideCursor();
        print_->setEnabled(true);
        cancel_->setEnabled(false);
    }
    // Copies are forbidden so that restoreOverrideCursor runs once per setOverrideCursor; a copy's
    // destructor would pop the cursor stack a second time.
    PrintingState(const PrintingState&) = delete;
    PrintingState& operator=(const PrintingState&) = delete;

private:
    QPushButton* print_;
    QPushButton* cancel_;
};

} // namespace

PrintDialog::PrintDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Print Record");
    setFont(PixelFont("Arial", 12));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // as large as its texts, not resizable
    layout->addWidget(makeMarginsGroup());
    layout->addWidget(makeLinesGroup());

    methodsCheck_ = new QCheckBox("Methods from the log", this);
    layout->addWidget(methodsCheck_);

    printButton_ = new QPushButton("Print", this);
    cancelButton_ = new QPushButton("Cancel", this);
    // Enter belongs to the edit boxes: it clamps their values and must not print.
    printButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    // Print goes through printPage, which ends with accept(); Cancel only rejects.
    connect(printButton_, &QPushButton::clicked, this, &PrintDialog::printPage);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(printButton_);
    buttonRow->addWidget(cancelButton_);
    layout->addLayout(buttonRow);
}

void PrintDialog::showEvent(QShowEvent* event) {
    // In the middle of the screen at its first showing, at the size its texts then need; where
    // the user moves it afterwards, it stays.
    if (!placed_) {
        placed_ = true;
        CentreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

QWidget* PrintDialog::makeMarginsGroup() {
    auto* group = new QGroupBox(" Page Margins ", this);
    auto* grid = new QGridLayout(group);
    // Each call puts its label and box in a new row below the rows already in the grid, so the
    // rows appear in call order.
    auto marginRow = [this, group, grid](const QString& caption, const QString& name,
                                         const QString& text) {
        auto* label = new QLabel(caption, group);
        auto* box = new QLineEdit(text, group);
        KeepRoomFor(*box, "  0.5 cm ");
        box->setAccessibleName(name);
        label->setBuddy(box);
        // Lets this dialog's eventFilter see the box's keys, so that Enter clamps the margin.
        box->installEventFilter(this);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1, Qt::AlignLeft);
        return box;
    };
    leftMarginEdit_ = marginRow("Left", "Left margin", "2.5 cm");
    topMarginEdit_ = marginRow("Top ", "Top margin", "2.5 cm");
    rightMarginEdit_ = marginRow("Right ", "Right margin", "2.5 cm");
    // The bottom margin starts at 5.0 cm, unlike the other three.
    bottomMarginEdit_ = marginRow("Bottom", "Bottom margin", "5.0 cm");
    return group;
}

QWidget* PrintDialog::makeLinesGroup() {
    auto* group = new QGroupBox(" Lines ", this);
    auto* thicknessLabel = new QLabel("Thickness", group);
    thicknessEdit_ = new QLineEdit(" 2 pts", group);
    KeepRoomFor(*thicknessEdit_, " 10 pts ");
    thicknessEdit_->setAccessibleName("Line thickness");
    thicknessLabel->setBuddy(thicknessEdit_);
    thicknessEdit_->installEventFilter(this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(thicknessLabel);
    row->addWidget(thicknessEdit_);
    row->addStretch();
    return group;
}

PageSettings PrintDialog::settings() const {
    PageSettings s;
    // Any margin that cannot be read gives 2.5 cm, the bottom one as well, although its box starts
    // at 5.0 cm; "abc" gives 2.5.
    s.leftCm = static_cast<double>(ExtractFloat(Latin1(leftMarginEdit_), 2.5f));
    s.rightCm = static_cast<double>(ExtractFloat(Latin1(rightMarginEdit_), 2.5f));
    s.topCm = static_cast<double>(ExtractFloat(Latin1(topMarginEdit_), 2.5f));
    s.bottomCm = static_cast<double>(ExtractFloat(Latin1(bottomMarginEdit_), 2.5f));
    // An unreadable thickness gives 1 point, although the box starts at " 2 pts".
    s.thicknessPts = static_cast<double>(ExtractFloat(Latin1(thicknessEdit_), 1.0f));
    return s;
}

PrintOutcome PrintDialog::takeOutcome() {
    // Returns the stored outcome and puts a default one (empty notice, not failed) in its place,
    // so a second call returns nothing to tell.
    return std::exchange(outcome_, PrintOutcome{});
}

bool PrintDialog::printsMethods() const {
    return methodsCheck_->isChecked();
}

void PrintDialog::printPage() {
    {
        // The inner block ends the PrintingState before accept(), so the cursor and buttons are
        // restored before the dialog closes.
        const PrintingState printing(printButton_, cancelButton_);
        // With no print action set, the outcome is the empty default.
        outcome_ = print_ ? print_() : PrintOutcome{};
    }
    accept();
}

void PrintDialog::clampMargin(QLineEdit& box) {
    // An unreadable text reads as 2.5; "12 cm" is held to 8.0 and "0.2" is raised to 0.5 before
    // the box is rewritten.
    long double v = ExtractFloat(Latin1(&box), 2.5f);
    v = std::max(v, 0.5L);
    v = std::min(v, 8.0L);
    box.setText(QString::fromStdString(FormatText("%5.1f cm", {v})));
}

void PrintDialog::clampThickness() {
    // Whole points only: "25" becomes 10 and "0" becomes 1.
    int32_t n = ExtractInt(Latin1(thicknessEdit_));
    n = std::max(n, 1);
    n = std::min(n, 10);
    thicknessEdit_->setText(
        QString::fromStdString(FormatText("%d pts", {static_cast<long double>(n)})));
}

bool PrintDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The main Return key and the keypad's Enter key are treated alike.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == thicknessEdit_) {
                clampThickness();
                // Returning true consumes the key, so the dialog never acts on it.
                return true;
            }
            for (QLineEdit* box :
                 {leftMarginEdit_, topMarginEdit_, rightMarginEdit_, bottomMarginEdit_}) {
                if (watched == box) {
                    clampMargin(*box);
                    return true;
                }
            }
        }
    }
    // Every other event and key, and Enter in any widget other than these boxes, goes on to
    // QDialog.
    return QDialog::eventFilter(watched, event);
}

} // namespace tav::gui::dialogs
