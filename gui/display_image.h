#pragma once

// The display as a figure for a report, as PNG or SVG alike: the display's records in their
// colours over one another in one strip per channel, with the channels' names, dotted zero
// levels, the time and amplitude calibration bars, a heading naming the experiment and the record
// and the comment line, and the date in the footer. The figure is as large as the display on the
// screen; the PNG holds twice the screen's pixels, the SVG lines that stay sharp at any size.

#include "display_look.h"
#include "display_model.h"
#include "experiment/experiment.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace tav::gui {

struct DisplayFigure {
    QSize size;        // the display's size on the screen, in its own coordinates
    double pixelRatio; // the screen's pixels per display coordinate
    QString title;     // the heading's first line: the experiment's name and the record
    QString dateTime;  // in the footer
    DisplayLook look;  // the trace colours
};

// The heading's first line for the experiment file `fileName` (empty: not saved) with the display
// list `list`: "NAME, record N", with how many records are drawn over one another.
[[nodiscard]] QString FigureTitle(const QString& fileName, const TDisplayList& list);

// The figure as PNG bytes of twice the screen's pixels; empty when it cannot be made. Reads the
// listed records, then the display's selected record again.
[[nodiscard]] QByteArray DisplayFigurePng(Experiment& experiment, const DisplayModel& display,
                                          const DisplayFigure& figure);

// The figure as SVG bytes. Reads the listed records, then the display's selected record again.
[[nodiscard]] QByteArray DisplayFigureSvg(Experiment& experiment, const DisplayModel& display,
                                          const DisplayFigure& figure);

} // namespace tav::gui
