#include <glib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MyApp.h"
#include "app/SessionEnd.h"
#include "note/model/Translation.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace {
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Notes need absolute window positions, which GTK has on X11 only: under a
// Wayland session the program runs through XWayland, unless the user chose
// a backend himself.
void SelectX11Backend()
{
    if (std::getenv("GDK_BACKEND"))
        return;
    setenv("GDK_BACKEND", "x11", 1);
    setenv("MOKURENP_SET_GDK_BACKEND", "1", 1);
}

// The folder of the interface's catalogues: MOKURENP_LOCALEDIR when set;
// else locale/ beside the program, as a build folder has it; else the
// installed one, found from the program's folder.
std::string CatalogueFolder()
{
    const std::string given = Env("MOKURENP_LOCALEDIR");
    if (!given.empty())
        return given;
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    if (!self)
        return MOKURENP_LOCALE_FROM_PROGRAM;
    gchar* dir = g_path_get_dirname(self);
    gchar* beside = g_build_filename(dir, "locale", nullptr);
    gchar* installed = g_build_filename(dir, MOKURENP_LOCALE_FROM_PROGRAM, nullptr);
    const std::string folder = g_file_test(beside, G_FILE_TEST_IS_DIR) ? beside : installed;
    g_free(installed);
    g_free(beside);
    g_free(dir);
    g_free(self);
    return folder;
}
} // namespace

int main(int argc, char** argv)
{
    // Before anything else: a signal to end must never kill the process
    // by its default action while notes are in memory.
    SessionEnd::InstallSignalHandlers();
    // The interface's language, for the command line's answers as well.
    std::setlocale(LC_ALL, "");
    Translation::SetUp(CatalogueFolder());

    switch (CommandLine::Decide(std::vector<std::string>(argv + 1, argv + argc))) {
    case CommandLine::Action::Help:
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(CommandLine::VersionLine().c_str(), stdout);
        return 0;
    case CommandLine::Action::Wrong:
        std::fputs(CommandLine::Usage().c_str(), stderr);
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    SelectX11Backend();
    if (Env("GDK_BACKEND") == "x11") {
        const std::string problem =
            CommandLine::DisplayProblem(Env("DISPLAY"), Env("WAYLAND_DISPLAY"));
        if (!problem.empty()) {
            std::fprintf(stderr, "mokurenp: %s\n", problem.c_str());
            return 1;
        }
    }
    const int status = wxEntry(argc, argv);
    if (MyApp::SteppedAside())
        return 0;
    return SessionEnd::ExitStatus() != 0 ? SessionEnd::ExitStatus() : status;
}
