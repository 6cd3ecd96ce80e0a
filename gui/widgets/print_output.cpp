/*
 * Helps print to a printer or to a PDF file. BeginPdfFile gets a temporary path for a target from
 * the output-file helpers. FinishPdfFile checks that the temporary file ends as a PDF before
 * FinishOutputFile puts it in place. AbandonPdfFile removes the temporary file. Free names are
 * claimed by creating the file.
 */
#include "print_output.h"

#include "experiment/output_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace tav::gui::widgets {

bool PrintsDirectly(const QPrinter& printer) {
    // A PDF printer prints without a dialog only when it already names a file; any other printer
    // needs to be valid with at least one printer installed.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return printer.isValid() && !QPrinterInfo::availablePrinters().isEmpty();
}

QString PdfFolder(const QString& preferred) {
    if (!preferred.isEmpty())
        return preferred;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

namespace {

// Creates the first free one of "<stem>.<suffix>" (when `first` is 1), "<stem>-2.<suffix>", ...
QString ReserveFreeName(const QString& folder, const QString& stem, const QString& suffix,
                        int first) {
    const QDir dir(folder);
    // Gives up past 1000 and returns empty; with `first` 2 the bare stem is never tried, so a
    // taken report.pdf leads to report-2.pdf, report-3.pdf and so on.
    for (int n = first; n <= 1000; ++n) {
        const QString name =
            n == 1 ? stem + suffix : QString("%1-%2%3").arg(stem).arg(n).arg(suffix);
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path))
            continue;
        // Creating it exclusively claims the name even against another program.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // The open failed, yet no file took the name, so more names would fail the same way.
        if (!QFileInfo::exists(path))
            return {}; // the folder takes no files
    }
    return {};
}

QString NativeText(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

bool EndsAsPdf(const QString& path) {
    QFile file(path);
    // A file that can't be read, is shorter than 16 bytes or can't be seeked counts as incomplete.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
        return false;
    // The last 16 bytes, with trailing whitespace trimmed, must end in the PDF end marker.
    return file.read(16).trimmed().endsWith("%%EOF");
}

} // namespace

QString ReservePdfFile(const QString& folder, const QDateTime& when) {
    return ReserveFreeName(folder, "TAV-print-" + when.toString("yyyyMMdd-HHmmss"), ".pdf", 1);
}

QString ReserveNameBeside(const QString& taken) {
    const QFileInfo info(taken);
    // A name with no suffix gets .pdf, so a taken "scan" leads to scan-2.pdf.
    const QString suffix = info.suffix().isEmpty() ? QString(".pdf") : "." + info.suffix();
    return ReserveFreeName(info.path(), info.completeBaseName(), suffix, 2);
}

PdfFileWrite BeginPdfFile(const QString& target) {
    PdfFileWrite write;
    const FileResultOf<PendingOutputFile> pending =
        BeginOutputFile(QFile::encodeName(target).toStdString());
    // On failure `temp` stays empty, so a later AbandonPdfFile removes nothing.
    if (!pending) {
        write.target = QFile::decodeName(pending.error().path.c_str());
        write.problem = NativeText(pending.error().reason);
        return write;
    }
    write.target = QFile::decodeName(pending->target.c_str());
    write.temp = QFile::decodeName(pending->temp.c_str());
    return write;
}

PdfFinish FinishPdfFile(const PdfFileWrite& write) {
    if (!EndsAsPdf(write.temp)) {
        AbandonPdfFile(write);
        return {false, NativeText("the file was not written completely (is the disk full?)")};
    }
    const FileResult finished = FinishOutputFile({QFile::encodeName(write.target).toStdString(),
                                                  QFile::encodeName(write.temp).toStdString()});
    if (finished)
        return {true, QString()};
    return {finished.error().replaced, NativeText(finished.error().reason)};
}

void AbandonPdfFile(const PdfFileWrite& write) {
    if (!write.temp.isEmpty())
        QFile::remove(write.temp);
}

std::unique_ptr<QPrinter> MakePdfPrinter(const QPrinter& chosen, const QString& path) {
    // The page layout is copied from the chosen printer so that the pages match it; the document
    // name is the file name without its suffix.
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setPageLayout(chosen.pageLayout());
    pdf->setOutputFileName(path);
    pdf->setCreator("The Virtual TAV");
    pdf->setDocName(QFileInfo(path).completeBaseName());
    return pdf;
}

} // namespace tav::gui::widgets
