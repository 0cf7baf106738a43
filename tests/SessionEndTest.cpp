// Ending the program as a process: a signal ends it the way a log-off does,
// hiding the palette and saving what it holds.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/WxTest.h"

using wxtest::ReadBytes;
using wxtest::TrayHost;
using wxtest::WaitFor;
using wxtest::WriteBytes;

namespace {

TEST(ProgramEnd, TermSignalHidesThenSavesEverything)
{
    TrayHost tray;
    ASSERT_TRUE(tray.IsUp());
    wxtest::TempWorkDir top;
    const wxString work = top.Path() + "/work", run = top.Path() + "/run";
    ASSERT_TRUE(wxMkdir(work) && wxMkdir(run));
    // A store as a Japanese Windows system left it: the texts in Shift_JIS
    // with LF, entries missing. What the program holds differs from every
    // file, so only a save makes the files what is checked below.
    WriteBytes(work + "/settings.txt",
               "CtrlPanelShow=1\nTagCount=2\n"
               "Tag0.x=300\nTag0.y=300\nTag0.w=400\nTag0.h=400\nTag0.parent=-1\n"
               "Tag1.x=320\nTag1.y=550\nTag1.w=200\nTag1.h=120\nTag1.parent=0\n");
    // "外側" and "内側" in Shift_JIS.
    WriteBytes(work + "/Tag0.txt", "\x8a\x4f\x91\xa4\nouter\n");
    WriteBytes(work + "/Tag1.txt", "\x93\xe0\x91\xa4\ninner\n");

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work.utf8_str()) == 0) {
            setenv("XDG_RUNTIME_DIR", run.utf8_str(), 1);
            execl(MOKURENP_EXE, MOKURENP_EXE, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Up and running once its icon sits in the tray.
    const auto iconShown = [] {
        wxArrayString lines, errors;
        wxExecute("xwininfo -root -tree", lines, errors, wxEXEC_SYNC);
        bool inPanel = false;
        for (const wxString& line : lines) {
            inPanel |= line.Contains("(\"panel\" \"trayer\")");
            if (inPanel && line.Contains("\"mokurenp\":"))
                return true;
        }
        return false;
    };
    const bool started = WaitFor(iconShown, 20000);
    kill(pid, SIGTERM);
    int status = -1;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Every line as the program writes it (CR LF), the palette hidden as
    // by a log-off, every entry there, the texts in UTF-8.
    const std::string settings = ReadBytes(work + "/settings.txt");
    for (const char* line : {"CtrlPanelShow=0\r\n", "TagCount=2\r\n", "Tag1.parent=0\r\n",
                             "CtrlPanelW=", "Tag0.clipPanelHeight=", "Tag1.stayOnTop=0\r\n"})
        EXPECT_NE(settings.find(line), std::string::npos) << line << " in\n" << settings;
    EXPECT_EQ(ReadBytes(work + "/Tag0.txt"), u8"外側\r\nouter\r\n");
    EXPECT_EQ(ReadBytes(work + "/Tag1.txt"), u8"内側\r\ninner\r\n");
}

} // namespace
