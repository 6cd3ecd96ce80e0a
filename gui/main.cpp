// Program entry: checks for a display, then runs the main window until it closes, starting the
// command line's scenario and offering at start the records of work files that copies ended
// without closing left behind.

#include "command_line_options.h"
#include "main_window.h"
#include "termination_signals.h"
#include "version.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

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

// Left-over work files are looked for where the window makes its own.
void OfferRecovery(tav::gui::MainWindow& window) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (!error)
        window.offerLeftOverWorkFiles(folder);
}

} // namespace

int main(int argc, char* argv[]) {
    const tav::gui::CommandLineOptions options = tav::gui::ReadCommandLine(argc, argv);
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "tav: no display found; run it on a desktop, or under a virtual "
                             "display with: xvfb-run ./scripts/run\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("TAV");
    QApplication::setApplicationName("TAV");
    QApplication::setApplicationVersion(tav::ProgramVersion);
    tav::gui::MainWindow window;
    if (!window.startedUp())
        return 1;
    // A request to end (SIGTERM, SIGINT, SIGHUP: a logout, a shutdown) closes the window with no
    // question; records not saved stay in the work file for the next start to offer.
    const tav::gui::TerminationSignals endRequests([&window](int) {
        window.endOnRequest();
        QCoreApplication::exit(0);
    });
    window.show();
    QTimer::singleShot(0, &window, [&window, &options] {
        // First the scenario, so that records taken over from a left-over work file or the
        // experiment file go on under it. A scenario that cannot be read is told, and the
        // program goes on without it.
        if (!options.scenarioFile.isEmpty())
            window.openScenarioFile(options.scenarioFile);
        OfferRecovery(window);
        if (!options.experimentFile.isEmpty())
            window.loadExperimentFile(options.experimentFile);
    });
    return QApplication::exec();
}
