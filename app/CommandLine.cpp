/*
 * Maps the arguments to one action and builds the texts for the answers. Nothing here prints or
 * reads the environment: callers pass the values in and get strings back.
 */
#include "app/CommandLine.h"

#include "app/Version.h"

CommandLine::Action CommandLine::Decide(const std::vector<std::string>& args)
{
    // Help and version are looked for in a pass of their own, so they win over an unknown argument
    // before them: "--bogus --help" gives Help, not Wrong. If both are given, the first one
    // decides.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h")
            return Action::Help;
        if (arg == "--version")
            return Action::Version;
    }
    for (const std::string& arg : args)
        if (arg != "-logwindow")
            return Action::Wrong;
    return Action::Run;
}

std::string CommandLine::Usage()
{
    return "Usage: mokurenp [-logwindow]\n"
           "       mokurenp --help | --version\n"
           "\n"
           "Sticky notes on the desktop, which can be nested. The notes are kept in\n"
           "the working folder: settings.txt and one Tag<n>.txt for each note.\n"
           "\n"
           "  -logwindow   show what the program does in a window titled \"Log window\"\n"
           "  --help       show this text and end\n"
           "  --version    show the version and end\n"
           "\n"
           "The program needs an X server; under Wayland it runs through XWayland.\n";
}

std::string CommandLine::VersionLine()
{
    return "mokurenp " + std::to_string(Version::kMajor) + "." + std::to_string(Version::kMinor) +
           " (build " + std::to_string(Version::kBuild) + ")\n";
}

std::string CommandLine::DisplayProblem(const std::string& display, const std::string& wayland)
{
    if (!display.empty())
        return std::string();
    // Reached only without an X display; the Wayland value merely picks the more helpful message.
    if (!wayland.empty())
        return "this Wayland session offers no X server (DISPLAY is not set); mokurenp needs "
               "XWayland, which the session's settings can turn on";
    return "no X server to show the notes on (DISPLAY is not set)";
}
