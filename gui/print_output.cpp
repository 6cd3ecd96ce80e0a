#include "print_output.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace tav {

bool PrintsDirectly(const QPrinter& printer) {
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

QString ReservePdfFile(const QString& folder, const QDateTime& when) {
    const QString stem = "TAV-print-" + when.toString("yyyyMMdd-HHmmss");
    const QDir dir(folder);
    for (int n = 1; n <= 1000; ++n) {
        const QString name = n == 1 ? stem + ".pdf" : QString("%1-%2.pdf").arg(stem).arg(n);
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path))
            continue;
        // Creating it exclusively claims the name even against another program.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!QFileInfo::exists(path))
            return {}; // the folder takes no files
    }
    return {};
}

std::unique_ptr<QPrinter> MakePdfPrinter(const QPrinter& chosen, const QString& path) {
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setPageLayout(chosen.pageLayout());
    pdf->setOutputFileName(path);
    pdf->setCreator("The Virtual TAV");
    pdf->setDocName(QFileInfo(path).completeBaseName());
    return pdf;
}

} // namespace tav
