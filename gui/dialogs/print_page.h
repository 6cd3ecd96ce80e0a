#pragma once

// The printed page: the experiment's file name ("unsaved experiment" while it has none) and the
// ident line at the top, every record of the display list drawn over one another in one strip per
// channel with the channels' names, dotted zero levels, a 1 ms time bar and a 10-unit amplitude bar
// per channel, and the footer "Virtual TAV : " with the date and time. On request, a "Methods"
// block under the time bar lists the changes of the experiment log. Drawn onto a Canvas over any
// page-sized device.

#include "display/page_layout.h"
#include "display_paint.h"
#include "experiment/experiment.h"
#include "widgets/canvas.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QPaintDevice;

namespace tav::gui::dialogs {

// Size, physical size and resolution of a device as the page uses them.
[[nodiscard]] PageMetrics PageMetricsOf(const QPaintDevice& device);

// What the page reads: the experiment's header and channels, the records of `list` (the
// display list) and what the display paints with (`paint`: its windows of samples and counts,
// the zero levels, the channels' names and the look). Each listed record is read as a value of
// its own (samples with their calibration): the experiment's buffer, block and channels are left
// as they are.
struct PageSources {
    const Experiment& experiment;
    const TDisplayList& list;
    const DisplayPaint& paint;
    QString experimentFile; // the experiment's own file once saved or loaded; empty before
    QStringList methods;    // lines of the "Methods" block under the page; empty: no block
    // The traces in the colours of the paint's look (DisplayLook::traceColor): the overlays
    // drawn first, the selected record last over them. False: every trace in the canvas's pen
    // colour, in the list's order.
    bool coloured = false;
};

struct PageText {
    int32_t x = 0, y = 0; // top-left of the text
    QString text;
};

// Where things went, for checking a page without reading its pixels.
struct PrintedPage {
    PageLayout layout;
    std::vector<PageText> texts;        // in the order written
    int recordsDrawn = 0;               // listed records traced
    std::optional<PageBar> timeBar;     // none while no sampling interval is known
    std::vector<PageBar> amplitudeBars; // one per channel that has a scale
    int methodsPrinted = 0;             // lines of the Methods block that fitted on the page
};

// At most this many display list entries are printed.
constexpr int PrintedRecordsLimit = 200;

// Draws the page onto `canvas` (already open on a device of `page`'s size). `dateTime` follows
// "Virtual TAV : " in the footer. Pens and fonts are set here; the pen colour is the canvas's.
PrintedPage DrawPrintPage(widgets::Canvas& canvas, const PageMetrics& page,
                          const PageSettings& settings, const PageSources& sources,
                          const QString& dateTime);

} // namespace tav::gui::dialogs
