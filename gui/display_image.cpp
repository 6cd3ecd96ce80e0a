/*
 * Renders the display as a report figure by handing the experiment, the display list and the
 * view's paint to the print page's drawing. The figure uses fixed margins and a page measured at
 * 96 dots per inch. DrawFigure paints the white page. DisplayFigurePng draws it onto an image with
 * more pixels than the screen and encodes it as PNG. DisplayFigureSvg draws the same page onto an
 * SVG generator sized to the display's coordinates. Both write into an in-memory buffer and return
 * its bytes. FigureTitle builds the heading's first line.
 */
#include "display_image.h"

#include "dialogs/print_page.h"
#include "experiment/records_csv.h"
#include "widgets/canvas.h"

#include <QBuffer>
#include <QImage>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace tav::gui {

using widgets::Canvas;

using dialogs::DrawPrintPage;
using dialogs::PageSources;

namespace {

// Display coordinates per inch for both outputs: the page's millimetres, the PNG's stored
// resolution and the SVG's resolution all derive from it.
constexpr int FigureDotsPerInch = 96;
constexpr double MmPerInch = 25.4;
constexpr double PngOverScreen = 2.0; // the PNG's pixels per screen pixel

// Margins of the figure around the traces, in cm: room on the left for the channel's name and
// its amplitude bar's label, below for the time bar, its label and the footer.
PageSettings FigureMargins() {
    PageSettings settings;
    settings.leftCm = 3.0;
    settings.topCm = 0.3;
    settings.rightCm = 0.5;
    settings.bottomCm = 2.2;
    settings.thicknessPts = 1.0;
    return settings;
}

// The figure's page in display coordinates, whatever the device's pixels.
PageMetrics FigurePage(QSize size) {
    PageMetrics page;
    page.widthPx = size.width();
    page.heightPx = size.height();
    // A figure 960 coordinates wide is 960 × 25.4 / 96 = 254 mm wide.
    page.widthMm = size.width() * MmPerInch / FigureDotsPerInch;
    page.heightMm = size.height() * MmPerInch / FigureDotsPerInch;
    page.dpiX = FigureDotsPerInch;
    return page;
}

void DrawFigure(Canvas& canvas, const Experiment& experiment, const TDisplayList& list,
                const DisplayFigure& figure) {
    const QSize size = figure.paint.size;
    // White is painted first because an RGB32 image's pixels start undefined and the SVG would
    // otherwise have no background.
    canvas.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    canvas.setPenColor(Qt::black);
    // The figure goes through the same page drawing as printing, with the figure's paint and
    // title; DrawPrintPage's result is dropped.
    const PageSources sources{experiment, list, figure.paint, figure.title, {}, true};
    (void)DrawPrintPage(canvas, FigurePage(size), FigureMargins(), sources, figure.dateTime);
}

} // namespace

// With fileName "a.tav", Current 3 and two records shown this gives "a.tav, record 3 (2 records
// shown)"; a Current of 0 or less gives "a.tav, no record".
QString FigureTitle(const QString& fileName, const TDisplayList& list) {
    QString title = fileName.isEmpty() ? QStringLiteral("unsaved experiment") : fileName;
    if (list.Current <= 0)
        return title + QStringLiteral(", no record");
    title += QStringLiteral(", record %1").arg(list.Current);
    if (const size_t shown = ShownRecords(list).size(); shown > 1)
        title += QStringLiteral(" (%1 records shown)").arg(shown);
    return title;
}

QByteArray DisplayFigurePng(const Experiment& experiment, const TDisplayList& list,
                            const DisplayFigure& figure) {
    // On a screen of ratio 1.5 the image gets 2 × 1.5 = 3 pixels per display coordinate; ratios
    // below 1 count as 1.
    const double ratio = PngOverScreen * std::max(figure.paint.pixelRatio, 1.0);
    // A size too large to allocate gives a null image, and the caller gets empty bytes.
    QImage image(figure.paint.size * ratio, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Drawing stays in display coordinates; the ratio scales them to the image's pixels.
    image.setDevicePixelRatio(ratio);
    // Points of text as many display coordinates as on the SVG.
    const int dotsPerMeter = static_cast<int>(std::lround(FigureDotsPerInch / MmPerInch * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        // The canvas is destroyed at the block's end, before the image is encoded.
        Canvas canvas(&image);
        DrawFigure(canvas, experiment, list, figure);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoding failure also gives empty bytes, which callers read as no figure.
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray DisplayFigureSvg(const Experiment& experiment, const TDisplayList& list,
                            const DisplayFigure& figure) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(FigureDotsPerInch);
    svg.setSize(figure.paint.size);
    // The view box in display coordinates lets the SVG scale to any size.
    svg.setViewBox(QRect(QPoint(0, 0), figure.paint.size));
    svg.setTitle(figure.title);
    {
        // The generator writes its output when painting ends, so the bytes are read only after the
        // canvas's block.
        Canvas canvas(&svg);
        DrawFigure(canvas, experiment, list, figure);
    }
    return bytes;
}

} // namespace tav::gui
