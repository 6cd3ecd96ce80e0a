// Program entry: checks for a display, then runs the main window until it closes.

#include "main_window.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool DisplayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0')
        return true; // the user chose a platform (offscreen, vnc, ...)
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "tav: no display found; run it on a desktop, or under a virtual "
                             "display with: xvfb-run ./scripts/run\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("TAV");
    tav::MainWindow window;
    if (!window.startedUp())
        return 1;
    window.show();
    return QApplication::exec();
}
