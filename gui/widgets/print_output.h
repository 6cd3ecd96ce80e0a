#pragma once

// Where a printed page goes: the chosen printer when it can print, otherwise a PDF file in the
// user's documents folder, named after the date and time and never written over another file.

#include <QString>

#include <memory>

class QDateTime;
class QPrinter;

namespace tav::gui::widgets {

// True when `printer` itself can take the page: a real printer on a machine that has printers,
// or a file that the user chose in the printer setup.
[[nodiscard]] bool PrintsDirectly(const QPrinter& printer);

// `preferred` when given; else the documents folder when it exists; else the home folder.
[[nodiscard]] QString PdfFolder(const QString& preferred);

// Creates "TAV-print-<yyyyMMdd-HHmmss>.pdf" in `folder`, or "...-2.pdf", "...-3.pdf" when the
// name is taken, and returns its path; empty when no file could be created there.
[[nodiscard]] QString ReservePdfFile(const QString& folder, const QDateTime& when);

// Creates the first free name of "<name>-2.<suffix>", "<name>-3.<suffix>", ... beside `taken`
// and returns its path; empty when no file could be created there.
[[nodiscard]] QString ReserveNameBeside(const QString& taken);

// A page's PDF file written under a hidden name beside `target` and put in its place only once
// it is known to be complete, so a full disk never leaves a broken page under the name.
struct PdfFileWrite {
    QString target;  // where the page is to go (a link's destination)
    QString temp;    // the hidden file to print into; empty when `problem` is set
    QString problem; // why nothing can be written: the target is a folder, a pipe, ...
};
[[nodiscard]] PdfFileWrite BeginPdfFile(const QString& target);

// Checks that the printed file is a complete PDF (it ends in "%%EOF"), flushes it to disk,
// renames it over the target and flushes the folder. When any of that but the folder's flush
// fails, the hidden file is removed and the page is not in place; when only the folder's flush
// fails, the finished page stays in place, not confirmed on disk.
struct PdfFinish {
    bool inPlace = false; // the page stands at the target
    QString problem; // why it is not in place, or not confirmed on disk; empty when all went well
};
[[nodiscard]] PdfFinish FinishPdfFile(const PdfFileWrite& write);

// Removes the hidden file of a page that was not printed.
void AbandonPdfFile(const PdfFileWrite& write);

// A PDF printer writing to `path`, with the page size, orientation and margins of `chosen`.
[[nodiscard]] std::unique_ptr<QPrinter> MakePdfPrinter(const QPrinter& chosen, const QString& path);

} // namespace tav::gui::widgets
