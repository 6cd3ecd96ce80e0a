#include "display_image.h"

#include "dialogs/print_page.h"
#include "widgets/canvas.h"

#include <QBuffer>
#include <QSvgGenerator>

namespace tav::gui {

using dialogs::DrawPrintPage;
using dialogs::PageMetricsOf;
using dialogs::PageSources;

namespace {

constexpr int SvgDotsPerInch = 96;

// Margins of the image around the traces, in cm: room on the left for the channel's name and
// its amplitude bar's label, below for the time bar, its label and the footer.
PageSettings SvgMargins() {
    PageSettings settings;
    settings.leftCm = 3.0;
    settings.topCm = 0.5;
    settings.rightCm = 0.5;
    settings.bottomCm = 2.5;
    settings.thicknessPts = 1.0;
    return settings;
}

int CmToDots(double cm) {
    return static_cast<int>(cm / 2.54 * SvgDotsPerInch);
}

} // namespace

QByteArray DisplayPng(const QImage& canvas) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray DisplaySvg(Experiment& experiment, const DisplayModel& display, QSize canvasSize,
                      const QString& experimentFile, const QString& dateTime) {
    const PageSettings margins = SvgMargins();
    // Two lines of heading above the traces, as on the page.
    const int headingDots = CmToDots(1.2);
    const QSize size(canvasSize.width() + CmToDots(margins.leftCm + margins.rightCm),
                     canvasSize.height() + headingDots +
                         CmToDots(margins.topCm + margins.bottomCm));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(SvgDotsPerInch);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("TAV display"));
    {
        Canvas canvas(&svg);
        canvas.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        const PageSources sources{experiment, display.list, display.strips, experimentFile, {}};
        (void)DrawPrintPage(canvas, PageMetricsOf(svg), margins, sources, dateTime);
    }
    if (const int32_t selected = display.list.Current; selected > 0)
        (void)experiment.ReadRecordAt(selected); // the display's record back in the buffer
    return bytes;
}

} // namespace tav::gui
