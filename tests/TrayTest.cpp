// The tray icon with a real tray on the X server: its menu, the palette it
// brings back, the exit that saves and closes, help, About, start at login.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/testing.h>
#include <wx/textfile.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "app/Autostart.h"
#include "app/MyTaskBarIcon.h"
#include "app/SessionEnd.h"
#include "app/StoreSaver.h"
#include "note/model/Translation.h"
#include "note/store/NoteStore.h"
#include "note/window/TagContextMenu.h"
#include "palette/MyFrame.h"
#include "tests/NoteFixture.h"
#include "tests/PaletteFixture.h"
#include "ui/Desktop.h"
#include "ui/Labels.h"
#include "ui/MessageBox.h"
#include "ui/ids.h"

using wxtest::MenuChooser;
using wxtest::Pump;
using wxtest::TrayHost;
using wxtest::WaitFor;

namespace {

// Where the X server shows the tray icon of this process: the window of
// this program inside trayer's panel.
wxPoint TrayIconCentre()
{
    // Reads the window tree as text: a panel line followed by a line with this program's quoted
    // name marks the icon, and the last two numbers on that line are its corner on the screen.
    // Without such a pair, wxDefaultPosition comes back.
    wxArrayString lines, errors;
    wxExecute("xwininfo -root -tree", lines, errors, wxEXEC_SYNC);
    const wxString name = "\"" + wxTheApp->GetAppName() + "\"";
    bool inPanel = false;
    for (const wxString& line : lines) {
        // xwininfo lists a window before its children, so the flag leaves out windows of this
        // program that are listed ahead of the panel.
        if (line.Contains("(\"panel\" \"trayer\")"))
            inPanel = true;
        else if (inPanel && line.Contains(name + ":")) {
            int w = 0, h = 0, x = 0, y = 0, ax = 0, ay = 0;
            const wxString geometry = line.AfterLast(')');
            // A tail of " 24x24+96+0  +1896+0" gives w=24, h=24, ax=1896, ay=0 and so the centre
            // (1908, 12). The middle pair is relative to the parent and goes unused.
            if (sscanf(geometry.utf8_str(), " %dx%d+%d+%d +%d+%d", &w, &h, &x, &y, &ax, &ay) == 6)
                return wxPoint(ax + w / 2, ay + h / 2);
        }
    }
    return wxDefaultPosition;
}

// The icon's place once trayer has stopped moving it.
wxPoint SettledTrayIcon()
{
    // Settled means two equal readings in a row, about 100 ms apart. When the wait times out, the
    // last reading is still returned, perhaps wxDefaultPosition, so callers check it before
    // clicking.
    wxPoint last = wxDefaultPosition, now;
    WaitFor([&] {
        wxtest::PumpFor(100);
        now = TrayIconCentre();
        // `last` starts as wxDefaultPosition, which doesn't count as a place, so the first reading
        // can't end the wait.
        const bool same = now != wxDefaultPosition && now == last;
        last = now;
        return same;
    });
    return now;
}

// A text file, line by line.
std::string Slurp(const wxString& path)
{
    // A file that can't be opened gives an empty string. Each line gets a "\n", also the last one,
    // so a search for "\nkey\n" works there too.
    wxTextFile f(path);
    std::string s;
    if (f.Open())
        for (size_t i = 0; i < f.GetLineCount(); ++i)
            s += f[i].utf8_string() + "\n";
    return s;
}

// The interface's language chosen again, at the end of a test that chose
// another, from the environment as it was then and the build's catalogues.
// Make it before the test's environment guards, so that it ends after them.
class LanguageChosenAgain
{
public:
    LanguageChosenAgain() : _folder(Translation::CatalogueFolder()) {}
    ~LanguageChosenAgain() { Choose(_folder); }
    LanguageChosenAgain(const LanguageChosenAgain&) = delete;
    LanguageChosenAgain& operator=(const LanguageChosenAgain&) = delete;
    // The build's catalogues.
    const std::string& Folder() const { return _folder; }
    // The language as the environment now asks, from the catalogues in
    // `folder`.
    static void Choose(const std::string& folder)
    {
        Translation::ChooseAgainForTesting();
        Translation::SetUp(folder);
    }

private:
    std::string _folder;
};

// A catalogue folder holding the build's English catalogue under the name
// `language` ("en", "en_US").
bool MakeCatalogueFolder(const wxString& folder, const wxString& language,
                         const std::string& buildCatalogues)
{
    const wxString messages = folder + "/" + language + "/LC_MESSAGES";
    return wxFileName::Mkdir(messages, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) &&
           wxCopyFile(wxString::FromUTF8(buildCatalogues) + "/en/LC_MESSAGES/mokurenp.mo",
                      messages + "/mokurenp.mo");
}

// wxTaskBarIcon declares CreatePopupMenu protected; the using line makes it callable from the
// tests.
class OpenMenu : public MyTaskBarIcon
{
public:
    using MyTaskBarIcon::CreatePopupMenu;
};

using TrayTest = PaletteFixture;

TEST_F(TrayTest, MenuEntriesInOrder)
{
    OpenMenu icon;
    std::unique_ptr<wxMenu> menu(icon.CreatePopupMenu());
    struct Entry
    {
        int id;
        wxString label; // empty for a separator
    };
    const Entry expected[] = {{CMD_RESTORE, Labels::TrayRestore()},
                              {CMD_EXIT, Labels::TrayExit()},
                              {wxID_SEPARATOR, wxString()},
                              {CMD_HELP, Labels::TrayHelp()},
                              {CMD_ABOUT, Labels::TrayAbout()},
                              {wxID_SEPARATOR, wxString()},
                              {CMD_AUTOSTART, Labels::TrayAutostart()}};
    ASSERT_EQ(menu->GetMenuItemCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        if (expected[i].label.empty()) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_EQ(item->GetId(), expected[i].id);
        EXPECT_EQ(item->GetItemLabel(), expected[i].label);
    }
}

TEST_F(TrayTest, AboutTellsNameVersionAndCopyright)
{
    const wxString text = MyTaskBarIcon::AboutText();
    const wxString version =
        wxString::Format(L"バージョン: %d.%d (build %d)", MOKURENP_VERSION_MAJOR,
                         MOKURENP_VERSION_MINOR, MOKURENP_BUILD);
    EXPECT_EQ(text.BeforeFirst('\n'), wxString(L"もくれんぷ"));
    EXPECT_EQ(text.AfterFirst('\n').BeforeFirst('\n'), version);
    EXPECT_EQ(text.AfterLast('\n'), wxString(Labels::AboutCopyright()));
}

TEST_F(TrayTest, HelpPageIsInTheWorkingFolder)
{
    wxtest::TempWorkDir top;
    // The space and the Japanese characters have to survive the way into a file URL and back,
    // which a plain ASCII path wouldn't show.
    const wxString work = top.Path() + L"/作業 フォルダ";
    ASSERT_TRUE(wxMkdir(work));
    wxSetWorkingDirectory(work);
    const wxFileName page = wxFileName::URLToFileName(MyTaskBarIcon::HelpPageUrl());
    EXPECT_TRUE(MyTaskBarIcon::HelpPageUrl().StartsWith("file://"));
    EXPECT_EQ(page.GetFullPath(), work + "/doc/help.htm");
}

// The help page is the one of the interface's language where the folder has
// it (the language as it stands, then the language alone), else the
// program's own Japanese page.
TEST_F(TrayTest, HelpPageFollowsTheLanguage)
{
    if (Translation::UserLanguageVariableWasSet() && !Translation::UserLanguageVariable().empty())
        GTEST_SKIP() << "LANGUAGE=" << Translation::UserLanguageVariable()
                     << " is set, and it comes before the locale that this test chooses";
    struct Case
    {
        const char* what;
        const char* locale;    // LC_ALL
        const char* catalogue; // the name of the one catalogue there is
        std::vector<const char*> pages;
        const char* expected;
    };
    const Case cases[] = {
        {"Japanese", "ja_JP.UTF-8", "en", {"help.htm", "help.en.htm"}, "help.htm"},
        {"the C locale", "C.UTF-8", "en", {"help.htm", "help.en.htm"}, "help.htm"},
        {"English", "en_GB.UTF-8", "en", {"help.htm", "help.en.htm"}, "help.en.htm"},
        {"English without its page", "en_GB.UTF-8", "en", {"help.htm"}, "help.htm"},
        {"a language without a catalogue",
         "de_DE.UTF-8",
         "en",
         {"help.htm", "help.en.htm"},
         "help.htm"},
        {"a territory's own page",
         "en_US.UTF-8",
         "en_US",
         {"help.htm", "help.en.htm", "help.en_US.htm"},
         "help.en_US.htm"},
        {"a territory's language's page",
         "en_US.UTF-8",
         "en_US",
         {"help.htm", "help.en.htm"},
         "help.en.htm"},
        {"no page, English", "en_US.UTF-8", "en_US", {}, "help.en.htm"},
        {"no page, Japanese", "ja_JP.UTF-8", "en", {}, "help.htm"},
    };
    const LanguageChosenAgain again;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxtest::TempWorkDir work;
        const wxString catalogues = work.Path() + "/locale";
        ASSERT_TRUE(MakeCatalogueFolder(catalogues, c.catalogue, again.Folder()));
        ASSERT_TRUE(wxMkdir(work.Path() + "/doc"));
        for (const char* page : c.pages)
            ASSERT_TRUE(wxFile().Create(work.Path() + "/doc/" + page));
        const wxtest::ScopedEnv locale("LC_ALL", c.locale);
        LanguageChosenAgain::Choose(std::string(catalogues.utf8_str()));
        const wxFileName page = wxFileName::URLToFileName(MyTaskBarIcon::HelpPageUrl());
        EXPECT_EQ(page.GetFullPath().utf8_string(),
                  (work.Path() + "/doc/" + c.expected).utf8_string());
    }
}

// Started outside its notes folder, the program finds no help page: the
// palette says so instead of nothing happening.
TEST_F(TrayTest, HelpThatCannotBeFoundIsSaidSo)
{
    wxtest::TempWorkDir dir;
    MyTaskBarIcon icon;
    palette->Show(false);
    wxCommandEvent help(wxEVT_MENU, CMD_HELP);
    icon.ProcessEvent(help);
    ASSERT_TRUE(WaitFor([&] { return palette->HasNotice(); }));
    EXPECT_TRUE(palette->IsShown());
    EXPECT_EQ(palette->GetNotice(),
              wxString::Format(Labels::HelpMissing(), dir.Path() + "/doc/help.htm"));
}

// In English the notice says so in English, and names the English page.
TEST_F(TrayTest, HelpThatCannotBeFoundInEnglishIsSaidSoInEnglish)
{
    if (Translation::UserLanguageVariableWasSet() && !Translation::UserLanguageVariable().empty())
        GTEST_SKIP() << "LANGUAGE=" << Translation::UserLanguageVariable()
                     << " is set, and it comes before the locale that this test chooses";
    const wxString japanese = Labels::HelpMissing();
    const LanguageChosenAgain again;
    wxtest::TempWorkDir dir;
    const wxtest::ScopedEnv locale("LC_ALL", "en_US.UTF-8");
    LanguageChosenAgain::Choose(again.Folder());
    ASSERT_EQ(Translation::Language(), "en");
    MyTaskBarIcon icon;
    palette->Show(false);
    wxCommandEvent help(wxEVT_MENU, CMD_HELP);
    icon.ProcessEvent(help);
    ASSERT_TRUE(WaitFor([&] { return palette->HasNotice(); }));
    EXPECT_NE(Labels::HelpMissing(), japanese);
    EXPECT_EQ(
        palette->GetNotice().utf8_string(),
        wxString::Format(Labels::HelpMissing(), dir.Path() + "/doc/help.en.htm").utf8_string());
}

TEST_F(TrayTest, LeftClickShowsTheHiddenPaletteAndExitSavesAndCloses)
{
    // Locals go in reverse order: the icon first, then the working folder, and the tray last.
    TrayHost tray;
    ASSERT_TRUE(tray.IsUp());
    wxtest::TempWorkDir dir;
    // The store works in the temporary folder, which is why settings.txt is looked for there after
    // the exit.
    StoreSaver::Start(palette, std::make_unique<NoteStore>(std::string(dir.Path().fn_str())));
    palette->SetEndSession([] { SessionEnd::Begin(SessionEnd::How::Exit); });
    MyTaskBarIcon icon;
    ASSERT_TRUE(icon.Install());
    ASSERT_FALSE(palette->IsShown());
    const wxPoint at = SettledTrayIcon();
    ASSERT_NE(at, wxDefaultPosition);

    Click(at);
    EXPECT_TRUE(WaitFor([&] { return palette->IsShown(); }));

    // Hidden again before the exit, so the saved settings must say CtrlPanelShow=0 although the
    // click had shown the palette.
    palette->Show(false);
    // Made before the click, since it has to be listening when the menu opens. The first press of
    // Down selects the first entry, so two presses reach the exit.
    MenuChooser chooser(2);
    Click(at, wxMOUSE_BTN_RIGHT);
    // WaitFor pumps idle work, where the toolkit destroys closed windows, so `palette` can become
    // null during the wait.
    EXPECT_TRUE(WaitFor([&] { return !palette; }));
    EXPECT_TRUE(chooser.Opened());
    wxTextFile settings(dir.Path() + "/settings.txt");
    ASSERT_TRUE(settings.Open());
    EXPECT_NE(settings.GetFirstLine().Find("CtrlPanelX="), wxNOT_FOUND);
    bool hiddenSaved = false;
    // The line may stand anywhere in the file but has to match in full.
    for (size_t i = 0; i < settings.GetLineCount(); ++i)
        hiddenSaved |= settings[i] == "CtrlPanelShow=0";
    EXPECT_TRUE(hiddenSaved);
}

// The check item writes the autostart entry in the user's configuration
// folder, and takes it away again; its mark shows whether it is there.
TEST_F(TrayTest, StartAtLoginItemWritesAndRemovesTheAutostartEntry)
{
    TrayHost tray;
    ASSERT_TRUE(tray.IsUp());
    wxtest::TempWorkDir dir;
    const wxString config = dir.Path() + "/config folder";
    const wxtest::ScopedEnv configHome("XDG_CONFIG_HOME", config);
    const wxtest::ScopedEnv launcher("MOKURENP_LAUNCHER", "/opt/mokurenp/bin/mokurenp");
    const wxString entry = config + "/autostart/mokurenp.desktop";

    OpenMenu icon;
    ASSERT_TRUE(icon.Install());
    const wxPoint at = SettledTrayIcon();
    ASSERT_NE(at, wxDefaultPosition);
    for (const bool on : {true, false}) {
        std::unique_ptr<wxMenu> menu(icon.CreatePopupMenu());
        EXPECT_EQ(menu->IsChecked(CMD_AUTOSTART), !on);
        // Show the palette, exit, help, about, start at login.
        MenuChooser chooser(5);
        Click(at, wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(WaitFor([&] { return wxFileExists(entry) == on; }));
        if (on) {
            EXPECT_NE(Slurp(entry).find("\nExec=/opt/mokurenp/bin/mokurenp\n"), std::string::npos)
                << Slurp(entry);
        }
    }
    // The entry as the desktop reads it: the launcher, quoted where the
    // rules want it; without a launcher, the program in its folder.
    const std::pair<const char*, const char*> execs[] = {
        {"/opt/もくれんぷ/bin/mokurenp", "Exec=/opt/もくれんぷ/bin/mokurenp\n"},
        {"/a b/c$d\\e%", "Exec=\"/a b/c\\\\$d\\\\\\\\e%%\"\n"},
    };
    for (const auto& [command, line] : execs) {
        const std::string text = Autostart::EntryText(command, "");
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find("Path="), std::string::npos);
    }
    EXPECT_NE(Autostart::EntryText("/x/mokurenp", "/notes").find("Path=/notes\n"),
              std::string::npos);
}

// The start-at-login entry is named in the program's own Japanese, and in the
// interface's language besides when that is another, as the installed desktop
// entry is.
TEST_F(TrayTest, TheStartAtLoginEntryIsNamedInTheInterfacesLanguage)
{
    if (Translation::UserLanguageVariableWasSet() && !Translation::UserLanguageVariable().empty())
        GTEST_SKIP() << "LANGUAGE=" << Translation::UserLanguageVariable()
                     << " is set, and it comes before the locale that this test chooses";
    const LanguageChosenAgain again;
    for (const char* locale : {"C.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        const wxtest::ScopedEnv chosen("LC_ALL", locale);
        LanguageChosenAgain::Choose(again.Folder());
        const bool english = Translation::Language() == "en";
        EXPECT_EQ(english, std::string(locale) == "en_US.UTF-8");
        const std::string text = Autostart::EntryText("/x/mokurenp", "");
        EXPECT_NE(text.find("\nName=もくれんぷ\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nComment=デスクトップに貼るぴと\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("\nName[en]=Mokurenp\n") != std::string::npos, english) << text;
        EXPECT_EQ(text.find("\nComment[en]=Sticky notes on the desktop\n") != std::string::npos,
                  english)
            << text;
        EXPECT_EQ(text.find("[ja]"), std::string::npos) << text;
    }
}

// The log is dropped without the log window: a start at login that cannot be
// set is told in the palette, and the notice goes once it can.
TEST_F(TrayTest, StartAtLoginThatCannotBeSetIsSaidSo)
{
    TrayHost tray;
    ASSERT_TRUE(tray.IsUp());
    wxtest::TempWorkDir dir;
    const wxString config = dir.Path() + "/config";
    const wxtest::ScopedEnv configHome("XDG_CONFIG_HOME", config);
    // A file where the autostart folder would be.
    ASSERT_TRUE(wxMkdir(config));
    wxtest::WriteBytes(config + "/autostart", "not a folder");
    palette->Show(false);

    OpenMenu icon;
    ASSERT_TRUE(icon.Install());
    const wxPoint at = SettledTrayIcon();
    ASSERT_NE(at, wxDefaultPosition);
    {
        MenuChooser chooser(5);
        Click(at, wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(WaitFor([&] { return palette->HasNotice(); }));
    }
    EXPECT_TRUE(palette->IsShown());
    EXPECT_TRUE(palette->GetNotice().StartsWith(
        Labels::AutostartFailed(config + "/autostart/mokurenp.desktop", "")))
        << palette->GetNotice();

    ASSERT_TRUE(wxRemoveFile(config + "/autostart"));
    {
        MenuChooser chooser(5);
        Click(at, wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(WaitFor([&] { return Autostart::IsOn(); }));
    }
    EXPECT_TRUE(WaitFor([&] { return !palette->HasNotice(); }));
    std::string error;
    EXPECT_TRUE(Autostart::TurnOff(&error)) << error;
}

// The program's boxes as they come onto the screen: with the information icon
// that the delete question and the About box ask for, and wide enough for
// the window manager to show the whole caption beside its buttons.
TEST_F(TrayTest, BoxesShowTheirIconAndTheirWholeCaption)
{
    struct Case
    {
        const char* what;
        wxString caption;
        bool icon;
        std::function<void()> open;
    };
    MyTaskBarIcon tray;
    const Case cases[] = {
        {"About", Labels::AboutCaption(), true,
         [&] {
             wxCommandEvent about(wxEVT_MENU, CMD_ABOUT);
             tray.ProcessEvent(about);
         }},
        {"delete question", Labels::DeleteCaption(), true, [] { AskToDelete(); }},
        {"no tray icon", Labels::ProductName(), false, [] { MyTaskBarIcon::SayNoTrayIcon(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        int looks = 0;
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // A box that is not the toolkit's own is not seen here: GTK's
            // ends after a while, as if its close box had been pressed.
            if (++looks > 50) {
                look.Stop();
                Desktop::EndNativeBoxes();
                return;
            }
            for (wxWindow* win : wxTopLevelWindows) {
                auto* box = dynamic_cast<wxDialog*>(win);
                if (!box || !box->IsModal() || !Desktop::IsViewable(box))
                    continue;
                look.Stop();
                seen = true;
                EXPECT_EQ(box->GetTitle(), c.caption);
                const wxStaticBitmap* icon = nullptr;
                for (wxWindow* part : box->GetChildren())
                    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(part))
                        icon = bitmap;
                EXPECT_EQ(icon && icon->GetBitmap().IsOk() && icon->IsShown(), c.icon);
                // The room that the palette too gives its title beside the
                // frame's icon and buttons.
                EXPECT_GE(box->GetSize().x, MessageBox::TitleBarWidth(box, c.caption))
                    << box->GetSize().x;
                box->EndModal(wxID_CANCEL);
                return;
            }
        });
        look.Start(100);
        c.open();
        EXPECT_TRUE(seen);
    }
}

TEST_F(TrayTest, MenuAboutShowsTheAboutBox)
{
    TrayHost tray;
    ASSERT_TRUE(tray.IsUp());
    MyTaskBarIcon icon;
    ASSERT_TRUE(icon.Install());
    const wxPoint at = SettledTrayIcon();
    ASSERT_NE(at, wxDefaultPosition);
    MenuChooser chooser(4);
    wxTEST_DIALOG(
        {
            Click(at, wxMOUSE_BTN_RIGHT);
            WaitFor([&] { return chooser.Opened(); });
            wxtest::PumpFor(600);
        },
        wxtest::ExpectMessageBox(wxID_OK, Labels::AboutCaption(), MyTaskBarIcon::AboutText()));
}

} // namespace
