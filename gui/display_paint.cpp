/*
 * Builds the values every picture of the records is painted with, and tells when two such sets are
 * equal. PaintOf takes a view's strips, the look, the size and the pixel ratio as given. From the
 * experiment it reads the channel count, the samples per channel, both channels' calibration,
 * names and units, and the sampling interval. operator== compares every field, the strips field by
 * field through SameStrip.
 */
#include "display_paint.h"

namespace tav::gui {

namespace {

// Limits, scales and pixel box all count; two strips differing in any one of them are not the
// same.
bool SameStrip(const ChannelStrip& a, const ChannelStrip& b) {
    return a.xMin == b.xMin && a.xMax == b.xMax && a.yMin == b.yMin && a.yMax == b.yMax &&
           a.xScale == b.xScale && a.yScale == b.yScale && a.Left == b.Left && a.Right == b.Right &&
           a.Top == b.Top && a.Bottom == b.Bottom;
}

} // namespace

bool DisplayPaint::operator==(const DisplayPaint& other) const {
    return SameStrip(strips[0], other.strips[0]) && SameStrip(strips[1], other.strips[1]) &&
           numChannels == other.numChannels && numSamples == other.numSamples &&
           gainMV == other.gainMV && zeroLevels == other.zeroLevels &&
           unitsPerCount == other.unitsPerCount && names == other.names && units == other.units &&
           msPerSample == other.msPerSample && look == other.look && size == other.size &&
           pixelRatio == other.pixelRatio;
}

DisplayPaint PaintOf(const Experiment& experiment, const ChannelStrips& strips,
                     const DisplayLook& look, QSize size, double pixelRatio, int32_t gainMV) {
    DisplayPaint paint;
    paint.strips = strips;
    paint.numChannels = experiment.NumChannels();
    paint.numSamples = experiment.SamplesPerChannel();
    paint.gainMV = gainMV;
    // Both channel slots are always filled, even when numChannels is 1.
    for (size_t k = 0; k < 2; ++k) {
        const ChannelCalibration ch = experiment.Channel(static_cast<int32_t>(k));
        paint.zeroLevels[k] = ch.zeroLevel;
        paint.unitsPerCount[k] = ch.unitsPerCount;
        // Names and units are read as Latin-1; units lose surrounding blanks, names keep theirs.
        paint.names[k] = QString::fromLatin1(ch.name);
        paint.units[k] = QString::fromLatin1(ch.units).trimmed();
    }
    // Seconds to milliseconds: an interval of 0.0001 s becomes 0.1 ms per sample.
    paint.msPerSample = experiment.SampleInterval() * 1000.0;
    paint.look = look;
    paint.size = size;
    paint.pixelRatio = pixelRatio;
    return paint;
}

} // namespace tav::gui
