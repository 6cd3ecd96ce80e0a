#pragma once

// Where a printed page goes: the chosen printer when it can print, otherwise a PDF file in the
// user's documents folder, named after the date and time and never written over another file.

#include <QString>

#include <memory>

class QDateTime;
class QPrinter;

namespace tav {

// True when `printer` itself can take the page: a real printer on a machine that has printers,
// or a file that the user chose in the printer setup.
[[nodiscard]] bool PrintsDirectly(const QPrinter& printer);

// `preferred` when given; else the documents folder when it exists; else the home folder.
[[nodiscard]] QString PdfFolder(const QString& preferred);

// Creates "TAV-print-<yyyyMMdd-HHmmss>.pdf" in `folder`, or "...-2.pdf", "...-3.pdf" when the
// name is taken, and returns its path; empty when no file could be created there.
[[nodiscard]] QString ReservePdfFile(const QString& folder, const QDateTime& when);

// A PDF printer writing to `path`, with the page size, orientation and margins of `chosen`.
[[nodiscard]] std::unique_ptr<QPrinter> MakePdfPrinter(const QPrinter& chosen, const QString& path);

} // namespace tav
