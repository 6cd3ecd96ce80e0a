// A record drawn as polylines lands on exactly the pixels of the painter drawing it line by line;
// the display's layers compose to exactly the pixels of drawing them one over the other.

#include "display/display_math.h"
#include "trace_drawing.h"
#include "widgets/canvas.h"
#include "widgets/display_canvas.h"
#include "widgets/layer_compose.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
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

// The frame, a record (one-pixel and wide), and cursor lines in XOR crossing it and each other,
// on the display's layers and on one image in that order: the same pixels. Erasing the traces
// leaves the frame and the XOR lines as if no trace had been drawn.
TEST(DisplayLayers, ComposeToThePixelsOfDrawingOneOverTheOther) {
    constexpr int Width = 301, Height = 203;
    const std::vector<int16_t> samples = Record();
    const PlotMapping m = Mapping(Width, Height, 0, 1023, -2048, 2047);
    auto frame = [](Canvas& c) {
        c.setFont("Arial", 8);
        c.textOut(4, 90, " Vm");
        c.setPenColor(QColor(96, 96, 96));
        c.polyline(QPoint(Width - 10, 20), QPoint(Width - 2, 20));
    };
    auto traces = [&](Canvas& c) {
        c.setPenColor(QColor(0, 255, 255));
        DrawTrace(c, m, samples, 1024, 2, 0);
        c.setPenColor(QColor(0, 0, 255));
        c.setPenWidth(3);
        DrawTrace(c, m, samples, 1024, 2, 1);
        c.setPenWidth(0);
    };
    auto cursors = [](Canvas& c) {
        c.setPenMode(PenMode::Xor);
        c.setPenColor(QColor(128, 128, 128));
        c.polyline(QPoint(120, Height), QPoint(120, 0));
        c.setPenWidth(3);
        c.polyline(QPoint(0, 100), QPoint(Width - 1, 100));
    };
    auto oneImage = [&](bool withTraces) {
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(Qt::white);
        Canvas c(&image);
        c.setSquareWideLines(true);
        frame(c);
        if (withTraces)
            traces(c);
        cursors(c);
        return image;
    };

    DisplayCanvas display;
    display.resize(Width, Height);
    display.show();
    frame(display.background());
    traces(display.traces());
    cursors(display.overlay());
    EXPECT_EQ(display.image(), oneImage(true));
    display.clearTraces();
    EXPECT_EQ(display.image(), oneImage(false));
}

// Four pixels at a time as one at a time: every kind of pixel in each of the four places.
TEST(DisplayLayers, ComposedRowsAreTheSameWhateverTheirLength) {
    const std::vector<std::array<uint32_t, 4>> cases{
        // background, trace, overlay, composed
        {0xFFFFFFFFu, 0x00000000u, 0xFF000000u, 0xFFFFFFFFu}, // nothing drawn: the background
        {0xFF606060u, 0x00000000u, 0xFF808080u, 0xFFE0E0E0u}, // the background XORed
        {0xFFFFFFFFu, 0xFF0000FFu, 0xFF000000u, 0xFF0000FFu}, // a trace hides the background
        {0xFFFFFFFFu, 0xFF0000FFu, 0x00808080u, 0xFF80807Fu}, // and is XORed, alpha left alone
    };
    for (size_t length = 1; length <= 9; ++length) {
        std::vector<uint32_t> back, trace, over, expected;
        for (size_t i = 0; i < length; ++i) {
            const auto& c = cases[(i * 3 + length) % cases.size()];
            back.push_back(c[0]);
            trace.push_back(c[1]);
            over.push_back(c[2]);
            expected.push_back(c[3]);
        }
        std::vector<uint32_t> out(length);
        ComposeRow(back.data(), trace.data(), over.data(), out.data(), length);
        EXPECT_EQ(out, expected) << length << " pixels";
    }
}
