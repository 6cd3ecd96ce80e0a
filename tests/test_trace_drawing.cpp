// A record drawn as polylines lands on exactly the pixels of drawing it line by line.

#include "canvas.h"
#include "display_math.h"
#include "trace_drawing.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tav;

namespace {

// Two interleaved channels of 1024 samples: channel 0 a wave with spikes beyond every range,
// channel 1 noise.
std::vector<int16_t> Record() {
    std::vector<int16_t> samples(2048);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-2048, 2047);
    for (int j = 0; j < 1024; ++j) {
        const double wave = 1500 * std::sin(j / 40.0) + (j % 97 == 0 ? 30000 : 0);
        samples[static_cast<size_t>(2 * j + 1)] =
            static_cast<int16_t>(std::clamp(wave, -32768.0, 32767.0));
        samples[static_cast<size_t>(2 * j)] = static_cast<int16_t>(noise(random));
    }
    return samples;
}

PlotMapping Mapping(int width, int height, double xMin, double xMax, double yMin, double yMax) {
    PlotMapping m;
    m.Left = 0;
    m.Right = width - 1;
    m.Top = 5;
    m.Bottom = height - 5;
    m.xMin = xMin;
    m.xScale = (m.Right - m.Left) / (xMax - xMin);
    m.yMin = yMin;
    m.yScale = (m.Bottom - m.Top) / (yMax - yMin);
    return m;
}

QImage Drawn(int width, int height, const std::function<void(Canvas&)>& draw) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        Canvas canvas(&image);
        canvas.setPenColor(QColor(0, 0, 255));
        draw(canvas);
    }
    return image;
}

} // namespace

TEST(TraceDrawing, PolylinesGiveTheSamePixelsAsLineByLine) {
    const std::vector<int16_t> samples = Record();
    const struct Row {
        const char* name;
        int width, height;
        double xMin, xMax, yMin, yMax;
    } rows[] = {
        {"benchmark display", 1000, 700, 0, 1023, -2048, 2047},
        {"window as designed", 473, 305, 0, 1023, -2048, 2047},
        {"more samples than columns", 200, 150, 0, 1023, -2048, 2047},
        {"zoomed in: runs leave and re-enter the strip", 600, 400, 300.5, 420.25, -400, 300},
        {"a tiny display", 3, 3, 0, 1023, -2048, 2047},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlotMapping m =
            Mapping(row.width, row.height, row.xMin, row.xMax, row.yMin, row.yMax);
        for (int32_t position : {0, 1}) {
            const QImage lines = Drawn(row.width, row.height, [&](Canvas& c) {
                TraceRecord(m, samples, 1024, 2, position,
                            [&c](PenMove move, int32_t x, int32_t y) {
                                if (move == PenMove::MoveTo)
                                    c.moveTo(x, y);
                                else
                                    c.lineTo(x, y);
                            });
            });
            const QImage polylines = Drawn(row.width, row.height, [&](Canvas& c) {
                DrawTrace(c, m, samples, 1024, 2, position);
            });
            EXPECT_TRUE(lines == polylines) << "channel position " << position;
        }
    }
}
