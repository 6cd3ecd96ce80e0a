/*
 * Parses the program's command line with Qt's parser before the GUI application exists, handling
 * help, version and parse errors itself by printing and exiting. The result carries a scenario
 * path and an experiment path, each empty when absent.
 */
#include "command_line_options.h"

#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace tav::gui {

namespace {

void Configure(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        "A simulation of an electrophysiological experiment at a rat neuromuscular junction.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"scenario",
                      "Starts the scenario FILE (a teacher's .tavs file): its bath, stimulus, "
                      "instructions and locked controls; an experiment file given too is opened "
                      "under it.",
                      "FILE"});
    parser.addPositionalArgument("file",
                                 "An experiment (.tav file) to open at start, as Load "
                                 "Experiment does.",
                                 "[file]");
}

} // namespace

CommandLineOptions ReadCommandLine(int argc, char* argv[]) {
    // A core application of its own for the parser's texts; it is gone before the window's
    // application is made.
    int count = argc;
    // QCoreApplication takes the count by reference; this local copy lives as long as app and
    // keeps the caller's argc out of its reach.
    QCoreApplication app(count, argv);
    // Name and version are set before parsing, so --version and --help print them.
    QCoreApplication::setApplicationName("TAV");
    QCoreApplication::setApplicationVersion(ProgramVersion);
    QCommandLineParser parser;
    Configure(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "tav: %s\n", qPrintable(parser.errorText()));
        // Status 2 is used for an unreadable command line. showHelp(0) and showVersion exit the
        // process themselves, so later lines run only without those options.
        std::exit(2);
    }
    if (parser.isSet("help"))
        parser.showHelp(0);
    if (parser.isSet("version"))
        parser.showVersion();
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "tav: give at most one experiment file\n");
        std::exit(2);
    }
    // value() gives an empty string when --scenario was not given.
    return {parser.value("scenario"), files.isEmpty() ? QString() : files.front()};
}

} // namespace tav::gui
