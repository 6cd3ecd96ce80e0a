// Printing the displayed records, and the printer setup.

#include "canvas.h"
#include "dialogs/print_dialog.h"
#include "dialogs/print_page.h"
#include "main_window.h"
#include "print_output.h"

#include <QCheckBox>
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

// Where a page for a file goes: a new dated file in the PDF folder when there is no printer
// (or tests ask for that folder), the file chosen in the printer setup for the first print
// after it, and a new name beside that file for every further print. Empty: printing on paper.
struct PageFile {
    QString path;
    bool reserved = false;    // an empty file made to claim the name, removed if nothing comes
    bool inPdfFolder = false; // no printer (or the tests' folder): a dated file in the folder
    QString problem;
};

PageFile ChoosePageFile(const QPrinter& chosen, PrintDialog& dialog, const QDateTime& now) {
    PageFile file;
    if (dialog.pdfFolder.isEmpty() && PrintsDirectly(chosen)) {
        if (chosen.outputFormat() != QPrinter::PdfFormat)
            return file;
        file.path = chosen.outputFileName();
        if (file.path == dialog.printedChosenFile) {
            file.path = ReserveNameBeside(file.path);
            file.reserved = true;
            if (file.path.isEmpty())
                file.problem = "The page could not be saved beside " +
                               QDir::toNativeSeparators(chosen.outputFileName());
        }
        return file;
    }
    const QString folder = PdfFolder(dialog.pdfFolder);
    file.inPdfFolder = true;
    file.path = ReservePdfFile(folder, now);
    file.reserved = true;
    if (file.path.isEmpty())
        file.problem =
            "No printer, and the page could not be saved in " + QDir::toNativeSeparators(folder);
    return file;
}

// The log's changes, one line each, for the page's Methods block.
QStringList MethodsLines(const Experiment& experiment) {
    QStringList lines;
    for (const LogEntry& change : experiment.Log().Changes())
        lines << QString::fromStdString(LogLine(change));
    return lines;
}

// Draws the page on `target`; empty when it was drawn, otherwise why not.
QString DrawOn(QPrinter& target, Experiment& experiment, const PageSettings& settings,
               const QString& experimentFile, const QStringList& methods, const QDateTime& now) {
    try {
        Canvas canvas(&target);
        if (!canvas.painter().isActive())
            return "the printer could not be started";
        (void)DrawPrintPage(canvas, PageMetricsOf(target), settings,
                            {experiment, experiment.DisplayList(), experimentFile, methods},
                            QLocale::system().toString(now, QLocale::ShortFormat));
        if (!canvas.painter().end())
            return "the page could not be finished";
        return {};
    } catch (const std::exception& e) {
        return QString("it could not be drawn (%1)").arg(QString::fromLocal8Bit(e.what()));
    }
}

// Prints the display list's records on one page of `chosen`, or into a PDF file (see
// ChoosePageFile). A file is written under a hidden name and put in place only once complete.
PrintOutcome PrintDisplayedRecords(Experiment& experiment, QPrinter& chosen, PrintDialog& dialog,
                                   const QString& experimentFile) {
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList methods =
        dialog.ckMethods->isChecked() ? MethodsLines(experiment) : QStringList();
    const PageFile file = ChoosePageFile(chosen, dialog, now);
    if (!file.problem.isEmpty())
        return {file.problem, true};
    if (file.path.isEmpty()) {
        const QString why =
            DrawOn(chosen, experiment, dialog.settings(), experimentFile, methods, now);
        if (!why.isEmpty())
            return {"The page could not be printed: " + why + ".", true};
        return {};
    }

    auto failed = [&](const QString& why) {
        if (file.reserved)
            QFile::remove(file.path);
        return PrintOutcome{"The page could not be saved as " +
                                QDir::toNativeSeparators(file.path) + ": " + why + ".",
                            true};
    };
    const PdfFileWrite write = BeginPdfFile(file.path);
    if (!write.problem.isEmpty())
        return failed(write.problem);
    const std::unique_ptr<QPrinter> pdf = MakePdfPrinter(chosen, write.temp);
    if (const QString why =
            DrawOn(*pdf, experiment, dialog.settings(), experimentFile, methods, now);
        !why.isEmpty()) {
        AbandonPdfFile(write);
        return failed(why);
    }
    const PdfFinish finished = FinishPdfFile(write);
    if (!finished.inPlace)
        return failed(finished.problem);
    if (!file.reserved)
        dialog.printedChosenFile = file.path;
    const QString where = QDir::toNativeSeparators(file.path);
    if (!finished.problem.isEmpty())
        return {"The page was saved as " + where + ", but it is not confirmed on disk: " +
                    finished.problem + ". It may be lost if the computer stops now.",
                true};
    if (file.inPdfFolder)
        return {"No printer: the page was saved as " + where};
    return {"The page was saved as " + where};
}

} // namespace

PrintDialog* MainWindow::printDialog() {
    if (printDialog_ == nullptr) {
        printDialog_ = new PrintDialog(this);
        printDialog_->onPrint = [this] {
            return PrintDisplayedRecords(experiment_, ChosenPrinter(printer_), *printDialog_,
                                         ExperimentFilePath());
        };
    }
    return printDialog_;
}

void MainWindow::Print1Click() {
    PrintDialog* dialog = printDialog();
    RunModal([&] { return prompts_.execDialog(*dialog); });
    const PrintOutcome outcome = dialog->takeOutcome();
    if (outcome.notice.isEmpty())
        return;
    if (outcome.failed)
        Warn(outcome.notice.toStdString());
    else
        RunModal([&] {
            prompts_.inform(this, outcome.notice);
            return 0;
        });
}

void MainWindow::PrintSetup1Click() {
    QPrintDialog dialog(&ChosenPrinter(printer_), this);
    dialog.setWindowTitle("Print Setup");
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (RunModal([&] { return prompts_.execDialog(dialog); }) == QDialog::Accepted)
        printDialog()->printedChosenFile.clear(); // the file chosen now may be written over
}

} // namespace tav
