// A record drawn as polylines lands on exactly the pixels of the painter drawing it line by line.

#include "display/display_math.h"
#include "trace_drawing.h"
#include "widgets/canvas.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::widgets;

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
        {"window at its first size", 473, 305, 0, 1023, -2048, 2047},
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
                QPoint pen;
                TraceRecord(m, samples, 1024, 2, position, [&](PenMove move, int32_t x, int32_t y) {
                    if (move == PenMove::LineTo)
                        c.painter().drawLine(pen, QPoint(x, y));
                    pen = QPoint(x, y);
                });
            });
            const QImage polylines = Drawn(row.width, row.height, [&](Canvas& c) {
                DrawTrace(c, m, samples, 1024, 2, position);
            });
            EXPECT_TRUE(lines == polylines) << "channel position " << position;
        }
    }
}

// Lines the canvas writes straight into an image land on the painter's own pixels, in copy and
// XOR mode, at any device pixel ratio, however far beyond the image they reach.
TEST(TraceDrawing, LinesWrittenIntoTheImageLandOnThePaintersPixels) {
    std::mt19937 random(11);
    auto lines = [&](int count, int low, int high) {
        std::uniform_int_distribution<int> coordinate(low, high);
        std::vector<QLine> drawn;
        for (int i = 0; i < count; ++i) {
            const QPoint a(coordinate(random), coordinate(random));
            // Short lines as a trace has them, long ones, and points.
            std::uniform_int_distribution<int> near(-3, 3);
            const QPoint b = i % 3 == 0 ? a + QPoint(near(random), near(random))
                                        : QPoint(coordinate(random), coordinate(random));
            drawn.emplace_back(a, b);
        }
        return drawn;
    };
    const struct Row {
        const char* name;
        std::vector<QLine> lines;
    } rows[] = {
        {"within the image", lines(3000, 0, 119)},
        {"across its edges", lines(3000, -30, 150)},
        {"far beyond it", lines(500, -40000, 40000)},
        {"edges, corners and the pixels just outside",
         {QLine(-1, -1, 120, 120), QLine(0, 0, 119, 0), QLine(119, 0, 119, 119),
          QLine(-1, 50, 120, 50), QLine(50, 120, 50, -1), QLine(0, 119, 119, 119),
          QLine(120, 3, 120, 90), QLine(-2, -2, -2, -2), QLine(119, 119, 119, 119)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const qreal ratio : {1.0, 2.0, 1.5}) {
            for (const PenMode mode : {PenMode::Copy, PenMode::Xor}) {
                SCOPED_TRACE(testing::Message()
                             << "ratio " << ratio << ", XOR " << (mode == PenMode::Xor));
                auto image = [&] {
                    QImage i(QSize(120, 120) * ratio, QImage::Format_RGB32);
                    i.setDevicePixelRatio(ratio);
                    i.fill(QColor(250, 240, 10));
                    return i;
                };
                QImage painters = image();
                {
                    Canvas reference(&painters);
                    reference.setPenColor(QColor(30, 60, 220));
                    reference.setPenMode(mode);
                    for (const QLine& l : row.lines)
                        reference.painter().drawLine(l);
                }
                QImage canvas = image();
                {
                    Canvas c(&canvas);
                    c.setPenColor(QColor(30, 60, 220));
                    c.setPenMode(mode);
                    for (const QLine& l : row.lines)
                        c.polyline(l.p1(), l.p2());
                }
                EXPECT_TRUE(painters == canvas);
            }
        }
    }
}

// The screen's wide lines: three pixels across whichever way they run; in XOR every pixel of a
// line changes once (no holes where copies overlap) and drawing it again restores the image.
TEST(TraceDrawing, WideScreenLinesAreThreePixelsAcrossAndChangeEachPixelOnce) {
    auto wide = [](PenMode mode, int times) {
        return Drawn(60, 60, [&](Canvas& c) {
            c.setSquareWideLines(true);
            c.setPenWidth(3);
            c.setPenMode(mode);
            for (int i = 0; i < times; ++i) {
                c.polyline(QPoint(5, 10), QPoint(50, 10));  // across
                c.polyline(QPoint(30, 20), QPoint(30, 55)); // down
                c.polyline(QPoint(5, 25), QPoint(22, 58));  // steep, 33 rows
            }
        });
    };
    const QImage copied = wide(PenMode::Copy, 1);
    auto blue = [&](int x, int y) { return copied.pixel(x, y) == qRgb(0, 0, 255); };
    for (int y = 7; y <= 13; ++y)
        EXPECT_EQ(blue(20, y), y >= 9 && y <= 11) << "row " << y;
    for (int x = 27; x <= 33; ++x)
        EXPECT_EQ(blue(x, 40), x >= 29 && x <= 31) << "column " << x;

    const QImage once = wide(PenMode::Xor, 1);
    int changed = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            changed += once.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_EQ(changed, 3 * (45 + 35 + 33));
    EXPECT_TRUE(wide(PenMode::Xor, 2) == Drawn(60, 60, [](Canvas&) {}));
}
