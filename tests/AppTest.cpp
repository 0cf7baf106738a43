// The program as a process, and its start-up logging in this process.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/AppLog.h"
#include "app/InstanceLock.h"
#include "note/store/NoteStore.h"
#include "tests/WxTest.h"

namespace {

// A notes folder "work" and a runtime folder "run" (so that tests never meet
// a real user's lock) inside a fresh temporary folder.
struct Folders
{
    wxtest::TempWorkDir top;
    wxString work = top.Path() + "/work";
    wxString run = top.Path() + "/run";
    Folders()
    {
        wxMkdir(work);
        wxMkdir(run);
    }
};

// Runs the program in the notes folder and answers its exit status; what it
// printed lands in run/out.txt and run/err.txt.
int RunProgram(const Folders& f, const std::string& args, const std::string& env = "")
{
    const std::string run = std::string(f.run.utf8_str());
    const std::string command = "cd '" + std::string(f.work.utf8_str()) + "' && XDG_RUNTIME_DIR='" +
                                run + "' LC_ALL= LC_MESSAGES= LANGUAGE= " + env +
                                " timeout 30 '" MOKURENP_EXE "' " + args + " > '" + run +
                                "/out.txt' 2> '" + run + "/err.txt'";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Starts the program in the background; answers its process id.
pid_t StartProgram(const Folders& f, const char* arg = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(f.work.utf8_str().data()) != 0)
            _exit(127);
        setenv("XDG_RUNTIME_DIR", f.run.utf8_str().data(), 1);
        execl(MOKURENP_EXE, MOKURENP_EXE, arg, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Top-level windows on the X server whose title is `title`.
int CountWindowsTitled(const wxString& title)
{
    wxArrayString lines, errors;
    wxExecute("xwininfo -root -tree", lines, errors, wxEXEC_SYNC);
    int n = 0;
    for (const wxString& line : lines)
        if (line.Contains("\"" + title + "\""))
            ++n;
    return n;
}

// Every file in `dir` with its size and modification time.
std::string Snapshot(const wxString& dir)
{
    wxArrayString files;
    wxDir::GetAllFiles(dir, &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    files.Sort();
    std::string s;
    for (const wxString& f : files) {
        wxFileName fn(f);
        s += std::string(f.utf8_str()) + " " + std::to_string(fn.GetSize().ToULong()) + " " +
             std::to_string(fn.GetModificationTime().GetValue().GetValue()) + "\n";
    }
    return s;
}

void Stop(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

} // namespace

TEST(Program, CommandLineAnswersAsUsersExpect)
{
    Folders f;
    struct Case
    {
        const char* args;
        const char* env;
        bool ok;
        const char* out; // on standard output, or null
        const char* err; // on standard error, or null
    };
    const std::string version =
        wxString::Format("mokurenp %d.%d (build %d)\n", MOKURENP_VERSION_MAJOR,
                         MOKURENP_VERSION_MINOR, MOKURENP_BUILD)
            .ToStdString();
    const Case cases[] = {
        // No display is needed to ask; the answer is in the interface's
        // language.
        {"--help", "DISPLAY= LANG=en_US.UTF-8", true, "Usage: mokurenp", nullptr},
        {"--help", "DISPLAY= LANG=C.UTF-8", true, "使い方: mokurenp", nullptr},
        {"-logwindow --help", "LANG=ja_JP.UTF-8 LANGUAGE=fr:en", true, "Usage: mokurenp", nullptr},
        {"--version", "DISPLAY=", true, version.c_str(), nullptr},
        {"foo", "LANG=en_US.UTF-8", false, nullptr, "Usage: mokurenp"},
        {"-bogus", "LANG=ja_JP.UTF-8", false, nullptr, "使い方: mokurenp"},
        {"-logwindow extra", "LANG=fr_FR.UTF-8", false, nullptr, "使い方: mokurenp"},
        // A Wayland session without XWayland is told so, not a toolkit error.
        {"", "DISPLAY= WAYLAND_DISPLAY=wayland-0 LANG=en_US.UTF-8", false, nullptr, "XWayland"},
        {"", "DISPLAY= WAYLAND_DISPLAY= LANG=en_US.UTF-8", false, nullptr, "no X server"},
        {"", "DISPLAY= WAYLAND_DISPLAY= LANG=C.UTF-8", false, nullptr, "X サーバーがありません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " with " + c.env);
        const int status = RunProgram(f, c.args, c.env);
        EXPECT_EQ(status == 0, c.ok) << status;
        const std::string out = wxtest::ReadBytes(f.run + "/out.txt");
        const std::string err = wxtest::ReadBytes(f.run + "/err.txt");
        if (c.out) {
            EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        } else {
            EXPECT_EQ(out, "");
        }
        if (c.err) {
            EXPECT_NE(err.find(c.err), std::string::npos) << err;
        }
    }
    EXPECT_FALSE(wxFileExists(f.work + "/settings.txt"));
}

TEST(Program, SecondStartStepsAsideQuietly)
{
    Folders f;
    const wxString title(L"コントロールパレット");
    const int before = CountWindowsTitled(title);
    const pid_t first = StartProgram(f);
    ASSERT_TRUE(wxtest::WaitFor([&] { return CountWindowsTitled(title) == before + 1; }, 20000));
    // The first instance's own first save, at its start, writes the
    // settings of the empty folder (and is over once its journal is gone).
    ASSERT_TRUE(wxtest::WaitFor(
        [&] {
            return wxFileExists(f.work + "/settings.txt") &&
                   !wxFileExists(f.work + "/" + NoteStore::kJournalName);
        },
        20000));

    const std::string files = Snapshot(f.work);
    // Even with the switch, the second start opens no log window.
    const int logWindows = CountWindowsTitled("Log window");
    EXPECT_EQ(RunProgram(f, "-logwindow"), 0);
    EXPECT_EQ(CountWindowsTitled(title), before + 1);
    EXPECT_EQ(CountWindowsTitled("Log window"), logWindows);
    EXPECT_EQ(Snapshot(f.work), files);
    Stop(first);

    // A lock left by a process that died is no lock.
    EXPECT_TRUE(wxtest::WaitFor([&] { return CountWindowsTitled(title) == before; }));
    const pid_t again = StartProgram(f);
    EXPECT_TRUE(wxtest::WaitFor([&] { return CountWindowsTitled(title) == before + 1; }, 20000));
    Stop(again);
}

TEST(Program, LogWindowSwitchOpensTheLogWindow)
{
    Folders f;
    const int before = CountWindowsTitled("Log window");
    const pid_t pid = StartProgram(f, "-logwindow");
    EXPECT_TRUE(
        wxtest::WaitFor([&] { return CountWindowsTitled("Log window") == before + 1; }, 20000));
    Stop(pid);
}

TEST(InstanceLockTest, HeldPerNameUntilReleased)
{
    wxtest::TempWorkDir dir;
    {
        InstanceLock first;
        ASSERT_TRUE(first.Acquire("mokurenp - kim", dir.Path()));
        InstanceLock second;
        EXPECT_FALSE(second.Acquire("mokurenp - kim", dir.Path()));
        EXPECT_TRUE(second.IsAnotherRunning());
        // Another user, or a copy of the program under another file name.
        InstanceLock otherUser, otherFile;
        EXPECT_TRUE(otherUser.Acquire("mokurenp - lee", dir.Path()));
        EXPECT_TRUE(otherFile.Acquire("notes - kim", dir.Path()));
    }
    InstanceLock afterwards;
    EXPECT_TRUE(afterwards.Acquire("mokurenp - kim", dir.Path()));
}

TEST(StartupLog, DateLineCountsMonthsFromZero)
{
    EXPECT_EQ(FormatDateLine(wxDateTime(14, wxDateTime::Mar, 2004, 15, 30)), "y:2004/m:2/d:14");
    EXPECT_EQ(FormatDateLine(wxDateTime(1, wxDateTime::Jan, 2027)), "y:2027/m:0/d:1");
    EXPECT_EQ(FormatDateLine(wxDateTime(31, wxDateTime::Dec, 2026, 23, 59)), "y:2026/m:11/d:31");
}

TEST(StartupLog, LogWindowShowsTheStartupLinesFirst)
{
    wxLog* window = OpenLogWindow();
    auto* logWindow = dynamic_cast<wxLogWindow*>(window);
    ASSERT_NE(logWindow, nullptr);
    wxFrame* frame = logWindow->GetFrame();
    EXPECT_EQ(frame->GetTitle(), "Log window");
    EXPECT_TRUE(frame->IsShown());

    LogStartupLines("notes - kim", wxDateTime(14, wxDateTime::Mar, 2004, 9, 0));
    wxLog::FlushActive();
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if ((text = dynamic_cast<wxTextCtrl*>(child)))
            break;
    ASSERT_NE(text, nullptr);
    const wxString shown = text->GetValue();
    const size_t started = shown.find("app started.");
    const size_t name = shown.find("notes - kim");
    const size_t date = shown.find("y:2004/m:2/d:14");
    ASSERT_NE(started, wxString::npos);
    ASSERT_NE(name, wxString::npos);
    ASSERT_NE(date, wxString::npos);
    EXPECT_LT(started, name);
    EXPECT_LT(name, date);

    wxLog::SetActiveTarget(nullptr);
    delete window;
    wxtest::Pump();
}

// The start logs its lines before GTK has given the window its size; once it
// is on the screen the window shows them, from the first, not the blank
// space below them.
TEST(StartupLog, LogWindowOpensOnItsFirstLines)
{
    wxLog* window = OpenLogWindow();
    auto* logWindow = dynamic_cast<wxLogWindow*>(window);
    ASSERT_NE(logWindow, nullptr);
    LogStartupLines("notes - kim", wxDateTime(14, wxDateTime::Mar, 2004, 9, 0));
    wxLog::FlushActive();
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : logWindow->GetFrame()->GetChildren())
        if ((text = dynamic_cast<wxTextCtrl*>(child)))
            break;
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(wxtest::WaitFor([&] { return text->IsShownOnScreen() && text->GetSize().y > 50; }));
    wxtest::PumpFor(500);
    wxPoint first = text->PositionToCoords(0);
    EXPECT_GE(first.y, 0);
    EXPECT_LT(first.y, text->GetClientSize().y / 2) << "the first line is not in view";
    // What a look at the screen shows: text in the top half of the view.
    const wxRect top(text->GetScreenPosition(), wxSize(text->GetSize().x, text->GetSize().y / 2));
    const wxImage shot = wxtest::ScreenImage(top);
    int dark = 0;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            dark += shot.GetRed(x, y) < 100;
    EXPECT_GT(dark, 50) << "no text in the top half of the log window";

    wxLog::SetActiveTarget(nullptr);
    delete window;
    wxtest::Pump();
}

TEST(Program, EndsOnSigtermEvenWhileTheNoTrayBoxWaits)
{
    // No tray runs on the test display, so the program starts with its
    // "Could not set icon." box open; the end of the session closes it.
    Folders f;
    const wxString title(L"コントロールパレット");
    const int before = CountWindowsTitled(title);
    const pid_t pid = StartProgram(f);
    ASSERT_TRUE(wxtest::WaitFor([&] { return CountWindowsTitled(title) == before + 1; }, 20000));
    wxtest::PumpFor(300);
    kill(pid, SIGTERM);
    int status = -1;
    const bool ended =
        wxtest::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000);
    if (!ended)
        Stop(pid);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(wxtest::ReadBytes(f.work + "/settings.txt").find("TagCount=0"), std::string::npos);
}
