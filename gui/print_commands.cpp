// Printing the displayed records, and the printer setup.

#include "canvas.h"
#include "dialogs/print_dialog.h"
#include "dialogs/print_page.h"
#include "main_window.h"
#include "print_output.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

namespace tav {

namespace {

QPrinter& ChosenPrinter(std::unique_ptr<QPrinter>& printer) {
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

// Prints the display list's records on one page of `chosen`, or into a new PDF file when that
// printer cannot print (always when `pdfFolder` is given). Returns what the user should be told:
// where a PDF file went, or that printing failed; empty after printing on paper.
QString PrintDisplayedRecords(Experiment& experiment, QPrinter& chosen,
                              const PageSettings& settings, const QString& pdfFolder) {
    const QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<QPrinter> pdf;
    QPrinter* target = &chosen;
    QString pdfPath;
    if (!pdfFolder.isEmpty() || !PrintsDirectly(chosen)) {
        const QString folder = PdfFolder(pdfFolder);
        pdfPath = ReservePdfFile(folder, now);
        if (pdfPath.isEmpty())
            return "No printer, and the page could not be saved in " +
                   QDir::toNativeSeparators(folder);
        pdf = MakePdfPrinter(chosen, pdfPath);
        target = pdf.get();
    }
    bool printed = false;
    try {
        Canvas canvas(target);
        if (canvas.painter().isActive()) {
            (void)DrawPrintPage(canvas, PageMetricsOf(*target), settings,
                                {experiment, experiment.DisplayList()},
                                QLocale::system().toString(now, QLocale::ShortFormat));
            printed = canvas.painter().end();
        }
    } catch (const std::exception&) {
        printed = false;
    }
    if (!printed) {
        if (!pdfPath.isEmpty())
            QFile::remove(pdfPath);
        return "The page could not be printed.";
    }
    if (!pdfPath.isEmpty())
        return "No printer: the page was saved as " + QDir::toNativeSeparators(pdfPath);
    if (chosen.outputFormat() == QPrinter::PdfFormat)
        return "The page was saved as " + QDir::toNativeSeparators(chosen.outputFileName());
    return {};
}

} // namespace

PrintDialog* MainWindow::printDialog() {
    if (printDialog_ == nullptr) {
        printDialog_ = new PrintDialog(this);
        printDialog_->onPrint = [this] {
            return PrintDisplayedRecords(experiment_, ChosenPrinter(printer_),
                                         printDialog_->settings(), printDialog_->pdfFolder);
        };
    }
    return printDialog_;
}

void MainWindow::Print1Click() {
    PrintDialog* dialog = printDialog();
    RunModal([&] { return prompts_.execDialog(*dialog); });
    if (const QString notice = dialog->takeNotice(); !notice.isEmpty())
        Warn(notice.toStdString());
}

void MainWindow::PrintSetup1Click() {
    QPrintDialog dialog(&ChosenPrinter(printer_), this);
    dialog.setWindowTitle("Print Setup");
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    RunModal([&] { return prompts_.execDialog(dialog); });
}

} // namespace tav
