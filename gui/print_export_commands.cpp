/*
 * Menu commands for printing the displayed records, the printer setup, CSV and image exports, and
 * copying the readout or the display to the clipboard. Every dialog, warning and notice goes
 * through the shared ModalRunner. Printing runs through a print dialog made once. Its print action
 * calls PrintDisplayedRecords, which picks a destination with ChoosePageFile and draws with
 * DrawOn. A PDF is drawn into a hidden file that BeginPdfFile creates and FinishPdfFile renames
 * over the target. printedChosenFile_ links print and printSetup: a print sets it after writing
 * the setup's own file, and an accepted setup clears it.
 */
#include "print_export_commands.h"

#include "dialogs/print_dialog.h"
#include "dialogs/print_page.h"
#include "display_controller.h"
#include "display_image.h"
#include "experiment/output_files.h"
#include "experiment/records_csv.h"
#include "modal_runner.h"
#include "status_panel.h"
#include "text/text_trim.h"
#include "widgets/canvas.h"
#include "widgets/print_output.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

namespace tav::gui {

using widgets::AbandonPdfFile;
using widgets::BeginPdfFile;
using widgets::Canvas;
using widgets::FinishPdfFile;
using widgets::MakePdfPrinter;
using widgets::PdfFileWrite;
using widgets::PdfFinish;
using widgets::PdfFolder;
using widgets::PrintsDirectly;
using widgets::ReserveNameBeside;
using widgets::ReservePdfFile;

using dialogs::DrawPrintPage;
using dialogs::PageMetricsOf;
using dialogs::PrintDialog;
using dialogs::PrintOutcome;

namespace {

// The record the readout measures, "Record 3", with its label when it has one: "Record 3: Tub
// 2e-6".
QString RecordNamed(const Experiment& experiment) {
    // The label is added only when the last record read is the current one. With current record 3
    // and a last read of record 3 labelled "Tub 2e-6", the result is "Record 3: Tub 2e-6". If the
    // last read was record 2, the result is just "Record 3".
    const int32_t record = experiment.CurrentRecord();
    QString name = QStringLiteral("Record %1").arg(record);
    const RecordRead read = experiment.LastRead();
    // Padding is trimmed first, so a label of padding alone adds nothing; the explicit size is
    // passed because a string_view need not end in a null.
    const std::string_view label = TrimPadding(read.label);
    if (read.number == record && !label.empty())
        name += ": " + QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
    return name;
}

const QString CsvFilter = QStringLiteral("CSV (*.csv)");
// Two filters joined by ";;", as Qt file dialogs expect; exportImage tells them apart by the
// chosen file's suffix.
const QString ImageFilter = QStringLiteral("PNG image (*.png);;SVG image (*.svg)");

// Where a page for a file goes: a new dated file in the PDF folder when there is no printer
// (or tests ask for that folder), the file chosen in the printer setup for the first print
// after it, and a new name beside that file for every further print. Empty: printing on paper.
struct PageFile {
    QString path;
    bool reserved = false;    // an empty file made to claim the name, removed if nothing comes
    bool inPdfFolder = false; // no printer (or the tests' folder): a dated file in the folder
    QString problem;
};

// There are four outcomes. A printer that prints directly and is not a PDF printer gives an empty
// path, meaning paper. A PDF file chosen in the setup is used as it is the first time. The same
// file a second time becomes a reserved name beside it, e.g. "out.pdf" becomes "out-2.pdf".
// Otherwise the page gets a reserved dated file in the PDF folder.
PageFile ChoosePageFile(const QPrinter& chosen, const PrintDialog& dialog,
                        const QString& printedChosenFile, const QDateTime& now) {
    PageFile file;
    // A PDF folder set on the dialog forces the folder case even when a printer is available.
    if (dialog.pdfFolder().isEmpty() && PrintsDirectly(chosen)) {
        if (chosen.outputFormat() != QPrinter::PdfFormat)
            return file;
        file.path = chosen.outputFileName();
        if (file.path == printedChosenFile) {
            file.path = ReserveNameBeside(file.path);
            // Set before the emptiness check, but with a problem set the caller returns at once
            // and never removes anything.
            file.reserved = true;
            if (file.path.isEmpty())
                file.problem = "The page could not be saved beside " +
                               QDir::toNativeSeparators(chosen.outputFileName());
        }
        return file;
    }
    const QString folder = PdfFolder(dialog.pdfFolder());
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
QString DrawOn(QPrinter& target, const Experiment& experiment, const TDisplayList& list,
               const DisplayPaint& paint, const PageSettings& settings,
               const QString& experimentFile, const QStringList& methods, const QDateTime& now) {
    try {
        Canvas canvas(&target);
        if (!canvas.painter().isActive())
            return "the printer could not be started";
        (void)DrawPrintPage(canvas, PageMetricsOf(target), settings,
                            {experiment, list, paint, experimentFile, methods, false},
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
PrintOutcome PrintDisplayedRecords(const Experiment& experiment, const TDisplayList& list,
                                   const DisplayPaint& paint, QPrinter& chosen,
                                   const PrintDialog& dialog, QString& printedChosenFile,
                                   const QString& experimentFile) {
    const QDateTime now = QDateTime::currentDateTime();
    // Collected once, before the destination is chosen, so both the paper and the file paths print
    // the same Methods block.
    const QStringList methods = dialog.printsMethods() ? MethodsLines(experiment) : QStringList();
    const PageFile file = ChoosePageFile(chosen, dialog, printedChosenFile, now);
    if (!file.problem.isEmpty())
        return {file.problem, true};
    // Paper: nothing is reserved or renamed, and success returns an empty outcome, so no notice is
    // shown.
    if (file.path.isEmpty()) {
        const QString why = DrawOn(chosen, experiment, list, paint, dialog.settings(),
                                   experimentFile, methods, now);
        if (!why.isEmpty())
            return {"The page could not be printed: " + why + ".", true};
        return {};
    }

    // Only a reserved placeholder is removed. The setup's own file is not reserved and is never
    // written directly, since drawing goes to a hidden file, so any earlier file of that name is
    // left alone.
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
            DrawOn(*pdf, experiment, list, paint, dialog.settings(), experimentFile, methods, now);
        !why.isEmpty()) {
        // The hidden file is removed here, and the reserved placeholder is then removed by failed.
        AbandonPdfFile(write);
        return failed(why);
    }
    const PdfFinish finished = FinishPdfFile(write);
    if (!finished.inPlace)
        return failed(finished.problem);
    // Only the setup's own file is recorded. Names reserved beside it leave printedChosenFile
    // unchanged, so every further print reserves a fresh name beside that same file.
    if (!file.reserved)
        printedChosenFile = file.path;
    const QString where = QDir::toNativeSeparators(file.path);
    // Here the file is already in place but its sync did not succeed, so the outcome is flagged
    // failed even though the page was saved.
    if (!finished.problem.isEmpty())
        return {"The page was saved as " + where + ", but it is not confirmed on disk: " +
                    finished.problem + ". It may be lost if the computer stops now.",
                true};
    if (file.inPdfFolder)
        return {"No printer: the page was saved as " + where};
    return {"The page was saved as " + where};
}

// Which records to export: the shown ones, all, or none when the student cancels. Asks only
// when the display does not show every record.
std::optional<std::vector<int32_t>> ChooseRecords(Experiment& e, const TDisplayList& list,
                                                  ModalRunner& modal) {
    std::vector<int32_t> shown = ShownRecords(list);
    std::vector<int32_t> all = AllRecords(e);
    // The student is asked nothing when the display shows no records or shows exactly every
    // record. With shown {2, 5} out of 6 records, the question reads "Export the 2 records shown
    // on the display, or all 6 records?".
    if (shown.empty() || shown == all)
        return all;
    const int choice = modal.askChoice(
        QStringLiteral("Export the %1 shown on the display, or all %2 records?")
            .arg(shown.size() == 1 ? QStringLiteral("1 record")
                                   : QStringLiteral("%1 records").arg(shown.size()))
            .arg(all.size()),
        {QStringLiteral("Shown Records"), QStringLiteral("All Records"), QStringLiteral("Cancel")});
    // The choice indexes the buttons: 0 is Shown Records and 1 is All Records. Any other value,
    // Cancel included, gives nullopt and stops the export.
    if (choice == 0)
        return shown;
    if (choice == 1)
        return all;
    return std::nullopt;
}

// " WHAT not exported to TARGET: WHY. " Built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) about a literal added before a temporary string.
QString NotExported(const QString& what, const QString& target, const std::string& why) {
    // Begins and ends with a space, like the other warning texts here, so writeExport can append a
    // further sentence directly.
    std::string text(1, ' ');
    text.append(what.toStdString())
        .append(" not exported to ")
        .append(QDir::toNativeSeparators(target).toStdString())
        .append(": ")
        .append(why)
        .append(". ");
    return QString::fromStdString(text);
}

// The experiment file as saved or loaded; empty before a save or load.
QString ExperimentFilePath(const Experiment& experiment) {
    // ExperimentFile is a filesystem path; decodeName turns its local 8-bit bytes into a QString.
    return QFile::decodeName(QByteArray::fromStdString(experiment.ExperimentFile().string()));
}

// The experiment file's name without its folder; empty before a save or load.
QString ExperimentFileName(const Experiment& experiment) {
    return QFile::decodeName(
        QByteArray::fromStdString(experiment.ExperimentFile().filename().string()));
}

// The experiment file's name for the records export; "not saved" before a save or load.
QString ExperimentName(const Experiment& experiment) {
    const QString name = ExperimentFileName(experiment);
    return name.isEmpty() ? QStringLiteral("not saved") : name;
}

} // namespace

PrintExportCommands::PrintExportCommands(QWidget* window, Experiment& experiment,
                                         ModalRunner& modal, DisplayController& display,
                                         StatusPanel& status)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal), display_(display),
      status_(status) {}

PrintExportCommands::~PrintExportCommands() = default;

void PrintExportCommands::addExportTo(QMenu& menu) {
    menu.addAction("&Export Records as CSV...", this, &PrintExportCommands::exportRecords);
    menu.addAction("Export &Display as Image...", this, &PrintExportCommands::exportImage);
}

void PrintExportCommands::addPrintTo(QMenu& menu) {
    menu.addAction("&Print...", this, &PrintExportCommands::print)
        ->setShortcut(QKeySequence::Print);
    menu.addAction("P&rint Setup...", this, &PrintExportCommands::printSetup);
}

void PrintExportCommands::addCopyTo(QMenu& menu) {
    menu.addAction("Copy &Readout", this, &PrintExportCommands::copyReadout);
    menu.addAction("Copy &Display", this, &PrintExportCommands::copyDisplay);
}

// Made lazily and kept, so choices made in Print Setup carry over to later prints, which use the
// same object.
QPrinter& PrintExportCommands::chosenPrinter() {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

PrintDialog* PrintExportCommands::printDialog() {
    if (printDialog_ == nullptr) {
        printDialog_ = new PrintDialog(window_);
        // The lambda reads the display's list and paint at each print, not when the dialog is
        // made, so it always prints what is shown now.
        printDialog_->setPrintAction([this] {
            return PrintDisplayedRecords(experiment_, display_.model().list, display_.paint(),
                                         chosenPrinter(), *printDialog_, printedChosenFile_,
                                         ExperimentFilePath(experiment_));
        });
    }
    return printDialog_;
}

void PrintExportCommands::print() {
    PrintDialog* dialog = printDialog();
    // The exec result is not used; whatever the print action produced is collected from the dialog
    // afterwards.
    modal_.exec(*dialog);
    const PrintOutcome outcome = dialog->takeOutcome();
    // An empty notice, such as after a page sent to paper, shows nothing.
    if (outcome.notice.isEmpty())
        return;
    if (outcome.failed)
        modal_.warn(outcome.notice);
    else
        modal_.inform(outcome.notice);
}

void PrintExportCommands::printSetup() {
    QPrintDialog dialog(&chosenPrinter(), window_);
    dialog.setWindowTitle("Print Setup");
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // Only an accepted setup clears the record, so a cancelled setup keeps later prints going to
    // new names beside the file.
    if (modal_.exec(dialog) == QDialog::Accepted)
        printedChosenFile_.clear(); // the file chosen now may be written over
}

void PrintExportCommands::writeExport(const QString& target, std::string_view bytes,
                                      const QString& what) {
    const FileResult written = WriteOutputFile(QFile::encodeName(target).toStdString(), bytes);
    // There are three outcomes. Success says nothing. A failure with replaced false means the
    // target was never touched. A failure with replaced true means the new file is in place but
    // not confirmed on disk.
    if (!written && !written.error().replaced)
        modal_.warn(NotExported(what, target, written.error().reason) +
                    "Any earlier file of that name is unchanged. ");
    else if (!written)
        modal_.warn(
            " " + what + " exported to " + QDir::toNativeSeparators(target) +
            ", but it is not confirmed on disk: " + QString::fromStdString(written.error().reason) +
            ". It may be lost if the computer stops now. ");
}

void PrintExportCommands::exportRecords() {
    const std::optional<std::vector<int32_t>> records =
        ChooseRecords(experiment_, display_.model().list, modal_);
    if (!records)
        return;
    // The file is chosen only after the records, so cancelling the record question never opens the
    // chooser.
    const QString chosen = modal_.chooseFile(QStringLiteral("Export Records as CSV"), CsvFilter,
                                             QStringLiteral("csv"), true);
    if (chosen.isEmpty())
        return;
    // The CSV is built only after a file is chosen; a build failure is warned about without
    // touching the target.
    const FileResultOf<std::string> csv =
        RecordsAsCsv(experiment_, *records, ExperimentName(experiment_).toStdString());
    if (!csv) {
        modal_.warn(NotExported(QStringLiteral("Records"), chosen, csv.error().reason));
        return;
    }
    writeExport(chosen, *csv, QStringLiteral("Records"));
}

void PrintExportCommands::exportImage() {
    const QString chosen = modal_.chooseFile(QStringLiteral("Export Display as Image"), ImageFilter,
                                             QStringLiteral("png"), true);
    if (chosen.isEmpty())
        return;
    const TDisplayList& list = display_.model().list;
    const DisplayFigure figure{
        display_.paint(), FigureTitle(ExperimentFileName(experiment_), list),
        QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)};
    // The format follows only the suffix, without regard to case. "plot.SVG" gives SVG, while any
    // other suffix, or none, gives PNG.
    const bool svg =
        QFileInfo(chosen).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    const QByteArray bytes = svg ? DisplayFigureSvg(experiment_, list, figure)
                                 : DisplayFigurePng(experiment_, list, figure);
    // Empty bytes are taken as a failed rendering, and nothing is written.
    if (bytes.isEmpty()) {
        modal_.warn(NotExported(QStringLiteral("Display"), chosen, "the image could not be made"));
        return;
    }
    // The view points into bytes, which lives until this call returns.
    writeExport(chosen, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                QStringLiteral("Display"));
}

void PrintExportCommands::copyReadout() {
    const QStringList lines = status_.readoutLines();
    // With no readout lines there is nothing to copy, and the clipboard is left as it was.
    if (lines.isEmpty()) {
        modal_.warn(" There is no readout to copy: show a record first. ");
        return;
    }
    // The first line names the record, and each readout line follows on its own line.
    QApplication::clipboard()->setText(RecordNamed(experiment_) + '\n' + lines.join('\n'));
}

void PrintExportCommands::copyDisplay() {
    QApplication::clipboard()->setImage(display_.image());
}

} // namespace tav::gui
