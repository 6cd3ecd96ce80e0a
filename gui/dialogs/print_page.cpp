#include "print_page.h"

#include "text/text_numbers.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>
#include <array>

namespace tav::gui::dialogs {

using widgets::Canvas;
using widgets::PenMode;
using widgets::SavedPen;

namespace {

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text);
}

// A dotted line of width 1 across the strip at the level's row, in mask mode where the device
// can combine pixels (on paper, masking black onto white is plain black). Levels outside the
// strip's window are left out rather than drawn over the header or the other strip. The pen is
// left as it was.
void PrintZeroLevel(Canvas& c, const PlotMapping& m, int32_t level, int32_t penWidth) {
    const int32_t y = ZeroLevelRow(m, level);
    if (y < m.Top || y > m.Bottom)
        return;
    const SavedPen saved(c);
    const QPaintEngine* engine = c.painter().paintEngine();
    if (engine != nullptr && engine->hasFeature(QPaintEngine::RasterOpModes))
        c.setPenMode(PenMode::Mask);
    c.setPenStyle(Qt::DotLine);
    c.setPenWidth(1);
    c.moveTo(m.Left, y);
    c.lineTo(m.Right, y);
    c.setPenWidth(penWidth);
}

// The "Methods" block in the current font, from three lines below the bottom margin's edge
// (under the time bar and its label) down to the footer. Lines that do not fit are summed up
// in a last line. Returns how many of `methods` were written.
template <typename Write>
int DrawMethods(Canvas& c, const PageLayout& l, const PageMetrics& page, const QStringList& methods,
                int32_t footerTop, Write write) {
    const int32_t h = c.textExtent("X").height();
    int32_t y = AddPixels(AddPixels(page.heightPx, -l.bottom), 3 * l.lineHeight);
    auto fits = [&](int32_t lines) { return AddPixels(y, lines * h) <= footerTop; };
    if (!fits(2))
        return 0;
    write(l.left, y, QStringLiteral("Methods"));
    y = AddPixels(y, h);
    int printed = 0;
    for (const QString& line : methods) {
        const bool last = printed + 1 == methods.size();
        if (!fits(last ? 1 : 2)) {
            write(l.left, y,
                  QStringLiteral("... %1 further changes in the experiment log")
                      .arg(methods.size() - printed));
            break;
        }
        write(l.left, y, line);
        y = AddPixels(y, h);
        ++printed;
    }
    return printed;
}

} // namespace

PageMetrics PageMetricsOf(const QPaintDevice& device) {
    PageMetrics m;
    m.widthPx = device.width();
    m.heightPx = device.height();
    m.widthMm = device.widthMM();
    m.heightMm = device.heightMM();
    m.dpiX = device.logicalDpiX();
    return m;
}

PrintedPage DrawPrintPage(Canvas& c, const PageMetrics& page, const PageSettings& settings,
                          const PageSources& src, const QString& dateTime) {
    PrintedPage out;
    const Experiment& experiment = src.experiment;
    const DisplayPaint& paint = src.paint;
    const TDisplayList& list = src.list;
    auto write = [&](int32_t x, int32_t y, const QString& text) {
        c.textOut(x, y, text);
        out.texts.push_back({x, y, text});
    };
    auto width = [&](const QString& text) { return c.textExtent(text).width(); };

    c.setFont("Arial", 12);
    const int32_t h = c.textExtent("X").height();
    const int32_t half = h / 2;
    out.layout = LayoutPage(page, settings, h, experiment.NumChannels());
    const PageLayout& l = out.layout;
    const int32_t n = l.numChannels;
    c.setPenWidth(l.penWidth);

    // A teacher reads which experiment this is; the temporary work file's path tells nothing.
    write(l.left, l.top,
          src.experimentFile.isEmpty() ? QStringLiteral("unsaved experiment") : src.experimentFile);
    write(l.left, AddPixels(l.top, h), Latin1(experiment.IdentLine()));

    // The channels as the display shows them; the bars use their scales.
    std::array<ChannelCalibration, 2> channels{};
    for (int32_t k = 0; k < experiment.NumChannels(); ++k)
        channels[static_cast<size_t>(k)] = experiment.Channel(k);
    std::array<PlotMapping, 2> maps{};
    for (int32_t k = 0; k < n; ++k)
        maps[static_cast<size_t>(k)] =
            StripMapping(paint.strips[static_cast<size_t>(k)], l.strips[static_cast<size_t>(k)]);

    for (int32_t k = 0; k < n; ++k) {
        const PageBox& strip = l.strips[static_cast<size_t>(k)];
        const QString& name = paint.names[static_cast<size_t>(k)];
        write(AddPixels(strip.Left, -width(name)), (strip.Top + strip.Bottom) / 2, name);
    }

    auto pen = [&c](PenMove move, int32_t x, int32_t y) {
        if (move == PenMove::MoveTo)
            c.moveTo(x, y);
        else
            c.lineTo(x, y);
    };
    // The time bar follows the sampling interval of the last record drawn.
    double dt = experiment.SampleInterval();
    // A record that cannot be read is left out rather than drawn from an earlier one.
    auto trace = [&](int32_t record) {
        const RecordValues values = experiment.ReadRecordValues(record);
        if (!values.read)
            return;
        for (int32_t k = 0; k < n; ++k)
            TraceRecord(maps[static_cast<size_t>(k)], values.samples,
                        experiment.SamplesPerChannel(), n, channels[static_cast<size_t>(k)].place,
                        pen, EdgeRounding::AddEdgeThenTruncate);
        dt = values.interval;
        ++out.recordsDrawn;
    };
    const QColor ink = c.penColor();
    const bool coloured = src.coloured;
    bool selectedListed = false;
    for (int i = 0; i < PrintedRecordsLimit && list.RecordNum[static_cast<size_t>(i)] > 0; ++i) {
        const int32_t record = list.RecordNum[static_cast<size_t>(i)];
        if (coloured && record == list.Current) {
            selectedListed = true;
            continue;
        }
        if (coloured)
            c.setPenColor(paint.look.traceColor(RecordRole::Overlay));
        trace(record);
    }
    if (selectedListed) {
        c.setPenColor(paint.look.traceColor(RecordRole::Selected));
        trace(list.Current);
    }
    c.setPenColor(ink);

    for (int32_t k = 0; k < n; ++k)
        PrintZeroLevel(c, maps[static_cast<size_t>(k)], paint.zeroLevels[static_cast<size_t>(k)],
                       l.penWidth);

    // Before any record has been recorded or read there is no sampling interval: no time bar.
    if (const auto length = TimeBarLength(maps[0].xScale, dt)) {
        const PageBar bar = TimeBar(l, page, *length);
        const PagePoint o = bar.origin, e = bar.end;
        c.polyline({o.x, o.y}, {e.x, e.y});
        c.polyline({o.x, AddPixels(o.y, half)}, {o.x, AddPixels(o.y, -half)});
        c.polyline({e.x, AddPixels(e.y, half)}, {e.x, AddPixels(e.y, -half)});
        write(o.x, AddPixels(o.y, h),
              QString::fromStdString(FormatText("%.1f ms", {0.001L * 1000})));
        out.timeBar = bar;
    }

    for (int32_t k = 0; k < n; ++k) {
        const ChannelCalibration& ch = channels[static_cast<size_t>(k)];
        const auto length =
            AmplitudeBarLength(maps[static_cast<size_t>(k)].yScale, ch.readScale, l.stripHeight);
        if (!length)
            continue;
        const QString label = Latin1(AmplitudeLabel(ch.units));
        const int32_t labelWidth = width(label);
        const PageBar bar = AmplitudeBar(l.strips[static_cast<size_t>(k)], labelWidth, *length);
        const PagePoint o = bar.origin, e = bar.end;
        c.polyline({o.x, o.y}, {e.x, e.y});
        c.polyline({AddPixels(o.x, -half), o.y}, {AddPixels(o.x, half), o.y});
        c.polyline({AddPixels(e.x, half), e.y}, {AddPixels(e.x, -half), e.y});
        write(AddPixels(o.x, -labelWidth / 2), AddPixels(o.y, h), label);
        out.amplitudeBars.push_back(bar);
    }

    c.setFont("Arial", 8);
    const int32_t h8 = c.textExtent("X").height();
    const int32_t footerTop = AddPixels(page.heightPx, -2 * h8);
    if (!src.methods.isEmpty())
        out.methodsPrinted = DrawMethods(c, l, page, src.methods, footerTop, write);
    write(page.widthPx / 20, footerTop, "Virtual TAV : " + dateTime);
    return out;
}

} // namespace tav::gui::dialogs
