// Printing: the page drawn onto an image of known size and resolution, one print to a PDF file
// end to end, the print dialog's Enter clamping and button states, and the printer setup.

#include "experiment/experiment_state.h"
#include "failing_folder_sync.h"
#include "file_size_limit.h"
#include "gui_harness.h"

#include "dialogs/print_dialog.h"
#include "dialogs/print_page.h"
#include "files/data_file.h"
#include "files/new_experiment.h"
#include "widgets/canvas.h"
#include "widgets/print_output.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::widgets;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

// A4 at 72 pixels per inch: one pixel per point, so a 1-point line is one pixel wide.
constexpr PageMetrics A4At72{595, 842, 210, 297, 72};
// Sampling interval in seconds given to CommitSamples: 10 µs per sample, so the 100 samples behind
// the 1 ms time bar checked below take 1 ms.
constexpr float SweepInterval = 1e-5f;

// Appends a record of `samples` (one channel) to the window's work file.
void AddRecord(Experiment& s, std::vector<int16_t> samples) {
    // Pads or cuts the samples to the work header's record length, repeating the last sample.
    // back() needs at least one sample, which Flat always supplies (1024 of them).
    samples.resize(static_cast<size_t>(WorkHeaderOf(s).NumSamples), samples.back());
    // ASSERT_TRUE in a void helper only returns from this helper on failure; the calling test
    // records the failure but keeps running.
    ASSERT_TRUE(s.CommitSamples(samples, SweepInterval, "test").has_value());
}

// One record's worth of samples at a constant count v, as long as the 1024-sample window of
// WholeRecord.
std::vector<int16_t> Flat(int16_t v) {
    return std::vector<int16_t>(1024, v);
}

// Clears the list first, then copies the given record numbers into the front of RecordNum. Entries
// past the copied ones keep what ClearDisplayList gave them. records must not be longer than
// RecordNum.
TDisplayList List(std::vector<int32_t> records) {
    TDisplayList list;
    ClearDisplayList(list);
    std::copy(records.begin(), records.end(), list.RecordNum.begin());
    return list;
}

// Pairs the rendered pixels with what DrawPrintPage reports it drew (layout, texts, bars), so a
// test can check both the computed positions and the ink at them.
struct Page {
    QImage image;
    PrintedPage printed;
};

// The display's windows after Zoom Out: the whole record of 1024 samples, every count.
const ChannelStrips WholeRecord{WholeRecordStrip(1024), WholeRecordStrip(1024)};

// Renders one page onto a white A4 image at 72 dpi, so page points and pixels coincide. The fixed
// date string keeps the footer text predictable. An empty experimentFile is the case the first
// test expects to print as "unsaved experiment".
Page DrawPage(Experiment& s, const TDisplayList& list, const PageSettings& settings,
              const QString& experimentFile = {}, const QStringList& methods = {},
              const ChannelStrips& strips = WholeRecord) {
    Page page;
    page.image = QImage(A4At72.widthPx, A4At72.heightPx, QImage::Format_RGB32);
    // 72 dots per inch / 0.0254 m per inch = 2834.6 dots per meter, stored as 2835.
    page.image.setDotsPerMeterX(2835); // 72 dpi
    page.image.setDotsPerMeterY(2835);
    // A white background means Dark only ever counts ink the page drawing put there.
    page.image.fill(Qt::white);
    Canvas canvas(&page.image);
    // The paint is worked out for the image's own size, which matches the page metrics in pixels.
    const DisplayPaint paint = PaintOf(s, strips, {}, page.image.size());
    page.printed =
        DrawPrintPage(canvas, A4At72, settings, {s, list, paint, experimentFile, methods, false},
                      "05/03/2024 14:05");
    return page;
}

// Coordinates off the image count as not dark, so the row and neighbourhood scans may run past the
// edges without reading out of range. Anything with gray below 128 counts as ink.
bool Dark(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           qGray(image.pixel(x, y)) < 128;
}

// Counts dark pixels on row y from x0 to x1, both ends included.
int DarkInRow(const QImage& image, int y, int x0, int x1) {
    int count = 0;
    for (int x = x0; x <= x1; ++x)
        count += Dark(image, x, y);
    return count;
}

// Counts dark pixels in column x from y0 to y1, both ends included.
int DarkInColumn(const QImage& image, int x, int y0, int y1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        count += Dark(image, x, y);
    return count;
}

// True when any pixel in the (2·radius+1)-square around (x, y) is dark. The tolerance absorbs
// rounding when a PDF is rendered back to pixels.
bool DarkNear(const QImage& image, int x, int y, int radius) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (Dark(image, x + dx, y + dy))
                return true;
    return false;
}

// The page's texts in the order DrawPrintPage recorded them, which the tests index into directly.
std::vector<QString> Texts(const PrintedPage& page) {
    std::vector<QString> texts;
    for (const PageText& t : page.texts)
        texts.push_back(t.text);
    return texts;
}

// Margins in cm, in the order left, top, right, bottom, then the line thickness in points. At 72
// dpi, 2.5 cm is 70.9 px, laid out as 70, and 5 cm is 141.7 px, laid out as 141.
PageSettings Settings(double thicknessPts) {
    return {2.5, 2.5, 2.5, 5.0, thicknessPts};
}

// Presses Print in the print dialog when it opens; any other dialog is cancelled.
void PressPrintWhenAsked(GuiHarness& h) {
    // The returned int becomes the dialog's result. Any dialog that is not a PrintDialog is
    // rejected untouched. For the print dialog, clicking Print runs its print action, and the
    // dialog's resulting code is handed back.
    h.script->onDialog = [](QDialog& dialog) {
        auto* print = qobject_cast<PrintDialog*>(&dialog);
        if (print == nullptr)
            return int(QDialog::Rejected);
        FindControl<QPushButton>(*print, "Print").click();
        return print->result();
    };
}

// Pages printed without a printer go to `folder`, and Print is pressed when the dialog asks.
void PrintPdfsInto(GuiHarness& h, const QString& folder) {
    // Without a printer, printed pages are written as PDF files into this folder.
    h.part<PrintExportCommands>().printDialog()->setPdfFolder(folder);
    PressPrintWhenAsked(h);
}

// Answers the printer setup by choosing to print to `file` (its title into `setupTitle` when
// given), and presses Print in the print dialog.
void ChooseFileAndPrint(GuiHarness& h, const QString& file, QString* setupTitle = nullptr) {
    // file is captured by value, but setupTitle by pointer, so the QString it points to must
    // outlive every dialog this script answers. The printer setup is accepted after its printer is
    // switched to PDF output into file.
    h.script->onDialog = [file, setupTitle](QDialog& dialog) {
        if (auto* setup = qobject_cast<QPrintDialog*>(&dialog)) {
            if (setupTitle != nullptr)
                *setupTitle = setup->windowTitle();
            setup->printer()->setOutputFormat(QPrinter::PdfFormat);
            setup->printer()->setOutputFileName(file);
            return int(QDialog::Accepted);
        }
        auto* print = qobject_cast<PrintDialog*>(&dialog);
        if (print == nullptr)
            return int(QDialog::Rejected);
        FindControl<QPushButton>(*print, "Print").click();
        return print->result();
    };
}

// An empty array when the file cannot be opened, so comparing a missing file's bytes fails the
// check instead of erroring.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the PDF at `path`, as pdftotext finds it.
QString PdfText(const QString& path) {
    // Needs pdftotext on the PATH. The "-" argument makes it write the text to standard output. A
    // timeout or failure is only a non-fatal expectation, and whatever output arrived is returned.
    QProcess text;
    text.start("pdftotext", {QDir::fromNativeSeparators(path), "-"});
    EXPECT_TRUE(text.waitForFinished());
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

TEST(PrintPage, LaysOutHeaderStripsBarsAndFooter) {
    GuiHarness h;
    Experiment& s = h.experiment();
    AddRecord(s, Flat(1000));
    const Page page = DrawPage(s, List({1}), Settings(1));
    const PrintedPage& p = page.printed;
    const QImage& img = page.image;

    // The line height comes from the font measured during drawing, so the expected layout is built
    // from it rather than from a fixed number.
    const int32_t lineHeight = p.layout.lineHeight;
    // More than 5 px keeps the later offsets such as lineHeight / 2 and lineHeight - 3 meaningful.
    ASSERT_GT(lineHeight, 5);
    const PageLayout expected = LayoutPage(A4At72, Settings(1), lineHeight, 1);
    // Whole-pixel margins: 2.5 cm lays out as 70 and 5 cm as 141, as in Settings.
    EXPECT_EQ(p.layout.left, 70);
    EXPECT_EQ(p.layout.top, 70);
    EXPECT_EQ(p.layout.right, 70);
    EXPECT_EQ(p.layout.bottom, 141);
    EXPECT_EQ(p.layout.penWidth, 1);
    // One channel: the strip fills the area from two lines below the top margin to the bottom
    // margin, between the side margins.
    const PageBox strip = p.layout.strips[0];
    // Right is 595 - 70 = 525 and Bottom is 842 - 141 = 701, so the strip is 455 px wide.
    EXPECT_EQ(strip, (PageBox{70, 70 + 2 * lineHeight, 525, 701}));
    EXPECT_EQ(strip, expected.strips[0]);

    const std::vector<QString> texts = Texts(p);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "unsaved experiment"); // never the temporary work file
    EXPECT_EQ(texts[1], QString::fromLatin1(WorkHeaderOf(s).IdentLine));
    EXPECT_EQ(texts[2], "Vm");
    EXPECT_EQ(texts[3], "1.0 ms");
    EXPECT_EQ(texts[4], "   10  mV");
    EXPECT_EQ(texts[5], "Virtual TAV : 05/03/2024 14:05");
    EXPECT_EQ(p.texts[0].x, 70);
    EXPECT_EQ(p.texts[0].y, 70);
    EXPECT_EQ(p.texts[1].y, 70 + lineHeight);
    EXPECT_LT(p.texts[2].x, 70); // right-aligned against the strip
    // The channel name sits at the strip's vertical middle.
    EXPECT_EQ(p.texts[2].y, (strip.Top + strip.Bottom) / 2);
    // The footer starts a twentieth of the page width in: 595 / 20 truncates to 29.
    EXPECT_EQ(p.texts[5].x, 595 / 20);
    // Scans halfway down the first header line for its ink.
    EXPECT_TRUE(DarkInRow(img, p.texts[0].y + lineHeight / 2, 70, 200) > 0); // header ink

    // The trace: record 1 flat at +1000 counts, one pixel wide along its row.
    const PlotMapping m = StripMapping(WholeRecord[0], strip);
    // ZeroLevelRow converts a sample count into the strip row it plots at under this mapping.
    const int traceRow = ZeroLevelRow(m, 1000);
    // Nearly every one of the 455 columns across the strip carries the trace.
    EXPECT_GE(DarkInRow(img, traceRow, 70, 524), 450);
    // Three rows above the trace are blank, so a 1-point pen really draws one pixel.
    EXPECT_EQ(DarkInRow(img, traceRow - 3, 70, 525), 0);
    // Starting at 527 leaves a pixel of slack past the strip's right edge at 525.
    EXPECT_EQ(DarkInRow(img, traceRow, 527, 594), 0);

    // The dotted zero level at count 0, across the strip.
    const int zeroRow = ZeroLevelRow(m, 0);
    // A dotted line covers part of the 456 pixels, neither none nor all of them; these bounds tell
    // it apart from a solid line or a missing one.
    const int dots = DarkInRow(img, zeroRow, 70, 525);
    EXPECT_GT(dots, 100);
    EXPECT_LT(dots, 350);

    // The 1 ms bar: 1 ms is 100 samples at 10 us, 100 * 455 / 1023 = 44.5 pixels.
    ASSERT_TRUE(p.timeBar.has_value());
    // The bar runs one line below the strip's foot at 701. Its end x of 114 is 70 plus the 44.5 px
    // truncated to 44.
    EXPECT_EQ(p.timeBar->origin, (PagePoint{70, 842 - 141 + lineHeight}));
    EXPECT_EQ(p.timeBar->end, (PagePoint{114, 842 - 141 + lineHeight}));
    const int barRow = p.timeBar->origin.y;
    EXPECT_GE(DarkInRow(img, barRow, 70, 114), 44);
    // Two pixels of slack past the end; no ink beyond means the bar is not longer than computed.
    EXPECT_EQ(DarkInRow(img, barRow, 117, 200), 0);
    // The start tick spans about a line height centred on the bar, less a pixel at each end.
    EXPECT_GE(DarkInColumn(img, 70, barRow - lineHeight / 2 + 1, barRow + lineHeight / 2 - 1),
              lineHeight - 3); // tick at the start
    EXPECT_EQ(p.texts[3].x, 70);
    // The time label sits one line below its bar, starting at the bar's origin.
    EXPECT_EQ(p.texts[3].y, barRow + lineHeight);

    // The 10 mV bar rises from the strip's foot, left of it by the label's width.
    ASSERT_EQ(p.amplitudeBars.size(), 1u);
    const PageBar bar = p.amplitudeBars[0];
    // 10 mV in ADC counts, through ADCScale, times the strip's pixels per count gives the bar's
    // length in pixels, truncated.
    const int length = Trunc(10 * m.yScale / ChannelsOf(s)[0].ADCScale);
    EXPECT_GT(length, 15);
    // The amplitude bar starts on the strip's bottom edge at 701 and rises from there.
    EXPECT_EQ(bar.origin.y, 701);
    EXPECT_EQ(bar.end, (PagePoint{bar.origin.x, 701 - length}));
    EXPECT_LT(bar.origin.x, 70);
    EXPECT_GE(DarkInColumn(img, bar.origin.x, 701 - length + 1, 700), length - 1);
    // The amplitude label sits one line below the strip's foot.
    EXPECT_EQ(p.texts[4].y, 701 + lineHeight);
}

TEST(PrintPage, ZoomedTraceIsClippedToItsStrip) {
    GuiHarness h;
    Experiment& s = h.experiment();
    std::vector<int16_t> samples = Flat(-500);
    // Samples 300 to 399 jump to 1800, above the zoomed window's top of 1000, while the rest lie
    // at -500 inside it.
    std::fill(samples.begin() + 300, samples.begin() + 400, int16_t{1800}); // above the window
    AddRecord(s, samples);
    const TDisplayList list = List({1});
    s.SetIdentLine(""); // keeps the header's ink away from the strip's top edge
    ChannelStrips strips = WholeRecord;
    ChannelStrip& ch = strips[0];
    // The window shows samples 200 to 711, 512 of the 1024, and counts -1000 to 1000.
    ch.xMin = 200;
    ch.xMax = 711;
    ch.yMin = -1000;
    ch.yMax = 1000;
    const Page page = DrawPage(s, list, Settings(1), {}, {}, strips);
    const QImage& img = page.image;
    const PageBox strip = page.printed.layout.strips[0];
    const PlotMapping m = StripMapping(ch, strip);
    // CursorColumn maps a sample index to its page column under the zoomed mapping.
    auto column = [&](int j) { return CursorColumn(m, j); };
    const int base = ZeroLevelRow(m, -500);
    // The trace's base row must sit well inside the strip for the checks above and below it to
    // mean anything.
    ASSERT_GT(base, strip.Top + 10);
    ASSERT_LT(base, strip.Bottom - 10);

    // The run above the window: a line up to the top edge, nothing along the edge, and a line
    // back down where the trace returns.
    const int up = column(300), down = column(400);
    // The vertical stroke may land on column 300 or on 299 after rounding, so the two columns are
    // summed. Together they must cover the span from Top + 2 to base - 2 with two pixels of slack.
    EXPECT_GE(DarkInColumn(img, up, strip.Top + 2, base - 2) +
                  DarkInColumn(img, column(299), strip.Top + 2, base - 2),
              base - strip.Top - 6);
    EXPECT_GE(DarkInColumn(img, down, strip.Top + 2, base - 2) +
                  DarkInColumn(img, column(399), strip.Top + 2, base - 2),
              base - strip.Top - 6);
    // Between the rise and the fall, the clipped part of the trace leaves no ink along the strip's
    // top edge.
    EXPECT_EQ(DarkInRow(img, strip.Top, up + 2, column(399) - 2), 0);
    EXPECT_EQ(DarkInRow(img, strip.Top - 1, 0, 594), 0); // nothing above the strip
    // Samples before the window are only moved along the left edge; the trace starts at it.
    const int zeroRow = ZeroLevelRow(m, 0);
    // The left edge column is blank apart from the dotted zero level (zeroRow ± 1) and the base
    // row, so samples 0 to 199 draw nothing there.
    EXPECT_EQ(DarkInColumn(img, strip.Left, strip.Top, zeroRow - 2) +
                  DarkInColumn(img, strip.Left, zeroRow + 2, base - 2),
              0);
    // From the left edge to the rise, the trace is drawn along the base row.
    EXPECT_GE(DarkInRow(img, base, strip.Left + 1, up - 2), up - strip.Left - 3);
    // Beyond the window the pen runs along the right edge without drawing past it.
    EXPECT_GE(DarkInRow(img, base, down + 2, strip.Right - 1), strip.Right - down - 4);
    // Nothing is drawn two pixels or more past the strip's right edge.
    EXPECT_EQ(DarkInRow(img, base, strip.Right + 2, 594), 0);

    // The narrower window makes the 1 ms bar longer: 100 samples of 455 / 511 pixels.
    ASSERT_TRUE(page.printed.timeBar.has_value());
    // 100 × 455 / 511 = 89.04, kept as 89 whole pixels.
    EXPECT_EQ(page.printed.timeBar->end.x - page.printed.timeBar->origin.x, 89);
}

TEST(PrintPage, EmptyListAndFreshProgram) {
    {
        SCOPED_TRACE("records exist but none is listed");
        GuiHarness h;
        Experiment& s = h.experiment();
        AddRecord(s, Flat(1000));
        // No record number is copied, so the list holds only what ClearDisplayList left.
        const Page page = DrawPage(s, List({}), Settings(1));
        EXPECT_EQ(page.printed.recordsDrawn, 0);
        const PlotMapping m = StripMapping(WholeRecord[0], page.printed.layout.strips[0]);
        // The record exists but is not listed, so its row at 1000 counts stays blank.
        EXPECT_EQ(DarkInRow(page.image, ZeroLevelRow(m, 1000), 70, 525), 0);
        EXPECT_EQ(Texts(page.printed),
                  (std::vector<QString>{"unsaved experiment",
                                        QString::fromLatin1(WorkHeaderOf(s).IdentLine), "Vm",
                                        "1.0 ms", "   10  mV", "Virtual TAV : 05/03/2024 14:05"}));
        // The bars are still drawn, because the committed record set the sampling interval.
        EXPECT_TRUE(page.printed.timeBar.has_value());
        EXPECT_EQ(page.printed.amplitudeBars.size(), 1u);
        // The dotted zero level is drawn even with no trace.
        EXPECT_GT(DarkInRow(page.image, ZeroLevelRow(m, 0), 70, 525), 100);
    }
    {
        // No sampling interval yet: the page is completed without the time bar. The fresh
        // channel scale would make the 10 mV bar far taller than the page, so it is left out.
        SCOPED_TRACE("before the first record");
        GuiHarness h;
        Experiment& s = h.experiment();
        // A sampling interval of 0 is the precondition for the case without a time bar.
        ASSERT_EQ(AnalysisBlockOf(s).dt, 0.0f);
        // Uses the display controller's own list instead of one built by List, with a 2-point pen.
        const Page page = DrawPage(s, h.part<DisplayController>().model().list, Settings(2));
        EXPECT_EQ(page.printed.recordsDrawn, 0);
        EXPECT_FALSE(page.printed.timeBar.has_value());
        EXPECT_TRUE(page.printed.amplitudeBars.empty());
        // Only four texts: the "1.0 ms" and "10 mV" labels go with the omitted bars.
        EXPECT_EQ(Texts(page.printed),
                  (std::vector<QString>{"unsaved experiment",
                                        QString::fromLatin1(WorkHeaderOf(s).IdentLine), "Vm",
                                        "Virtual TAV : 05/03/2024 14:05"}));
        // Nothing drawn between the header and the footer but the name and the zero level.
        const PageBox strip = page.printed.layout.strips[0];
        const int zeroRow = ZeroLevelRow(StripMapping(WholeRecord[0], strip), 0);
        // Scans every row from just below the strip's top to two lines above the page's foot,
        // which leaves the footer out, across the page from the left margin.
        for (int y = strip.Top + 1; y < 842 - 2 * page.printed.layout.lineHeight; ++y) {
            if (y != zeroRow) {
                EXPECT_EQ(DarkInRow(page.image, y, 70, 594), 0) << "row " << y;
            }
        }
    }
}

TEST(PrintPage, ListedRecordsUpToTwoHundredAndTheFirstZero) {
    GuiHarness h;
    Experiment& s = h.experiment();
    // Record 1 lies flat at -1000 counts and record 2 at +1000, so each one's row shows whether it
    // was drawn.
    AddRecord(s, Flat(-1000));
    AddRecord(s, Flat(1000));
    struct Row {
        const char* name;
        std::vector<int32_t> list;
        int drawn;
        bool second;
    };
    // A list full of record 1, with record 2 only in the last entry.
    std::vector<int32_t> full(DisplayListSize, 1);
    full.back() = 2; // entry 200
    const Row rows[] = {
        {"both", {1, 2}, 2, true},
        {"the list ends at its first 0", {1, 0, 2}, 1, false},
        {"entry 200 is not printed", full, 200, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Page page = DrawPage(s, List(row.list), Settings(1));
        EXPECT_EQ(page.printed.recordsDrawn, row.drawn);
        const PlotMapping m = StripMapping(WholeRecord[0], page.printed.layout.strips[0]);
        // Record 1 is listed in every case, so its row is always inked.
        EXPECT_GT(DarkInRow(page.image, ZeroLevelRow(m, -1000), 70, 525), 400);
        // Record 2's row is inked exactly when the case expects record 2 to be drawn.
        EXPECT_EQ(DarkInRow(page.image, ZeroLevelRow(m, 1000), 70, 525) > 400, row.second);
    }
}

TEST(PrintPage, MethodsBlockSitsBetweenTheTimeBarAndTheFooter) {
    GuiHarness h;
    Experiment& s = h.experiment();
    AddRecord(s, Flat(1000));
    struct Row {
        const char* name;
        int lines;
        int printed; // lines that fit above the footer
        bool summed; // a last line tells of the rest
    };
    // Settings(1) leaves 5 cm under the strips: room for some 8-point lines, not for 60.
    for (const Row& row : std::vector<Row>{{"a few", 3, 3, false}, {"too many", 60, -1, true}}) {
        SCOPED_TRACE(row.name);
        QStringList methods;
        for (int i = 1; i <= row.lines; ++i)
            methods << QString("10:00:%1  record %2  tubocurarine 2E-6 M").arg(i).arg(i);
        const Page page = DrawPage(s, List({1}), Settings(1), {}, methods);
        const PrintedPage& p = page.printed;
        const std::vector<PageText>& t = p.texts;
        // Finds the block's "Methods" heading among the page's texts.
        auto methodsAt =
            std::find_if(t.begin(), t.end(), [](const PageText& x) { return x.text == "Methods"; });
        ASSERT_NE(methodsAt, t.end());
        ASSERT_TRUE(p.timeBar.has_value());
        // The heading starts at least two lines below the time bar.
        EXPECT_GE(methodsAt->y, p.timeBar->origin.y + 2 * p.layout.lineHeight);
        const PageText& footer = t.back();
        EXPECT_TRUE(footer.text.startsWith("Virtual TAV : "));
        // The text right after the heading is the first method line; this relies on texts being
        // recorded in drawing order.
        EXPECT_EQ(methodsAt[1].text, methods[0]);
        // The text just before the footer is the block's last line. It and the line before it give
        // the line step.
        const PageText& last = *(t.end() - 2);
        const int lineStep = last.y - (t.end() - 3)->y;
        EXPECT_GT(lineStep, 0);
        // The last line's top plus one step marks its bottom, which must not pass the footer.
        EXPECT_LE(last.y + lineStep, footer.y); // the last line ends above the footer
        if (row.printed >= 0) {
            EXPECT_EQ(p.methodsPrinted, row.printed);
        }
        // Never more lines are printed than were given.
        EXPECT_LT(p.methodsPrinted, row.lines + 1);
        EXPECT_EQ(last.text.endsWith("further changes in the experiment log"), row.summed);
        if (row.summed) {
            // The summary counts the lines left out, e.g. 60 lines minus the number printed.
            EXPECT_EQ(last.text, QString("... %1 further changes in the experiment log")
                                     .arg(row.lines - p.methodsPrinted));
        }
    }
    // Unasked, there is no block.
    const Page plain = DrawPage(s, List({1}), Settings(1));
    EXPECT_EQ(plain.printed.methodsPrinted, 0);
    for (const PageText& text : plain.printed.texts)
        EXPECT_NE(text.text, "Methods");
}

TEST(PrintDialog, StartsWithItsTextsAndClampsOnEnter) {
    GuiHarness h;
    PrintDialog& d = *h.part<PrintExportCommands>().printDialog();
    // A second request returns the same dialog object.
    EXPECT_EQ(h.part<PrintExportCommands>().printDialog(), &d); // made once
    EXPECT_EQ(d.windowTitle(), "Print Record");
    // Showing it and running events lets the layout settle, so the sizes below are real.
    d.show();
    QApplication::processEvents();
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "a fixed border";
    EXPECT_GE(FindControl<QCheckBox>(d, "Methods from the log").width(),
              FindControl<QCheckBox>(d, "Methods from the log").sizeHint().width())
        << "room for the Methods check box";
    d.hide();
    EXPECT_FALSE(FindControl<QCheckBox>(d, "Methods from the log").isChecked());
    EXPECT_EQ(FindControl<QLineEdit>(d, "Left margin").text(), "2.5 cm");
    EXPECT_EQ(FindControl<QLineEdit>(d, "Top margin").text(), "2.5 cm");
    EXPECT_EQ(FindControl<QLineEdit>(d, "Right margin").text(), "2.5 cm");
    EXPECT_EQ(FindControl<QLineEdit>(d, "Bottom margin").text(), "5.0 cm");
    // The initial thickness field reads " 2 pts", with a leading blank.
    EXPECT_EQ(FindControl<QLineEdit>(d, "Line thickness").text(), " 2 pts");
    EXPECT_EQ(FindControl<QPushButton>(d, "Print").text(), "Print");
    EXPECT_EQ(FindControl<QPushButton>(d, "Cancel").text(), "Cancel");
    // Every edit box has an accessible name.
    for (QLineEdit* box :
         {&FindControl<QLineEdit>(d, "Left margin"), &FindControl<QLineEdit>(d, "Top margin"),
          &FindControl<QLineEdit>(d, "Right margin"), &FindControl<QLineEdit>(d, "Bottom margin"),
          &FindControl<QLineEdit>(d, "Line thickness")})
        EXPECT_FALSE(box->accessibleName().isEmpty());

    int prints = 0;
    // Counts how often the print action runs; the Enter checks below must leave it at 0.
    d.setPrintAction([&] {
        ++prints;
        return PrintOutcome{};
    });
    struct Row {
        const char* name;
        QLineEdit* box;
        const char* typed;
        const char* entered;
    };
    // The rows show the clamping: margins kept within 0.5 to 8.0 cm, an unreadable margin becoming
    // 2.5, and the thickness made a whole number from 1 to 10 points.
    const Row rows[] = {
        {"too wide a margin", &FindControl<QLineEdit>(d, "Left margin"), "20 cm", "  8.0 cm"},
        {"too narrow", &FindControl<QLineEdit>(d, "Top margin"), "0.1", "  0.5 cm"},
        {"in range", &FindControl<QLineEdit>(d, "Right margin"), "3.4cm", "  3.4 cm"},
        {"unreadable gives 2.5", &FindControl<QLineEdit>(d, "Bottom margin"), "?", "  2.5 cm"},
        {"thickness above 10", &FindControl<QLineEdit>(d, "Line thickness"), "25 pts", "10 pts"},
        {"a fraction is no whole number: 1", &FindControl<QLineEdit>(d, "Line thickness"), "0.5",
         "1 pts"},
        {"thickness below 1", &FindControl<QLineEdit>(d, "Line thickness"), "-3 pts", "1 pts"},
        {"thickness in range", &FindControl<QLineEdit>(d, "Line thickness"), "4", "4 pts"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // setText leaves the cursor at the end, so the space typed next is appended.
        row.box->setText(row.typed);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(row.box, &other);
        // A key other than Enter reaches the box unchanged, so only Enter is handled by the
        // dialog.
        EXPECT_EQ(row.box->text(), QString(row.typed) + " "); // other keys reach the box
        // The text is reset before Enter, so the appended space does not enter into the clamping.
        row.box->setText(row.typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(row.box, &enter);
        EXPECT_EQ(row.box->text(), row.entered);
    }
    EXPECT_EQ(prints, 0); // Enter never prints

    // Without Enter the values are printed as typed.
    FindControl<QLineEdit>(d, "Left margin").setText("20 cm");
    FindControl<QLineEdit>(d, "Bottom margin").setText("?");
    FindControl<QLineEdit>(d, "Line thickness").setText("0.5");
    // settings() reads the boxes as they stand, without the Enter clamping: 20 cm stays 20, an
    // unreadable box gives 2.5, and 0.5 points stays 0.5.
    const PageSettings typed = d.settings();
    EXPECT_EQ(typed.leftCm, 20.0);
    EXPECT_EQ(typed.bottomCm, 2.5); // not the initial 5.0
    EXPECT_EQ(typed.thicknessPts, 0.5);
    // With a line height of 14, half a point gives a pen width of 0. A 20 cm margin is 566.9 px at
    // 72 dpi, laid out as 566.
    EXPECT_EQ(LayoutPage(A4At72, typed, 14, 1).penWidth, 0);
    EXPECT_EQ(LayoutPage(A4At72, typed, 14, 1).left, 566);
}

TEST(PrintDialog, BusyWhilePrintingAndRestoredAfterwards) {
    GuiHarness h;
    PrintDialog& d = *h.part<PrintExportCommands>().printDialog();
    bool busy = false, printOff = false, cancelOn = false;
    // Records the cursor and button states while the print action runs, since they are restored
    // afterwards.
    d.setPrintAction([&] {
        busy = QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        printOff = !FindControl<QPushButton>(d, "Print").isEnabled();
        cancelOn = FindControl<QPushButton>(d, "Cancel").isEnabled();
        // An outcome with a notice that is marked as failed.
        return PrintOutcome{"told", true};
    });
    // printPage runs the action directly, without the dialog being shown.
    d.printPage();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(printOff);
    EXPECT_TRUE(cancelOn);
    // The wait cursor is removed once printing ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(FindControl<QPushButton>(d, "Print").isEnabled());
    EXPECT_FALSE(
        FindControl<QPushButton>(d, "Cancel").isEnabled()); // and stays so for the next showing
    // The dialog is accepted even though the action's outcome is marked failed.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // takeOutcome hands the outcome over once; a second call gives an empty notice.
    const PrintOutcome told = d.takeOutcome();
    EXPECT_EQ(told.notice, "told");
    EXPECT_TRUE(told.failed);
    EXPECT_EQ(d.takeOutcome().notice, "");

    // A failing print leaves the dialog in the same state.
    d.setPrintAction([]() -> PrintOutcome { throw std::runtime_error("printer gone"); });
    EXPECT_THROW(d.printPage(), std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(FindControl<QPushButton>(d, "Print").isEnabled());
    EXPECT_FALSE(FindControl<QPushButton>(d, "Cancel").isEnabled());
}

TEST(PrintCommand, PrintsToANewPdfFileWhenThereIsNoPrinter) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GuiHarness h;
    // A sweep with muscle stimulation at 20 nA gives record 1 something to show on the page.
    h.control<QRadioButton>("Stimulate Muscle").setChecked(true);
    h.control<QLineEdit>("Amplitude").setText("20 nA");
    h.Sweep();
    ASSERT_EQ(h.part<DisplayController>().model().list.RecordNum[0], 1);
    PrintPdfsInto(h, folder.path());
    h.trigger("Print...");
    EXPECT_TRUE(h.script->warnings.empty());
    ASSERT_EQ(h.script->notices.size(), 1u);
    const QString notice = h.script->notices[0];
    const QString marker = "saved as ";
    ASSERT_TRUE(notice.contains(marker)) << notice.toStdString();
    // The saved file's path is whatever follows "saved as " in the notice.
    const QString path =
        QDir::fromNativeSeparators(notice.mid(notice.indexOf(marker) + marker.size()));
    EXPECT_EQ(QFileInfo(path).dir().absolutePath(), QDir(folder.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("TAV-print-"));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Every PDF starts with these five bytes.
    EXPECT_EQ(pdf.read(5), "%PDF-");

    // Render it and find the trace where the page layout puts it.
    const QString png = folder.filePath("page");
    // Renders the PDF at 72 dpi; with -singlefile pdftoppm writes the image to png + ".png".
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "72", "-png", "-singlefile", path, png}), 0);
    const QImage img(png + ".png");
    ASSERT_FALSE(img.isNull());

    // A reference printer made the same way as for printing lets the test recompute the page
    // layout in printer pixels.
    const auto reference = MakePdfPrinter(QPrinter(QPrinter::HighResolution), folder.filePath("x"));
    const PageMetrics metrics = PageMetricsOf(*reference);
    // Layout coordinates start at the printable area, so its offset is added before converting to
    // PNG pixels.
    const QRect paint = reference->pageLayout().paintRectPixels(metrics.dpiX);
    QFont font("Arial");
    font.setPointSize(12);
    // The line height from 12-point Arial on the printer device; the test assumes the printed page
    // is laid out with this font.
    const int lineHeight = QFontMetrics(QFont(font, reference.get())).height();
    const PageLayout layout = LayoutPage(metrics, Settings(2), lineHeight, 1);
    const PlotMapping m = StripMapping(WholeRecord[0], layout.strips[0]);
    // Scales printer pixels to the 72-dpi PNG; at 1200 dpi, for example, one printer pixel would
    // be 0.06 PNG pixels.
    const double toPng = 72.0 / metrics.dpiX;
    // The rendered image is the full page width at 72 dpi, within a pixel.
    EXPECT_NEAR(img.width(), reference->pageLayout().fullRectPixels(72).width(), 1);

    // Reads record 1 back from the work file, so the expected trace follows the samples actually
    // recorded.
    std::vector<int16_t> samples(SampleBufferSize);
    TFileHeader header = WorkHeaderOf(h.experiment());
    TAnalysisBlock block;
    TChannels channels = ChannelsOf(h.experiment());
    ASSERT_TRUE(ReadRecord(header, block, 1, samples, channels));
    int found = 0, checked = 0;
    // Every 16th sample, 64 points in all, must have ink within two pixels of where the layout
    // puts it.
    for (int j = 0; j < 1024; j += 16) {
        const double x = (paint.left() + CursorColumn(m, j)) * toPng;
        const double y = (paint.top() + ZeroLevelRow(m, samples[static_cast<size_t>(j)])) * toPng;
        ++checked;
        found += DarkNear(img, static_cast<int>(x), static_cast<int>(y), 2);
    }
    EXPECT_EQ(found, checked);
    // Above the trace's highest point (and the zero level) the strip is blank.
    const double top = (paint.top() + layout.strips[0].Top) * toPng;
    // Smaller rows lie higher on the page, so the highest inked row is the smaller of the trace's
    // peak and the zero level.
    const int highest =
        std::min(ZeroLevelRow(m, *std::max_element(samples.begin(), samples.begin() + 1024)),
                 ZeroLevelRow(m, 0));
    const double peak = (paint.top() + highest) * toPng;
    const double left = (paint.left() + layout.left) * toPng;
    const double right = (paint.left() + metrics.widthPx - layout.right) * toPng;
    // Rows from just below the strip's top to four pixels above the peak stay blank between the
    // margins, with two pixels of slack at each side.
    for (int y = static_cast<int>(top) + 2; y < static_cast<int>(peak) - 4; ++y)
        EXPECT_EQ(DarkInRow(img, y, static_cast<int>(left) + 2, static_cast<int>(right) - 2), 0)
            << "row " << y;
}

TEST(PrintCommand, TellsWhenThePageCannotBeSaved) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GuiHarness h;
    const QString missing = folder.filePath("missing");
    // A folder that does not exist, so no page file can be reserved in it.
    h.part<PrintExportCommands>().printDialog()->setPdfFolder(missing);
    PressPrintWhenAsked(h);
    h.trigger("Print...");
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_EQ(h.script->warnings[0], "No printer, and the page could not be saved in " +
                                         QDir::toNativeSeparators(missing));
    // The failed print does not create the folder.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(PrintCommand, PdfFileNamesAreNeverReused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 5, 6));
    // Each call reserves the next free name for the same second, so repeats get -2 and -3
    // appended.
    const QString first = ReservePdfFile(folder.path(), when);
    const QString second = ReservePdfFile(folder.path(), when);
    const QString third = ReservePdfFile(folder.path(), when);
    EXPECT_EQ(QFileInfo(first).fileName(), "TAV-print-20240305-140506.pdf");
    EXPECT_EQ(QFileInfo(second).fileName(), "TAV-print-20240305-140506-2.pdf");
    EXPECT_EQ(QFileInfo(third).fileName(), "TAV-print-20240305-140506-3.pdf");
    // Reserving creates the file, so a later call sees its name as taken.
    EXPECT_TRUE(QFileInfo::exists(third));
    // In a folder that does not exist, nothing can be reserved and the name is empty.
    EXPECT_EQ(ReservePdfFile(folder.filePath("missing"), when), "");
    EXPECT_EQ(PdfFolder(folder.path()), folder.path());
}

TEST(PrintCommand, PrintSetupChoiceAppliesToTheNextPrint) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString chosenFile = folder.filePath("chosen.pdf");
    GuiHarness h;
    QString title;
    ChooseFileAndPrint(h, chosenFile, &title);
    // The setup dialog's choice is kept, and the print that follows uses it.
    h.trigger("Print Setup...");
    EXPECT_EQ(title, "Print Setup");
    h.trigger("Print...");
    // Two dialogs were answered: the printer setup and the print dialog.
    EXPECT_EQ(h.script->dialogs, 2);
    EXPECT_TRUE(QFileInfo(chosenFile).size() > 0);
    EXPECT_TRUE(h.script->warnings.empty());
    ASSERT_EQ(h.script->notices.size(), 1u);
    EXPECT_EQ(h.script->notices[0],
              "The page was saved as " + QDir::toNativeSeparators(chosenFile));
}

TEST(PrintCommand, FurtherPrintsToTheChosenFileGetNamesOfTheirOwn) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString chosen = folder.filePath("chosen.pdf");
    GuiHarness h;
    ChooseFileAndPrint(h, chosen);
    h.trigger("Print Setup...");
    h.trigger("Print...");
    const QByteArray first = Bytes(chosen);
    ASSERT_TRUE(first.startsWith("%PDF-"));
    // Further prints after the first take new names beside the chosen file instead of overwriting
    // it.
    h.trigger("Print...");
    h.trigger("Print...");
    EXPECT_EQ(Bytes(chosen), first) << "the first page was written over";
    // Further pages get -2 and -3 appended before the chosen file's suffix.
    const QString second = folder.filePath("chosen-2.pdf");
    const QString third = folder.filePath("chosen-3.pdf");
    EXPECT_TRUE(Bytes(second).startsWith("%PDF-"));
    EXPECT_TRUE(Bytes(third).startsWith("%PDF-"));
    EXPECT_TRUE(h.script->warnings.empty());
    ASSERT_EQ(h.script->notices.size(), 3u);
    EXPECT_EQ(h.script->notices[1], "The page was saved as " + QDir::toNativeSeparators(second));
    EXPECT_EQ(h.script->notices[2], "The page was saved as " + QDir::toNativeSeparators(third));

    // Choosing the file again in the printer setup means writing over it.
    h.trigger("Print Setup...");
    h.trigger("Print...");
    EXPECT_EQ(h.script->notices.back(),
              "The page was saved as " + QDir::toNativeSeparators(chosen));
    // Overwriting adds no file: chosen.pdf, chosen-2.pdf and chosen-3.pdf remain.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(PrintCommand, AFailedWriteIsToldAndLeavesNoFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GuiHarness h;
    h.Sweep();
    PrintPdfsInto(h, folder.path());
    {
        // The limit lasts only for this scope, so the checks after it run without it.
        const FileSizeLimit limit(2000); // writes beyond 2000 bytes fail, as on a full disk
        ASSERT_TRUE(limit.active());
        h.trigger("Print...");
    }

    EXPECT_TRUE(h.script->notices.empty());
    ASSERT_EQ(h.script->warnings.size(), 1u);
    EXPECT_TRUE(h.script->warnings[0].startsWith("The page could not be saved as "))
        << h.script->warnings[0].toStdString();
    // The failed write leaves no partial page behind.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(PrintCommand, AFolderNotFlushedKeepsThePageAndSaysItIsNotConfirmed) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GuiHarness h;
    h.Sweep();
    PrintPdfsInto(h, folder.path());
    {
        // The failing folder sync lasts only for the print in this scope.
        const FailingFolderSync failing;
        h.trigger("Print...");
    }
    EXPECT_TRUE(h.script->notices.empty());
    ASSERT_EQ(h.script->warnings.size(), 1u);
    const QString& told = h.script->warnings[0];
    EXPECT_TRUE(told.startsWith("The page was saved as ")) << told.toStdString();
    EXPECT_TRUE(told.contains(", but it is not confirmed on disk: "));
    const QStringList pages = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(pages.size(), 1) << "the finished page stays";
    // The warning names the page file that was kept.
    EXPECT_TRUE(told.contains(pages[0]));
    EXPECT_GT(QFileInfo(QDir(folder.path()).filePath(pages[0])).size(), 0);
}

TEST(PrintCommand, PageNamesTheSavedExperimentFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GuiHarness h;
    h.Sweep();
    const QString saved = folder.filePath("practical-3.tav");
    // Supplies the path the save dialog will answer with.
    h.script->files.push_back(saved);
    h.trigger("Save Experiment..");
    // Waits for the save to finish before printing, so the page names the saved file.
    h.RunUntilIdle();
    ASSERT_TRUE(QFileInfo::exists(saved));
    PrintPdfsInto(h, folder.path());
    h.trigger("Print...");
    ASSERT_EQ(h.script->notices.size(), 1u);
    // The PDF's path is the notice text after "saved as ".
    const QString page = PdfText(h.script->notices[0].section("saved as ", 1));
    // The page's first line is the saved experiment's path in native separators, and the temporary
    // work file's name appears nowhere.
    EXPECT_EQ(page.trimmed().section('\n', 0, 0), QDir::toNativeSeparators(saved));
    EXPECT_FALSE(page.contains(QString::fromStdString(WorkHeaderOf(h.experiment()).FileName)));
}

TEST(PrintCommand, AnUnsavedExperimentsPageNamesNoWorkFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GuiHarness h;
    h.Sweep();
    PrintPdfsInto(h, folder.path());
    h.trigger("Print...");
    ASSERT_EQ(h.script->notices.size(), 1u);
    const QString page = PdfText(h.script->notices[0].section("saved as ", 1));
    EXPECT_EQ(page.trimmed().section('\n', 0, 0), "unsaved experiment");
    const std::filesystem::path workFile = WorkHeaderOf(h.experiment()).FileName;
    // Only the work file's name is searched for, so its folder does not matter.
    EXPECT_FALSE(page.contains(QString::fromStdString(workFile.filename().string())));
}

TEST(PrintCommand, TheMethodsBoxPrintsTheLogsChanges) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    GuiHarness h;
    // A drug applied before the sweep gives the log a change to list under Methods.
    h.experiment().ApplyDrug(Drug::Tub, "2e-6");
    h.Sweep();
    h.part<PrintExportCommands>().printDialog()->setPdfFolder(folder.path());
    // Prints one page with the Methods box set as given and returns the text of the PDF it saved.
    auto printedText = [&](bool methods) {
        h.script->onDialog = [methods](QDialog& dialog) {
            auto* print = qobject_cast<PrintDialog*>(&dialog);
            FindControl<QCheckBox>(*print, "Methods from the log").setChecked(methods);
            FindControl<QPushButton>(*print, "Print").click();
            return dialog.result();
        };
        h.trigger("Print...");
        // Each print adds a notice; the newest names this print's file.
        return PdfText(h.script->notices.back().section("saved as ", 1));
    };
    const QString with = printedText(true);
    EXPECT_TRUE(with.contains("Methods")) << with.toStdString();
    // pdftotext gives the double blanks between the parts of a line as one.
    EXPECT_TRUE(with.contains("record 1 tubocurarine 2E-6 M")) << with.toStdString();
    // With the box cleared, neither the heading nor the log's change is printed.
    const QString without = printedText(false);
    EXPECT_FALSE(without.contains("Methods"));
    EXPECT_FALSE(without.contains("tubocurarine"));
}
