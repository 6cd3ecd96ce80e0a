#pragma once

// The display as a figure for a report, as PNG or SVG alike: the display's records in their
// colours over one another in one strip per channel, with the channels' names, dotted zero
// levels, the time and amplitude calibration bars, a heading naming the experiment and the record
// and the comment line, and the date in the footer. The figure is as large as the display on the
// screen; the PNG holds twice the screen's pixels, the SVG lines that stay sharp at any size.

#include "display/display_list.h"
#include "display_paint.h"
#include "experiment/experiment.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace tav::gui {

struct DisplayFigure {
    // What the display paints with: its size on the screen and pixel ratio, its strips, zero
    // levels and look (the trace colours).
    DisplayPaint paint;
    QString title;    // the heading's first line: the experiment's name and the record
    QString dateTime; // in the footer
};

// The heading's first line for the experiment file `fileName` (empty: not saved) with the display
// list `list`: "NAME, record N", with how many records are drawn over one another.
[[nodiscard]] QString FigureTitle(const QString& fileName, const TDisplayList& list);

// The figure of the records of `list` as PNG bytes of twice the screen's pixels; empty when it
// cannot be made. The records are read as values: the experiment's buffer is left as it is.
[[nodiscard]] QByteArray DisplayFigurePng(const Experiment& experiment, const TDisplayList& list,
                                          const DisplayFigure& figure);

// The figure as SVG bytes, read as DisplayFigurePng reads it.
[[nodiscard]] QByteArray DisplayFigureSvg(const Experiment& experiment, const TDisplayList& list,
                                          const DisplayFigure& figure);

} // namespace tav::gui
