// Exporting records as CSV and the display as an image, and copying the readout and the display.
// Every file is written whole beside its target and renamed over it, as saving does.

#include "display_canvas.h"
#include "display_image.h"
#include "experiment/output_files.h"
#include "experiment/records_csv.h"
#include "main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>

namespace tav {

namespace {

const QString CsvFilter = QStringLiteral("CSV (*.csv)");
// The suffix of the chosen name, not the filter picked, decides the format.
const QString ImageFilter = QStringLiteral("PNG image (*.png);;SVG image (*.svg)");

// Which records to export: the shown ones, all, or none when the student cancels. Asks only
// when the display does not show every record.
std::optional<std::vector<int32_t>> ChooseRecords(MainWindow& window, const Prompts& prompts) {
    Experiment& e = window.experiment();
    std::vector<int32_t> shown = ShownRecords(e.DisplayList());
    std::vector<int32_t> all = AllRecords(e);
    // Nothing is asked when nothing is shown or the shown records are all of them; all records are
    // exported then.
    if (shown.empty() || shown == all)
        return all;
    // With 3 of 10 records shown this reads "Export the 3 records shown on the display, or all 10
    // records?".
    const int choice = prompts.askChoice(
        &window,
        QStringLiteral("Export the %1 shown on the display, or all %2 records?")
            .arg(shown.size() == 1 ? QStringLiteral("1 record")
                                   : QStringLiteral("%1 records").arg(shown.size()))
            .arg(all.size()),
        {QStringLiteral("Shown Records"), QStringLiteral("All Records"), QStringLiteral("Cancel")});
    if (choice == 0)
        return shown;
    if (choice == 1)
        return all;
    // Any answer but the first two exports nothing.
    return std::nullopt;
}

// " WHAT not exported to TARGET: WHY. " Built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) about a literal added before a temporary string.
std::string NotExported(const QString& what, const QString& target, const std::string& why) {
    // With what "Display", target "a.png" and why "disk full" this gives " Display not exported to
    // a.png: disk full. ", with the path in native separators.
    std::string text(1, ' ');
    text.append(what.toStdString())
        .append(" not exported to ")
        .append(QDir::toNativeSeparators(target).toStdString())
        .append(": ")
        .append(why)
        .append(". ");
    return text;
}

} // namespace

QString MainWindow::ExperimentFilePath() const {
    return QFile::decodeName(QByteArray::fromStdString(experiment_.ExperimentFile().string()));
}

// Only the file's name, without its folder, is returned; an experiment never saved is named "not
// saved".
QString MainWindow::ExperimentName() const {
    const std::filesystem::path& file = experiment_.ExperimentFile();
    if (file.empty())
        return QStringLiteral("not saved");
    return QFile::decodeName(QByteArray::fromStdString(file.filename().string()));
}

void MainWindow::WriteExport(const QString& target, std::string_view bytes, const QString& what) {
    const FileResult written = WriteOutputFile(QFile::encodeName(target).toStdString(), bytes);
    // When replaced is false the old file was left alone; otherwise the new file is in place but
    // its flush to disk failed.
    if (!written && !written.error().replaced)
        Warn(NotExported(what, target, written.error().reason) +
             "Any earlier file of that name is unchanged. ");
    else if (!written)
        Warn(" " + what.toStdString() + " exported to " +
             QDir::toNativeSeparators(target).toStdString() +
             ", but it is not confirmed on disk: " + written.error().reason +
             ". It may be lost if the computer stops now. ");
}

void MainWindow::ExportRecordsClick() {
    std::optional<std::vector<int32_t>> records;
    // ChooseRecords runs through RunModal because it may show a question; the lambda's 0 is
    // unused.
    RunModal([&] {
        records = ChooseRecords(*this, prompts_);
        return 0;
    });
    if (!records)
        return;
    const QString chosen =
        ChooseFile(QStringLiteral("Export Records as CSV"), CsvFilter, QStringLiteral("csv"), true);
    if (chosen.isEmpty())
        return;
    // The CSV is built before anything is written, so a failure here leaves the chosen file
    // untouched.
    const FileResultOf<std::string> csv =
        RecordsAsCsv(experiment_, *records, ExperimentName().toStdString());
    if (!csv) {
        Warn(NotExported(QStringLiteral("Records"), chosen, csv.error().reason));
        return;
    }
    WriteExport(chosen, *csv, QStringLiteral("Records"));
}

void MainWindow::ExportImageClick() {
    const QString chosen = ChooseFile(QStringLiteral("Export Display as Image"), ImageFilter,
                                      QStringLiteral("png"), true);
    if (chosen.isEmpty())
        return;
    QByteArray bytes;
    // Only a ".svg" suffix, in any case, gives SVG; any other suffix, or none, gives PNG.
    if (QFileInfo(chosen).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        // The SVG is drawn afresh from the experiment at the display image's size, with the file
        // path and the current date and time in the locale's short form.
        bytes = DisplaySvg(experiment_, pbDisplay->image().size(), ExperimentFilePath(),
                           QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    } else {
        // The PNG is made from the display's own image.
        bytes = DisplayPng(pbDisplay->image());
    }
    // Either format gives empty bytes when the image could not be made.
    if (bytes.isEmpty()) {
        Warn(NotExported(QStringLiteral("Display"), chosen, "the image could not be made"));
        return;
    }
    WriteExport(chosen, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                QStringLiteral("Display"));
}

void MainWindow::CopyReadoutClick() {
    // Blank lines are dropped and each kept line is trimmed before copying.
    QStringList lines;
    for (const QString& line : CursorMemo->toPlainText().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    if (lines.isEmpty()) {
        Warn(" There is no readout to copy: show a record first. ");
        return;
    }
    QApplication::clipboard()->setText(lines.join('\n'));
}

void MainWindow::CopyDisplayClick() {
    QApplication::clipboard()->setImage(pbDisplay->image());
}

} // namespace tav
