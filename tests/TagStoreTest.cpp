// The note store with real notes on the X server, in a temporary folder.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "app/StoreSaver.h"
#include "note/store/NoteStore.h"
#include "note/store/SettingsFile.h"
#include "note/store/SettingsFormat.h"
#include "note/store/StoreFile.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"
#include "note/window/TagHolder.h"
#include "note/window/TagTextCtrl.h"
#include "tests/NoteFixture.h"

using wxtest::Pump;
using wxtest::ReadBytes;
using wxtest::WaitFor;
using wxtest::WriteBytes;

namespace {

// The one writer of the working folder, for the whole of a test, as the
// program has it for the whole of a run.
std::unique_ptr<NoteStore> theStore;

NoteStore& Store()
{
    if (!theStore)
        theStore = std::make_unique<NoteStore>(std::string(wxGetCwd().fn_str()));
    return *theStore;
}

void Save()
{
    std::string error;
    ASSERT_TRUE(NoteBoard::SaveTags(Store(), &error)) << error;
}

void Load()
{
    Store().Recover();
    ASSERT_TRUE(NoteBoard::LoadTags(Store().Load()));
    Pump();
}

// The note's take-in area, if it has made its window.
TagClipPanel* AreaOf(Tag* tag)
{
    for (wxWindow* child : tag->GetChildren())
        if (auto* area = dynamic_cast<TagClipPanel*>(child))
            return area;
    return nullptr;
}

int IndexOfParent(Tag* tag)
{
    return wxtest::IndexOf(tag->GetParent());
}

// "日本語のメモ" in Shift_JIS.
const std::string kShiftJisNote = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x83\x82";
const char* const kJapaneseNote = u8"日本語のメモ";

class StoreTest : public NoteTest
{
protected:
    void TearDown() override
    {
        NoteTest::TearDown();
        theStore.reset();
    }
    wxtest::TempWorkDir folder;
};

} // namespace

TEST_F(StoreTest, NotesComeBackExactly)
{
    // Children before their holders, three deep: 0 in 1 in 2.
    Tag* deep = ShownNote(wxPoint(260, 330));
    Tag* mid = ShownNote(wxPoint(220, 300));
    Tag* top = ShownNote(wxPoint(200, 100));
    Tag* hidden = ShownNote(wxPoint(900, 100));
    Tag* other = ShownNote(wxPoint(900, 600));

    top->SetNoteSize(wxSize(520, 560));
    top->SetOpen(true);
    mid->SetNoteSize(wxSize(300, 250));
    mid->SetOpen(true);
    deep->SetNoteSize(wxSize(180, 120));
    const wxString text = wxString::FromUTF8(kJapaneseNote) + "\n二行目 line two\n\n末尾";
    deep->SetText(text);
    Pump();
    ASSERT_TRUE(top->Takein(mid));
    ASSERT_TRUE(WaitFor([&] { return mid->IsShown(); }));
    mid->MoveTo(Tag::WindowToScreen(top->GetClipPanel(), wxPoint(20, 15)));
    Pump();
    deep->MoveTo(Tag::WindowToScreen(mid->GetClipPanel(), wxPoint(30, 10)));
    ASSERT_TRUE(mid->Takein(deep));
    mid->SetOpen(false);

    hidden->StayOnTop(true);
    hidden->SetNoteSize(wxSize(250, 200));
    hidden->Show(false);

    other->SetOpen(true);
    // The sash dragged to leave the upper pane 200 px high.
    const wxPoint sash = CentreOf(other, Tag::Part::Sash);
    const int upper = other->GetPartRect(Tag::Part::Sash).y - NoteLayout::kBorder;
    Drag(sash, sash + wxPoint(0, 200 - upper));
    other->SetText("plain");
    Pump();

    Save();
    const std::string settings = ReadBytes("settings.txt");
    std::vector<wxRect> rects;
    for (Tag* tag : NoteBoard::Notes())
        rects.push_back(tag->GetNoteScreenRect());
    const int otherClip = other->GetClipHeight();
    EXPECT_EQ(otherClip, other->GetSize().y - 2 * NoteLayout::kBorder - 200);
    ASSERT_TRUE(wxtest::CloseAllNotes());

    Load();
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 5u);
    // GTK lays the nested notes out a little later.
    WaitFor(
        [&] {
            for (size_t i = 0; i < rects.size(); ++i)
                if (wxtest::NoteAt(i)->GetNoteScreenRect() != rects[i])
                    return false;
            return true;
        },
        3000);
    for (size_t i = 0; i < rects.size(); ++i)
        EXPECT_EQ(wxtest::NoteAt(i)->GetNoteScreenRect(), rects[i]) << i;
    EXPECT_EQ(IndexOfParent(wxtest::NoteAt(0)), 1);
    EXPECT_EQ(IndexOfParent(wxtest::NoteAt(1)), 2);
    EXPECT_EQ(IndexOfParent(wxtest::NoteAt(2)), -1);
    EXPECT_FALSE(wxtest::NoteAt(1)->IsOpen());
    EXPECT_TRUE(wxtest::NoteAt(2)->IsOpen());
    EXPECT_FALSE(wxtest::NoteAt(3)->IsShown());
    EXPECT_TRUE(wxtest::NoteAt(3)->IsStayOnTop());
    EXPECT_TRUE(wxtest::NoteAt(4)->IsOpen());
    EXPECT_EQ(wxtest::NoteAt(4)->GetClipHeight(), otherClip);
    EXPECT_EQ(wxtest::NoteAt(0)->GetText(), text);

    // A second save gives the same files, byte for byte.
    const std::string text0 = ReadBytes("Tag0.txt");
    Save();
    EXPECT_EQ(ReadBytes("settings.txt"), settings);
    EXPECT_EQ(ReadBytes("Tag0.txt"), text0);
    wxString crlf = text;
    crlf.Replace("\n", "\r\n");
    EXPECT_EQ(text0, std::string(crlf.utf8_str()));
}

TEST_F(StoreTest, StoreFromWindowsLoadsAndIsRewrittenInUtf8)
{
    WriteBytes("settings.txt", "CtrlPanelX=10\r\nCtrlPanelY=20\r\nTagCount=2\r\n"
                               "Tag0.x=300\r\nTag0.y=200\r\nTag0.w=320\r\nTag0.h=240\r\n"
                               "Tag0.open=0\r\nTag1.x=700\r\nTag1.y=200\r\n"
                               "Tag2.x=5\r\nTag2.y=6\r\n");
    WriteBytes("Tag0.txt", kShiftJisNote + "\r\nsecond line\r\n");
    WriteBytes("Tag1.txt", "plain\r\n");
    const std::string stale = kShiftJisNote + " left over";
    WriteBytes("Tag2.txt", stale);

    Load();
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 2u);
    EXPECT_EQ(wxtest::NoteAt(0)->GetText(), wxString::FromUTF8(kJapaneseNote) + "\nsecond line\n");
    EXPECT_EQ(wxtest::NoteAt(0)->GetNoteScreenRect(), wxRect(300, 200, 320, 240));
    EXPECT_FALSE(wxtest::NoteAt(0)->IsOpen());

    Save();
    EXPECT_EQ(ReadBytes("Tag0.txt"), std::string(kJapaneseNote) + "\r\nsecond line\r\n");
    EXPECT_EQ(ReadBytes("Tag1.txt"), "plain\r\n");
    EXPECT_EQ(ReadBytes("Tag2.txt"), stale);
    const std::string settings = ReadBytes("settings.txt");
    EXPECT_EQ(settings.rfind("CtrlPanelX=10\r\nCtrlPanelY=20\r\nTagCount=2\r\nTag0.x=300\r\n", 0),
              0u)
        << settings;
    EXPECT_NE(settings.find("Tag2.x=5\r\nTag2.y=6\r\n"), std::string::npos) << settings;

    // Its notes had no identities: the first save gives each one of its own,
    // and the next start takes them back.
    const std::vector<std::string> given = {wxtest::NoteAt(0)->GetUid(),
                                            wxtest::NoteAt(1)->GetUid()};
    EXPECT_NE(given[0], given[1]);
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_NE(settings.find("Tag" + std::to_string(i) + ".uid=" + given[i] + "\r\n"),
                  std::string::npos)
            << settings;
    ASSERT_TRUE(wxtest::CloseAllNotes());
    theStore.reset();
    Load();
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 2u);
    EXPECT_EQ(wxtest::NoteAt(0)->GetUid(), given[0]);
    EXPECT_EQ(wxtest::NoteAt(1)->GetUid(), given[1]);
}

// A note stored as hidden costs no window of its own until it is first
// shown: no holder, no strip, no text control. Everything that reads it (the
// store, its first line) works all the same, and when it is shown it comes
// up as it was kept, with the notes it holds in place.
TEST_F(StoreTest, HiddenNotesGetTheirWindowsWhenFirstShown)
{
    const std::string settings = "TagCount=3\r\n"
                                 "Tag0.x=300\r\nTag0.y=200\r\nTag0.w=420\r\nTag0.h=400\r\n"
                                 "Tag0.clipPanelHeight=250\r\nTag0.show=0\r\nTag0.open=1\r\n"
                                 "Tag0.parent=-1\r\nTag0.stayOnTop=1\r\n"
                                 "Tag0.uid=0123456789abcdef0123456789abcd00\r\n"
                                 "Tag1.x=340\r\nTag1.y=420\r\nTag1.w=200\r\nTag1.h=120\r\n"
                                 "Tag1.clipPanelHeight=50\r\nTag1.show=1\r\nTag1.open=0\r\n"
                                 "Tag1.parent=0\r\nTag1.stayOnTop=0\r\n"
                                 "Tag1.uid=0123456789abcdef0123456789abcd01\r\n"
                                 "Tag2.x=900\r\nTag2.y=300\r\nTag2.w=250\r\nTag2.h=150\r\n"
                                 "Tag2.clipPanelHeight=60\r\nTag2.show=0\r\nTag2.open=1\r\n"
                                 "Tag2.parent=-1\r\nTag2.stayOnTop=0\r\n"
                                 "Tag2.uid=0123456789abcdef0123456789abcd02\r\n";
    WriteBytes("settings.txt", settings);
    WriteBytes("Tag0.txt", "holder\r\nof one\r\n");
    WriteBytes("Tag1.txt", "held\r\n");
    WriteBytes("Tag2.txt", std::string(kJapaneseNote) + "\r\nhidden alone\r\n");

    Load();
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 3u);
    Tag* alone = wxtest::NoteAt(2);
    const auto hasHolder = [](Tag* tag) {
        return dynamic_cast<TagHolder*>(wxGetTopLevelParent(tag)) != nullptr;
    };
    EXPECT_FALSE(hasHolder(alone));
    EXPECT_FALSE(alone->HasWindow());
    EXPECT_EQ(AreaOf(alone), nullptr);
    EXPECT_FALSE(alone->IsShown());
    EXPECT_EQ(alone->GetFirstLine(), wxString::FromUTF8(kJapaneseNote));
    EXPECT_TRUE(alone->IsOpen());
    EXPECT_EQ(alone->GetClipHeight(), 60);
    EXPECT_EQ(alone->GetNoteScreenRect(), wxRect(900, 300, 250, 150));
    // The holder of a note has its windows, but not one of its own on the
    // desktop while hidden.
    Tag* holder = wxtest::NoteAt(0);
    Tag* held = wxtest::NoteAt(1);
    EXPECT_FALSE(hasHolder(holder));
    EXPECT_EQ(held->GetParent(), holder);
    EXPECT_EQ(held->GetNoteScreenRect(), wxRect(340, 420, 200, 120));

    // Saved untouched, the store is the same, byte for byte.
    Save();
    EXPECT_EQ(ReadBytes("settings.txt"), settings);
    EXPECT_EQ(ReadBytes("Tag2.txt"), std::string(kJapaneseNote) + "\r\nhidden alone\r\n");
    EXPECT_EQ(AreaOf(alone), nullptr);

    // Opened before it shows (as the tree opens the holders of a note it
    // brings forward), a note saved open keeps its height: the area is in it.
    holder->SetOpen(true);
    EXPECT_EQ(holder->GetNoteScreenRect(), wxRect(300, 200, 420, 400));
    EXPECT_EQ(holder->GetClipHeight(), 250);

    EXPECT_FALSE(alone->HasWindow());
    for (Tag* tag : {holder, alone}) {
        tag->Show(true);
        EXPECT_TRUE(hasHolder(tag));
        ASSERT_NE(AreaOf(tag), nullptr);
    }
    Pump();
    EXPECT_TRUE(WaitFor([&] { return RealPosition(alone) == wxPoint(900, 300); }));
    EXPECT_EQ(alone->GetText(), wxString::FromUTF8(kJapaneseNote) + "\nhidden alone\n");
    EXPECT_TRUE(alone->IsOpen());
    EXPECT_EQ(alone->GetNoteScreenRect(), wxRect(900, 300, 250, 150));
    EXPECT_EQ(alone->GetClipHeight(), 60);
    EXPECT_TRUE(holder->IsStayOnTop());
    EXPECT_EQ(holder->GetNoteScreenRect(), wxRect(300, 200, 420, 400));
    EXPECT_TRUE(WaitFor([&] { return RealPosition(held) == wxPoint(340, 420); }));
    EXPECT_EQ(held->GetText(), "held\n");
    // Shown, they are saved as shown, and nothing else changes.
    std::string shown = settings;
    for (const char* key : {"Tag0.show=", "Tag2.show="})
        shown[shown.find(key) + std::strlen(key)] = '1';
    Save();
    EXPECT_EQ(ReadBytes("settings.txt"), shown);

    // Its window, made hidden and holding a take-in area, takes the
    // keyboard: the menu key opens its menu. (A note shown does not take
    // the keyboard itself: a click on its strip activates it.)
    auto* top = static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(alone));
    wxtest::Click(wxtest::CentreOf(alone, Tag::Part::Strip));
    WaitFor([&] { return top->IsActive(); }, 2000);
    alone->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == alone; }));
    {
        wxtest::MenuChooser chooser(1, alone);
        wxUIActionSimulator().Char(WXK_MENU);
        EXPECT_TRUE(WaitFor([&] { return chooser.Opened(); }));
        EXPECT_TRUE(WaitFor([&] { return alone->IsStayOnTop(); }));
    }
}

TEST_F(StoreTest, BadStoreGivesSafeNotes)
{
    const std::string undecodable = "ok \xff\xfe\x80 bytes";
    const std::string huge(NoteStore::kMaxTextBytes + 1024, 'a');
    WriteBytes("settings.txt", "TagCount=5\n"
                               // 0 and 1 name each other; 2 names itself
                               "Tag0.parent=1\nTag1.parent=0\nTag2.parent=2\n"
                               "Tag1.x=100\nTag1.y=100\nTag1.w=500\nTag1.h=500\n"
                               "Tag0.x=150\nTag0.y=450\n"
                               "Tag2.w=-50\nTag2.h=99999999999\n"
                               "Tag3.x=-20000\nTag3.y=50000\nTag4.parent=7\n");
    WriteBytes("Tag1.txt", undecodable);
    WriteBytes("Tag3.txt", huge);
    wxMkdir("Tag4.txt");

    Load();
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 5u);
    EXPECT_EQ(wxtest::NoteAt(0)->GetParent(), wxtest::NoteAt(1));
    EXPECT_TRUE(wxtest::NoteAt(1)->IsFree());
    EXPECT_TRUE(wxtest::NoteAt(2)->IsFree());
    EXPECT_TRUE(wxtest::NoteAt(4)->IsFree());
    EXPECT_EQ(wxtest::NoteAt(2)->GetSize(), wxSize(NoteGeometry::kMinWidth, 400));
    // Brought back to a display's lower left corner, just enough to be seen,
    // whatever the size of the screen the test runs on.
    const wxRect seen = wxtest::NoteAt(3)->GetNoteScreenRect();
    const int shown = wxDisplay::GetFromPoint(wxPoint(seen.GetRight(), seen.y));
    ASSERT_NE(shown, wxNOT_FOUND) << "the note is on no display";
    const wxRect display = wxDisplay(static_cast<unsigned>(shown)).GetGeometry();
    EXPECT_EQ(seen.GetRight(), display.x + NoteGeometry::kVisibleReach - 1);
    EXPECT_EQ(seen.y, display.GetBottom() + 1 - NoteGeometry::kVisibleReach);
    // The store keeps the place it had, for the machine whose screens show
    // it (the largest coordinate a window takes, as read), until the note
    // is moved here.
    Save();
    EXPECT_EQ(SettingsFormat::ReadNotes(SettingsFile::Parse(ReadBytes("settings.txt")))[3].x,
              -20000);
    wxtest::NoteAt(3)->MoveTo(seen.GetPosition() + wxPoint(10, -10));
    Save();
    const NoteRecord moved =
        SettingsFormat::ReadNotes(SettingsFile::Parse(ReadBytes("settings.txt")))[3];
    EXPECT_EQ(wxPoint(moved.x, moved.y), seen.GetPosition() + wxPoint(10, -10));
    EXPECT_TRUE(wxtest::NoteAt(1)->GetText().StartsWith("ok "));
    EXPECT_TRUE(wxtest::NoteAt(4)->GetText().empty());

    // The originals of the text that did not decode, of the text that was
    // cut short and of the folder that stood for a text stay beside them,
    // through any number of saves.
    Save();
    Save();
    EXPECT_EQ(ReadBytes("Tag1.txt.bak"), undecodable);
    EXPECT_EQ(ReadBytes("Tag3.txt.bak"), huge);
    EXPECT_TRUE(wxDirExists("Tag4.txt.bak"));
    EXPECT_EQ(ReadBytes("Tag1.txt"), std::string(wxtest::NoteAt(1)->GetText().utf8_str()));
}

// A note keeps its place in the store while it lives: each kind of change
// writes the files of what changed and no others, however the notes were
// moved, nested or raised in between.
TEST_F(StoreTest, EachChangeWritesOnlyTheFilesOfWhatChanged)
{
    std::vector<Tag*> notes;
    for (int i = 0; i < 5; ++i) {
        notes.push_back(ShownNote(wxPoint(60 + 300 * (i % 4), 80 + 420 * (i / 4))));
        notes.back()->SetText(wxString::Format("note %d", i));
    }
    Tag* holder = notes[0];
    holder->SetOpen(true);
    holder->SetNoteSize(wxSize(280, 380));
    Pump();
    Save();

    // What a save changed: every file whose identity is new, or that went.
    using Files = std::map<std::string, StoreFile::Identity>;
    const auto files = [] {
        Files all;
        for (const std::string& name : StoreFile::Names(std::string(wxGetCwd().fn_str())))
            if (name != "." && name != "..")
                all[name] = StoreFile::Identify(name);
        return all;
    };
    Files before = files();
    const auto written = [&] {
        Pump();
        Save();
        const Files now = files();
        std::set<std::string> changed;
        for (const auto& [name, identity] : now)
            if (!before.count(name) || before[name] != identity)
                changed.insert(name);
        for (const auto& [name, identity] : before)
            if (!now.count(name))
                changed.insert(name);
        before = now;
        return changed;
    };
    Tag* made = nullptr;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::set<std::string> files;
    };
    const Step steps[] = {
        {"typing in a note", [&] { notes[2]->SetText("typed"); }, {"Tag2.txt"}},
        {"a move", [&] { notes[1]->MoveTo(wxPoint(700, 700)); }, {"settings.txt"}},
        {"a fold", [&] { notes[3]->SetOpen(true); }, {"settings.txt"}},
        {"hiding", [&] { notes[4]->Show(false); }, {"settings.txt"}},
        {"a note dragged into another",
         [&] {
             const wxPoint grab = CentreOf(notes[1], Tag::Part::Strip);
             const wxPoint area = CentreOf(holder, Tag::Part::Area);
             const wxRect r = notes[1]->GetNoteScreenRect();
             Drag(grab, grab + area - (r.GetPosition() + r.GetSize() / 2));
             ASSERT_EQ(notes[1]->GetParent(), holder);
         },
         {"settings.txt"}},
        {"a note dragged on the desktop (its drop sorts the notes by depth)",
         [&] {
             const wxPoint grab = CentreOf(notes[3], Tag::Part::Strip);
             Drag(grab, grab + wxPoint(30, 20));
         },
         {"settings.txt"}},
        {"raising a note", [&] { notes[2]->Raise(); }, {}},
        {"a new note",
         [&] {
             made = ShownNote(wxPoint(1200, 700));
             made->SetText("made");
         },
         {"settings.txt", "Tag5.txt"}},
        // The last note takes the place of the one deleted.
        {"a deletion", [&] { notes[1]->Close(true); }, {"settings.txt", "Tag1.txt", "Tag5.txt"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(written(), step.files);
    }
    // Each note's text is where the store says it is.
    EXPECT_EQ(ReadBytes("Tag1.txt"), "made");
    EXPECT_EQ(ReadBytes("Tag2.txt"), "typed");
    EXPECT_FALSE(wxFileExists("Tag5.txt"));
}

TEST_F(StoreTest, ChangesReachTheDiskWithoutAnExit)
{
    StoreSaver::Start(nullptr, std::make_unique<NoteStore>(std::string(wxGetCwd().fn_str())));
    Tag* tag = ShownNote(wxPoint(300, 300));
    tag->SetText(wxString::FromUTF8(kJapaneseNote));
    const std::string expected = kJapaneseNote;
    EXPECT_TRUE(WaitFor([&] { return ReadBytes("Tag0.txt") == expected; }, 5000));
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadBytes("settings.txt").find("TagCount=1\r\nTag0.x=300\r\nTag0.y=300\r\n") !=
                   std::string::npos;
        },
        5000));

    tag->MoveTo(wxPoint(420, 310));
    EXPECT_TRUE(WaitFor(
        [&] {
            return ReadBytes("settings.txt").find("Tag0.x=420\r\nTag0.y=310\r\n") !=
                   std::string::npos;
        },
        5000));
    StoreSaver::Stop();
}

// Generated stores, with some notes' texts in Shift_JIS and some entries
// damaged: loading never loses a note, and every note keeps its text.
TEST_F(StoreTest, GeneratedStoresLoadEveryNote)
{
    std::mt19937 random(7);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const char* const values[] = {"0", "1", "-1", "30", "250", "-9999", "99999", "x", "", "3"};
    const char* const suffixes[] = {".x",    ".y",    ".w",      ".h",        ".clipPanelHeight",
                                    ".show", ".open", ".parent", ".stayOnTop"};
    wxLogNull quiet;
    for (int round = 0; round < 4; ++round) {
        const int count = between(1, 6);
        std::string settings = "TagCount=" + std::to_string(count) + "\n";
        std::vector<wxString> texts;
        for (int i = 0; i < count; ++i) {
            for (const char* suffix : suffixes)
                if (between(0, 2))
                    settings +=
                        "Tag" + std::to_string(i) + suffix + "=" + values[between(0, 9)] + "\n";
            const bool shiftJis = between(0, 1);
            texts.push_back(wxString::Format("%d ", i) + wxString::FromUTF8(kJapaneseNote));
            WriteBytes(SettingsFormat::TextFileName(i),
                       std::to_string(i) + " " + (shiftJis ? kShiftJisNote : kJapaneseNote));
        }
        WriteBytes("settings.txt", settings);
        Load();
        ASSERT_EQ(NoteBoard::Notes().GetCount(), static_cast<size_t>(count)) << settings;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(wxtest::NoteAt(static_cast<size_t>(i))->GetText(),
                      texts[static_cast<size_t>(i)])
                << settings;
        ASSERT_TRUE(wxtest::CloseAllNotes());
    }
}
