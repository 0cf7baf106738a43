// The command line as users of desktop programs expect it: --help and
// --version answer on standard output without needing a display, anything
// unknown gets the usage on standard error, and a desktop that offers no X
// server is told so plainly. Decided before the toolkit starts.
#pragma once

#include <string>
#include <vector>

namespace CommandLine {

enum class Action
{
    // Start the program; the toolkit reads the switch itself.
    Run,
    Help,
    Version,
    // An argument the program does not take.
    Wrong,
};

// What the arguments (without the program's name) ask for.
Action Decide(const std::vector<std::string>& args);

std::string Usage();
std::string VersionLine();

// Why the program cannot open a window where `display` ($DISPLAY) and
// `wayland` ($WAYLAND_DISPLAY) are what the environment gives, or empty when
// it can: notes need absolute window places, which only X11 offers, so a
// Wayland session needs XWayland.
std::string DisplayProblem(const std::string& display, const std::string& wayland);

} // namespace CommandLine
