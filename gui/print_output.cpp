/*
 * Decides where a print can go and writes PDF files whole. PrintsDirectly and PdfFolder pick
 * between a printer and a folder, and ReservePdfFile and ReserveNameBeside claim free names by
 * creating empty files. The write sequence is BeginPdfFile, then drawing into write.temp through a
 * printer from MakePdfPrinter, then FinishPdfFile or, on failure, AbandonPdfFile. Finishing checks
 * that the hidden file ends like a PDF, syncs it, renames it over the target and syncs the folder.
 */
#include "print_output.h"

#include "files/replacement_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::gui {

bool PrintsDirectly(const QPrinter& printer) {
    // A PDF printer counts as direct only when it has an output file name.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    // Any other printer needs to be valid and at least one printer has to be installed.
    return printer.isValid() && !QPrinterInfo::availablePrinters().isEmpty();
}

// The order is the preferred folder, then Documents if it exists as a folder, then the home
// folder.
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
    // With stem "out", suffix ".pdf" and first 2, the tries are "out-2.pdf", "out-3.pdf" and so on
    // up to "out-1000.pdf". After that the result is empty.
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
        // If the open failed and the name is still free, the folder takes no files. If the name
        // now exists, another program took it first, and the next number is tried.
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
    // Files shorter than 16 bytes fail. Trailing whitespace is trimmed from the last 16 bytes
    // before looking for "%%EOF".
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
        return false;
    return file.read(16).trimmed().endsWith("%%EOF");
}

} // namespace

QString ReservePdfFile(const QString& folder, const QDateTime& when) {
    return ReserveFreeName(folder, "TAV-print-" + when.toString("yyyyMMdd-HHmmss"), ".pdf", 1);
}

QString ReserveNameBeside(const QString& taken) {
    const QFileInfo info(taken);
    // The original suffix is kept, with ".pdf" when there is none. completeBaseName drops only the
    // last suffix, so "a.b.pdf" gives the stem "a.b".
    const QString suffix = info.suffix().isEmpty() ? QString(".pdf") : "." + info.suffix();
    return ReserveFreeName(info.path(), info.completeBaseName(), suffix, 2);
}

PdfFileWrite BeginPdfFile(const QString& target) {
    PdfFileWrite write;
    ReplacementPlan plan = PlanReplacement(QFile::encodeName(target).toStdString());
    write.target = QFile::decodeName(plan.target.c_str());
    if (!plan.problem.empty()) {
        write.problem = NativeText(plan.problem);
        return write;
    }
    // The descriptor is closed at once, because the PDF printer later writes the hidden file by
    // its path.
    const int fd = CreateHiddenFile(plan);
    if (fd < 0) {
        write.problem = NativeText(std::string("no file can be made in its folder (") +
                                   std::strerror(errno) + ")");
        return write;
    }
    ::close(fd);
    write.temp = QFile::decodeName(plan.pattern.c_str());
    return write;
}

QString FinishPdfFile(const PdfFileWrite& write) {
    std::string why;
    if (!EndsAsPdf(write.temp)) {
        why = "the file was not written completely (is the disk full?)";
    } else {
        const int fd = ::open(QFile::encodeName(write.temp).constData(), O_RDONLY | O_CLOEXEC);
        // The file is reopened only to sync it; an open failure reports errno's text in place of
        // the sync result.
        why = fd < 0 ? std::string(std::strerror(errno)) : SyncFile(fd);
        if (fd >= 0)
            ::close(fd);
    }
    // The rename happens only when the end check and the sync gave no reason to stop.
    if (why.empty())
        why = RenameOver(QFile::encodeName(write.temp).toStdString(),
                         QFile::encodeName(write.target).toStdString());
    if (!why.empty()) {
        AbandonPdfFile(write);
        return NativeText(why);
    }
    // The rename has already succeeded, so whatever the folder sync reports concerns a file
    // already in place.
    return NativeText(SyncFolder(QFile::encodeName(write.target).toStdString()));
}

void AbandonPdfFile(const PdfFileWrite& write) {
    if (!write.temp.isEmpty())
        QFile::remove(write.temp);
}

std::unique_ptr<QPrinter> MakePdfPrinter(const QPrinter& chosen, const QString& path) {
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    // The page layout is copied so the PDF keeps the size, orientation and margins chosen in Print
    // Setup.
    pdf->setPageLayout(chosen.pageLayout());
    pdf->setOutputFileName(path);
    pdf->setCreator("The Virtual TAV");
    pdf->setDocName(QFileInfo(path).completeBaseName());
    return pdf;
}

} // namespace tav::gui
