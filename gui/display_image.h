#pragma once

// The display as an image file: PNG holds the canvas's pixels unchanged; SVG draws the records
// of the display as the printed page does, with their zero levels and the time and amplitude
// calibration bars, as lines that stay sharp at any size.

#include "display_model.h"
#include "experiment/experiment.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tav::gui {

// The canvas as PNG bytes; empty when it cannot be encoded.
[[nodiscard]] QByteArray DisplayPng(const QImage& canvas);

// The display's records drawn as the printed page draws them onto a page a little larger than
// `canvasSize`, as SVG bytes. `experimentFile` names the experiment in the heading (empty: the
// work file). Reads the listed records, then the display's selected record again.
[[nodiscard]] QByteArray DisplaySvg(Experiment& experiment, const DisplayModel& display,
                                    QSize canvasSize, const QString& experimentFile,
                                    const QString& dateTime);

} // namespace tav::gui
