#pragma once

// "Print Record": the page margins in centimetres and the line thickness in points, kept only as
// the edit boxes' texts (they persist because the dialog is made once). Enter in a box clamps
// its value; "Print" prints through `onPrint` and closes the dialog.

#include "display/page_layout.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <utility>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tav::gui::dialogs {

// What a print tells the user once the dialog has closed.
struct PrintOutcome {
    QString notice; // empty when there is nothing to tell
    bool failed = false;
};

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintDialog(QWidget* parent = nullptr);

    // What Print does: prints the page with settings() and returns what the user is to be told.
    void setPrintAction(std::function<PrintOutcome()> print) { print_ = std::move(print); }

    // Folder for pages printed to a PDF file; empty: the user's documents folder. When set,
    // every print goes to a file there, whatever printer is chosen (tests use it to keep their
    // pages off real printers).
    void setPdfFolder(const QString& folder) { pdfFolder_ = folder; }
    [[nodiscard]] const QString& pdfFolder() const { return pdfFolder_; }

    // The margins and thickness as typed: unreadable margins give 2.5 cm, an unreadable
    // thickness 1 point. Nothing is clamped here.
    [[nodiscard]] PageSettings settings() const;

    // What the last print returned, cleared by reading it.
    PrintOutcome takeOutcome();

    // Whether the page is to carry the log's changes as a "Methods" block.
    [[nodiscard]] bool printsMethods() const;

    // Prints with the busy cursor shown, Print disabled and Cancel enabled; afterwards, also
    // when printing fails, the normal cursor, Print enabled and Cancel disabled (so Cancel stays
    // disabled at the next showing). Then closes the dialog with Accepted.
    void printPage();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeMarginsGroup();
    QWidget* makeLinesGroup();
    // Enter in any margin box: the value held within 0.5..8.0 and written as "%5.1f cm".
    static void clampMargin(QLineEdit& box);
    // Enter in the thickness box: the whole number held within 1..10 and written as "%d pts".
    void clampThickness();

    QLineEdit* leftMarginEdit_ = nullptr;
    QLineEdit* topMarginEdit_ = nullptr;
    QLineEdit* rightMarginEdit_ = nullptr;
    QLineEdit* bottomMarginEdit_ = nullptr;
    QLineEdit* thicknessEdit_ = nullptr;
    QCheckBox* methodsCheck_ = nullptr; // print the log's changes as a "Methods" block
    QPushButton* printButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::function<PrintOutcome()> print_;
    QString pdfFolder_;
    PrintOutcome outcome_;
    bool placed_ = false; // centred on the screen once
};

} // namespace tav::gui::dialogs
