// The notes folder shared with other machines: the test plays the sync tool,
// writing files beside the store's and renaming them into place, while the
// program runs with its saver and its watch on the folder.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/FolderWatch.h"
#include "app/StoreSaver.h"
#include "note/store/NoteStore.h"
#include "note/store/SettingsFile.h"
#include "note/store/SettingsFormat.h"
#include "note/store/StoreFile.h"
#include "note/store/Trash.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"
#include "tests/NoteFixture.h"
#include "ui/Labels.h"
#include "ui/ids.h"

using wxtest::Pump;
using wxtest::ReadBytes;
using wxtest::WaitFor;

namespace {

class FolderSync : public NoteTest
{
protected:
    void SetUp() override
    {
        NoteTest::SetUp();
        // An empty store's trash: none of an earlier test's deletions.
        ASSERT_TRUE(NoteBoard::LoadTags(LoadedStore()));
        for (int i = 0; i < 3; ++i) {
            Tag* tag = ShownNote(wxPoint(100 + 350 * i, 100));
            tag->SetText(wxString::Format("note %d", i));
            notes.push_back(tag);
        }
        StoreSaver::Start(nullptr,
                          std::make_unique<NoteStore>(std::string(folder.Path().fn_str())));
        StoreSaver::Get()->SaveNow();
        ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
        Pump();
    }

    void TearDown() override
    {
        StoreSaver::Stop();
        NoteTest::TearDown();
    }

    // Writes `bytes` beside the file and renames it into place, as a sync
    // tool delivers a file.
    static void Deliver(const std::string& name, const std::string& bytes)
    {
        const std::string temp = ".syncthing." + name + ".tmp";
        wxtest::WriteBytes(temp, bytes);
        ASSERT_TRUE(wxRenameFile(temp, name));
    }

    // settings.txt with `from` replaced by `to`.
    static std::string Settings(const std::string& from, const std::string& to)
    {
        std::string settings = ReadBytes("settings.txt");
        const size_t at = settings.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            settings.replace(at, from.size(), to);
        return settings;
    }

    static Tag* NoteOf(const std::string& uid)
    {
        for (Tag* tag : NoteBoard::Notes())
            if (tag->GetUid() == uid)
                return tag;
        return nullptr;
    }

    wxtest::TempWorkDir folder;
    std::vector<Tag*> notes;
};

} // namespace

TEST_F(FolderSync, ATextChangedElsewhereShowsHereAndStaysAsItCame)
{
    Deliver("Tag1.txt", "from the other machine\r\nline two\r\n");
    ASSERT_TRUE(WaitFor([&] { return notes[1]->GetFirstLine() == "from the other machine"; }));
    EXPECT_EQ(notes[1]->GetText(), "from the other machine\nline two\n");
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    Pump();
    EXPECT_EQ(ReadBytes("Tag1.txt"), "from the other machine\r\nline two\r\n");
    EXPECT_FALSE(wxFileExists("Tag1.txt.bak")) << "nothing kept aside";
    // The other notes are as they were.
    EXPECT_EQ(notes[0]->GetText(), "note 0");
    EXPECT_EQ(notes[2]->GetText(), "note 2");
}

TEST_F(FolderSync, PlaceFoldingVisibilityAndNestingChangedElsewhereShowHere)
{
    struct Case
    {
        const char* what;
        std::function<std::string()> settings;
        std::function<bool()> shows;
    } cases[] = {
        {"moved", [] { return Settings("Tag0.x=100\r\n", "Tag0.x=640\r\n"); },
         [&] { return notes[0]->GetScreenPosition().x == 640; }},
        {"hidden", [] { return Settings("Tag2.show=1", "Tag2.show=0"); },
         [&] { return !notes[2]->IsShown(); }},
        {"nested", [] { return Settings("Tag1.parent=-1", "Tag1.parent=0"); },
         [&] { return notes[1]->GetParent() == notes[0]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Deliver("settings.txt", c.settings());
        ASSERT_TRUE(WaitFor(c.shows));
        ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
        Pump();
    }
}

TEST_F(FolderSync, ANoteMadeElsewhereIsMadeHere)
{
    const std::string uid(32, 'c');
    Deliver("Tag3.txt", "made on the other machine");
    Deliver("settings.txt", Settings("TagCount=3", "TagCount=4") +
                                "Tag3.x=900\r\nTag3.y=500\r\nTag3.w=220\r\nTag3.h=150\r\n"
                                "Tag3.uid=" +
                                uid + "\r\n");
    ASSERT_TRUE(WaitFor([&] { return NoteOf(uid) != nullptr; }));
    Tag* made = NoteOf(uid);
    EXPECT_EQ(made->GetText(), "made on the other machine");
    EXPECT_TRUE(WaitFor([&] { return made->IsShown(); }));
    EXPECT_EQ(made->GetNoteScreenRect(), wxRect(900, 500, 220, 150));
    Pump();
    EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_ADDED, made), 1);
}

TEST_F(FolderSync, ANoteDeletedElsewhereIsDeletedHere)
{
    // The other machine deleted note 1, and its last note took the place.
    NoteStore reader(std::string(folder.Path().fn_str()));
    const LoadedStore loaded = reader.Load();
    ASSERT_EQ(loaded.notes.size(), 3u);
    StoreSnapshot there;
    for (size_t i : {0, 2}) {
        there.notes.push_back(loaded.notes[i]);
        there.texts.push_back(loaded.textBytes[i]);
    }
    char name[] = "/tmp/mokurenp-elsewhere-XXXXXX";
    const std::string elsewhere = mkdtemp(name);
    ASSERT_TRUE(NoteStore(elsewhere).Save(there));
    const std::string gone = notes[1]->GetUid();
    Deliver("Tag1.txt", ReadBytes(elsewhere + "/Tag1.txt"));
    Deliver("settings.txt", ReadBytes(elsewhere + "/settings.txt"));
    ASSERT_TRUE(wxRemoveFile("Tag2.txt"));
    wxFileName::Rmdir(elsewhere, wxPATH_RMDIR_RECURSIVE);
    ASSERT_TRUE(WaitFor([&] { return NoteOf(gone) == nullptr; }));
    EXPECT_EQ(NoteBoard::Notes().GetCount(), 2u);
    EXPECT_EQ(wxtest::IndexOf(notes[2]), 1) << "as there";
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    Pump();
    EXPECT_EQ(ReadBytes("Tag1.txt"), "note 2");
    EXPECT_FALSE(wxFileExists("Tag2.txt"));
}

TEST_F(FolderSync, TheSameNoteChangedHereAndElsewhereKeepsBothTexts)
{
    notes[2]->SetText("written here");
    Deliver("Tag2.txt", "written there");
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 4u; }));
    std::vector<wxString> texts;
    for (Tag* tag : NoteBoard::Notes())
        texts.push_back(tag->GetText());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "written here"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "written there"), texts.end());
    ASSERT_TRUE(WaitFor([&] { return !recorder->Notices().empty(); }));
    EXPECT_EQ(recorder->Notices().back().BeforeFirst('\n'), Labels::SplitNotice());
}

TEST_F(FolderSync, TheProgramsOwnSavesAreNotTakenIn)
{
    notes[0]->SetText("typed here");
    StoreSaver::Get()->SaveNow();
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    EXPECT_FALSE(StoreSaver::Get()->TakeInChanges());
    EXPECT_EQ(NoteBoard::Notes().GetCount(), 3u);
    EXPECT_EQ(notes[0]->GetText(), "typed here");
}

// A text changed elsewhere while the note is edited here waits until the
// editing ends, and then both texts stay.
TEST_F(FolderSync, ATextChangedElsewhereWhileTheNoteIsEditedWaitsForTheEditingToEnd)
{
    Click(CentreOf(notes[0], Tag::Part::Text), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitFor([&] { return notes[0]->IsEditing(); }));
    notes[0]->GetTextCtrl()->SetValue("typed while it came");
    Deliver("Tag0.txt", "changed there");
    wxtest::PumpFor(2 * 500 + 300);
    EXPECT_EQ(notes[0]->GetText(), "typed while it came");
    EXPECT_EQ(NoteBoard::Notes().GetCount(), 3u);

    notes[1]->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !notes[0]->IsEditing(); }));
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 4u; }));
    std::vector<wxString> texts;
    for (Tag* tag : NoteBoard::Notes())
        texts.push_back(tag->GetText());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "typed while it came"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "changed there"), texts.end());
}

// The end of a session that comes before the watch has spoken merges what
// arrived with what is here, and writes over nothing it has not read.
TEST_F(FolderSync, TheLastSaveMergesWhatCameJustBefore)
{
    notes[0]->SetText("typed just before the end");
    Deliver("Tag1.txt", "arrived just before the end");
    std::string failure;
    ASSERT_TRUE(StoreSaver::SaveFinal(&failure)) << failure;
    EXPECT_EQ(ReadBytes("Tag0.txt"), "typed just before the end");
    EXPECT_EQ(ReadBytes("Tag1.txt"), "arrived just before the end");
    EXPECT_FALSE(wxFileExists("Tag1.txt.bak"));
}

// A session whose last save failed left its notes in a rescue folder: the
// next start takes them back, as changes from elsewhere, and the folder
// goes once they are saved. A rescue folder of another notes folder stays.
TEST_F(FolderSync, ARescueFolderOfThisNotesFolderComesBack)
{
    char name[] = "/tmp/mokurenp-places-XXXXXX";
    const std::string places = mkdtemp(name);
    const auto rescueOf = [&](const std::string& origin, const std::string& text) {
        const std::string folder = places + "/mokurenp-rescue-" + std::to_string(text.size());
        NoteStore reader(std::string(wxGetCwd().fn_str()));
        LoadedStore loaded = reader.Load();
        StoreSnapshot held;
        for (size_t i = 0; i < loaded.notes.size(); ++i) {
            held.notes.push_back(loaded.notes[i]);
            held.texts.push_back(loaded.textBytes[i]);
        }
        held.texts[1] = std::make_shared<const std::string>(text);
        // A note that session deleted.
        Trash trash;
        Trash::Entry gone;
        gone.note.uid = std::string(32, text.size() % 2 ? 'a' : 'b');
        gone.text = "deleted in that session";
        trash.Add({gone});
        held.trash = std::make_shared<const std::string>(trash.Bytes());
        EXPECT_TRUE(wxMkdir(folder));
        EXPECT_TRUE(NoteStore(folder).Save(held));
        wxtest::WriteBytes(folder + "/origin.txt", origin);
        return folder;
    };
    const std::string ours =
        rescueOf(StoreFile::RealPath(std::string(folder.Path().fn_str())), "rescued at the end");
    const std::string theirs = rescueOf("/somewhere/else", "another folder's");

    const std::vector<std::string> taken = StoreSaver::Get()->TakeInRescues({places});
    EXPECT_EQ(taken, std::vector<std::string>{ours});
    EXPECT_EQ(notes[1]->GetText(), "rescued at the end");
    ASSERT_EQ(NoteBoard::Bin().Count(), 1u) << "its deletions come back into the trash";
    EXPECT_EQ(NoteBoard::Bin()[0].text, "deleted in that session");
    EXPECT_EQ(notes[0]->GetText(), "note 0");
    EXPECT_EQ(ReadBytes("Tag1.txt"), "rescued at the end");
    EXPECT_FALSE(wxDirExists(ours));
    EXPECT_TRUE(wxDirExists(theirs));
    wxFileName::Rmdir(places, wxPATH_RMDIR_RECURSIVE);
}

// Another machine's screens reach further: a note it moved beyond this
// machine's shows inside them here, and the place stays as it was given.
TEST_F(FolderSync, APlaceBeyondThisMachinesScreensShowsInsideAndStays)
{
    Deliver("settings.txt", Settings("Tag2.x=800\r\n", "Tag2.x=9000\r\n"));
    ASSERT_TRUE(WaitFor([&] { return notes[2]->GetScreenPosition().x != 800; }));
    EXPECT_LT(notes[2]->GetScreenPosition().x, 9000);
    EXPECT_TRUE(wxDisplay::GetFromPoint(notes[2]->GetScreenPosition()) != wxNOT_FOUND);
    notes[0]->SetText("a change here");
    StoreSaver::Get()->SaveNow();
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    EXPECT_NE(ReadBytes("settings.txt").find("Tag2.x=9000\r\n"), std::string::npos);
}

// A sync tool that met a text changed on two machines keeps one version as
// a conflict copy: the copy becomes a note beside the note of its text, and
// goes once that note is saved. A copy of a text that a note holds already
// only goes.
TEST_F(FolderSync, AConflictCopyOfATextBecomesANoteBesideItsNoteAndGoes)
{
    const struct
    {
        const char* tool;
        std::string name;
        std::string text;
    } cases[] = {
        {"Syncthing", "Tag1.sync-conflict-20261217-120000-ABCDEFG.txt", "from the laptop"},
        {"Nextcloud", "Tag1 (conflicted copy 2026-12-17 120000).txt", "from the desktop"},
        {"Dropbox", "Tag1 (Alice's conflicted copy 2026-12-17).txt", "from the phone"},
        {"a text held already", "Tag2.sync-conflict-20261217-130000-ABCDEFG.txt", "note 2"},
    };
    const wxPoint beside = notes[1]->GetScreenPosition() +
                           wxPoint(SettingsFormat::kRecoveredStep, SettingsFormat::kRecoveredStep);
    size_t count = NoteBoard::Notes().GetCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const size_t notices = recorder->Notices().size();
        const bool held = c.text == "note 2";
        Deliver(c.name, c.text);
        ASSERT_TRUE(WaitFor([&] { return !wxFileExists(c.name); })) << "the copy goes";
        ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
        Pump();
        count += held ? 0 : 1;
        ASSERT_EQ(NoteBoard::Notes().GetCount(), count);
        if (held) {
            EXPECT_EQ(recorder->Notices().size(), notices);
            continue;
        }
        Tag* made = wxtest::NoteAt(static_cast<int>(count) - 1);
        EXPECT_EQ(made->GetText(), c.text);
        EXPECT_TRUE(made->IsFree());
        EXPECT_TRUE(made->IsShown());
        EXPECT_EQ(made->GetScreenPosition(), beside);
        EXPECT_EQ(ReadBytes(SettingsFormat::TextFileName(static_cast<int>(count) - 1)), c.text);
        ASSERT_EQ(recorder->Notices().size(), notices + 1);
        EXPECT_EQ(recorder->Notices().back(), wxString(Labels::CopiesNotice()) + "\n" + c.text);
    }
    EXPECT_EQ(notes[1]->GetText(), "note 1") << "the note the copies were of stays as it was";
}

// Copies left while the program did not run are taken in at the start, and
// one whose note is made already (on another machine that took it in
// first) gives no second note.
TEST_F(FolderSync, ConflictCopiesLeftBeforeTheStartAreTakenInOnce)
{
    const std::string name = "Tag0.sync-conflict-20261217-120000-ABCDEFG.txt";
    wxtest::WriteBytes(name, "kept by the sync tool");
    const std::vector<wxString> made = StoreSaver::Get()->TakeInConflictCopies();
    EXPECT_EQ(made, std::vector<wxString>{"kept by the sync tool"});
    EXPECT_FALSE(wxFileExists(name));
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 4u);
    const std::string uid = wxtest::NoteAt(3)->GetUid();

    // The other machine's program made the same note of the same copy.
    wxtest::WriteBytes(name, "kept by the sync tool");
    wxtest::NoteAt(3)->SetText("and changed since");
    EXPECT_TRUE(StoreSaver::Get()->TakeInConflictCopies().empty());
    EXPECT_FALSE(wxFileExists(name));
    EXPECT_EQ(NoteBoard::Notes().GetCount(), 4u);
    EXPECT_EQ(wxtest::NoteAt(3)->GetUid(), uid);
}

// A note deleted on another machine goes into this machine's trash, once:
// the other machine's trash, arriving after, has the same note, and the
// note comes back from the trash here.
TEST_F(FolderSync, ANoteDeletedElsewhereGoesToTheTrashOnce)
{
    const std::string gone = notes[2]->GetUid();
    Deliver("settings.txt", Settings("TagCount=3", "TagCount=2"));
    ASSERT_TRUE(WaitFor([&] { return NoteBoard::Notes().GetCount() == 2u; }));
    ASSERT_EQ(NoteBoard::Bin().Count(), 1u);
    EXPECT_EQ(NoteBoard::Bin()[0].note.uid, gone);
    EXPECT_EQ(NoteBoard::Bin()[0].text, "note 2");

    // The other machine's trash, deleted there a little earlier.
    Trash there;
    Trash::Entry e = NoteBoard::Bin()[0];
    e.deleted -= 60;
    there.Add({e});
    Deliver("trash.txt", there.Bytes());
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    ASSERT_TRUE(WaitFor([&] { return ReadBytes("trash.txt").find(gone) != std::string::npos; }));
    wxtest::PumpFor(FolderWatch::kQuietMs * 2);
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    EXPECT_EQ(NoteBoard::Bin().Count(), 1u);
    EXPECT_EQ(Trash::Parse(ReadBytes("trash.txt")).Count(), 1u);

    Tag* back = NoteBoard::Restore(NoteBoard::Bin().Deletions()[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetText(), "note 2");
    EXPECT_EQ(NoteBoard::Bin().Count(), 0u);
}

// A conflict copy of the settings file is another machine's notes: those
// that are neither here nor deleted here come back with their texts; the
// notes here stay as they are, and the copy goes.
TEST_F(FolderSync, AConflictCopyOfTheSettingsBringsBackTheNotesMissingHere)
{
    // Deleted here: it stays deleted.
    const std::string deleted = notes[2]->GetUid();
    NoteBoard::Discard(notes[2]);
    notes[2]->Destroy();
    ASSERT_TRUE(WaitFor([] { return NoteBoard::Notes().GetCount() == 2u; }));
    StoreSaver::Get()->SaveNow();
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());

    // The other machine's settings: note 0 moved, note 2 still there, and
    // a note of its own, whose text arrived as Tag3.txt.
    StoreSnapshot there;
    NoteRecord r;
    const auto note = [&](const std::string& uid, int x) {
        r.uid = uid;
        r.x = x;
        r.y = 500;
        r.w = 220;
        r.h = 150;
        there.notes.push_back(r);
        there.texts.push_back(std::make_shared<const std::string>());
    };
    const std::string own(32, 'd');
    note(notes[0]->GetUid(), 1200);
    note(notes[1]->GetUid(), 450);
    note(deleted, 800);
    note(own, 300);
    SettingsFile copy;
    SettingsFormat::WriteNotes(copy, there.notes);
    wxtest::WriteBytes("Tag3.txt", "made on the other machine");
    const std::string name = "settings.sync-conflict-20261217-120000-ABCDEFG.txt";
    Deliver(name, copy.Bytes());
    ASSERT_TRUE(WaitFor([&] { return !wxFileExists(name); })) << "the copy goes";
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    Pump();
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 3u);
    Tag* back = NoteOf(own);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetText(), "made on the other machine");
    EXPECT_EQ(back->GetNoteScreenRect(), wxRect(300, 500, 220, 150));
    EXPECT_FALSE(NoteOf(deleted));
    EXPECT_EQ(notes[0]->GetScreenPosition(), wxPoint(100, 100)) << "the note here stays";
}

// A sync tool that finds a note changed on two machines puts the version
// that won in place and keeps the other as a copy: here, where the copy's
// text is what the note had, the copy can come before the note takes the
// winner in. Both texts stay, each on a note of its own.
TEST_F(FolderSync, ACopyOfTheTextANoteHadHereStaysBesideTheVersionThatWon)
{
    const std::string name = "Tag1.sync-conflict-20261218-060000-ABCDEFG.txt";
    Deliver("Tag1.txt", "note 1 as the other machine has it");
    Deliver(name, "note 1");
    // Before the watch of the folder has heard of either.
    StoreSaver::Get()->TakeInConflictCopies();
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    Pump();
    EXPECT_FALSE(wxFileExists(name));
    ASSERT_EQ(NoteBoard::Notes().GetCount(), 4u);
    EXPECT_EQ(notes[1]->GetText(), "note 1 as the other machine has it");
    EXPECT_EQ(wxtest::NoteAt(3)->GetText(), "note 1");
}

// The trash of another machine, kept as a copy when both trashes changed at
// once: its deletions join this machine's trash, and the copy goes.
TEST_F(FolderSync, AConflictCopyOfTheTrashJoinsTheTrash)
{
    Trash there;
    Trash::Entry e;
    e.note.uid = std::string(32, 'e');
    e.text = "deleted on the laptop";
    e.deleted = 1700000000;
    there.Add({e});
    const std::string name = "trash (laptop's conflicted copy 2026-12-18 060000).txt";
    Deliver(name, there.Bytes());
    ASSERT_TRUE(WaitFor([&] { return !wxFileExists(name); })) << "the copy goes";
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    ASSERT_EQ(NoteBoard::Bin().Count(), 1u);
    EXPECT_EQ(NoteBoard::Bin()[0].text, "deleted on the laptop");
    EXPECT_NE(ReadBytes("trash.txt").find(e.note.uid), std::string::npos);
    EXPECT_EQ(NoteBoard::Notes().GetCount(), 3u);
}

namespace {

// A change made on another machine, as the files that a sync tool delivers
// one at a time, in the order `order` gives, with a pause after each (long
// enough for the program to take each in by itself).
struct Delivery
{
    const char* kind;
    std::vector<int> order;
};

std::vector<Delivery> EveryOrder()
{
    std::vector<Delivery> all;
    for (const auto& [kind, files] :
         std::vector<std::pair<const char*, int>>{{"made", 2},
                                                  {"deleted", 3},
                                                  {"made_in_the_place_of_the_moved", 3},
                                                  {"moved_and_edited", 2}}) {
        std::vector<int> order(static_cast<size_t>(files));
        for (int i = 0; i < files; ++i)
            order[static_cast<size_t>(i)] = i;
        do
            all.push_back({kind, order});
        while (std::next_permutation(order.begin(), order.end()));
    }
    return all;
}

class FolderSyncOrders : public FolderSync, public ::testing::WithParamInterface<Delivery>
{
};

} // namespace

// Whatever the order, no note ever shows another note's text, none is
// dropped because its text has not come yet, and the end is the other
// machine's notes.
TEST_P(FolderSyncOrders, NoNoteShowsAnotherNotesTextOnTheWay)
{
    NoteStore reader(std::string(folder.Path().fn_str()));
    const LoadedStore loaded = reader.Load();
    ASSERT_EQ(loaded.notes.size(), 3u);
    StoreSnapshot there;
    const std::string kind = GetParam().kind;
    const bool deleted = kind == "deleted" || kind == "made_in_the_place_of_the_moved";
    for (size_t i = 0; i < 3; ++i) {
        if (deleted && i == 1)
            continue;
        there.notes.push_back(loaded.notes[i]);
        there.texts.push_back(loaded.textBytes[i]);
    }
    if (kind == "made" || kind == "made_in_the_place_of_the_moved") {
        NoteRecord r = loaded.notes[0];
        r.uid = std::string(32, 'f');
        r.y += 300;
        there.notes.push_back(r);
        there.texts.push_back(
            std::make_shared<const std::string>(kind == "made" ? "made elsewhere" : ""));
    } else if (kind == "moved_and_edited") {
        there.notes[1].x += 200;
        there.texts[1] = std::make_shared<const std::string>("note 1 edited elsewhere");
    }
    char name[] = "/tmp/mokurenp-elsewhere-XXXXXX";
    const std::string elsewhere = mkdtemp(name);
    ASSERT_TRUE(NoteStore(elsewhere).Save(there));
    // The program there wrote the empty text over the file it had.
    if (kind == "made_in_the_place_of_the_moved")
        wxtest::WriteBytes(elsewhere + "/Tag2.txt", "");
    // The files of the change: a new version of each, or a removal.
    std::vector<std::pair<std::string, bool>> files = {{"settings.txt", true}};
    if (kind == "made")
        files.push_back({"Tag3.txt", true});
    else if (kind == "deleted")
        files.insert(files.end(), {{"Tag1.txt", true}, {"Tag2.txt", false}});
    else if (kind == "made_in_the_place_of_the_moved")
        files.insert(files.end(), {{"Tag1.txt", true}, {"Tag2.txt", true}});
    else
        files.push_back({"Tag1.txt", true});

    // What each note may show on the way: its text as it was here or as it
    // is there (a note made there shows empty until its text comes).
    std::map<std::string, std::set<std::string>> allowed;
    for (size_t i = 0; i < loaded.notes.size(); ++i)
        allowed[loaded.notes[i].uid].insert(*loaded.textBytes[i]);
    for (size_t i = 0; i < there.notes.size(); ++i)
        allowed[there.notes[i].uid].insert(*there.texts[i]);
    allowed[std::string(32, 'f')].insert("");
    const auto check = [&](const std::string& when) {
        for (Tag* tag : NoteBoard::Notes()) {
            const auto may = allowed.find(tag->GetUid());
            ASSERT_NE(may, allowed.end()) << when << ": a note of neither side";
            EXPECT_TRUE(may->second.count(std::string(tag->GetText().utf8_str())))
                << when << ": " << tag->GetUid() << " shows \"" << tag->GetText() << "\"";
        }
        EXPECT_GE(NoteBoard::Notes().GetCount(), std::min(loaded.notes.size(), there.notes.size()))
            << when;
    };
    for (const int f : GetParam().order) {
        const auto& [file, written] = files[static_cast<size_t>(f)];
        if (written) {
            Deliver(file, ReadBytes(elsewhere + "/" + file));
        } else if (wxFileExists(file)) { // unless the program removed it already
            ASSERT_TRUE(wxRemoveFile(file));
        }
        wxtest::PumpFor(FolderWatch::kQuietMs * 2);
        ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
        Pump();
        check("after " + file);
    }
    wxFileName::Rmdir(elsewhere, wxPATH_RMDIR_RECURSIVE);
    const auto asThere = [&] {
        if (NoteBoard::Notes().GetCount() != there.notes.size())
            return false;
        for (size_t i = 0; i < there.notes.size(); ++i) {
            Tag* tag = NoteOf(there.notes[i].uid);
            if (!tag || std::string(tag->GetText().utf8_str()) != *there.texts[i])
                return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitFor(asThere)) << "the other machine's notes in the end";
    ASSERT_TRUE(StoreSaver::Get()->WaitUntilWritten());
    const LoadedStore saved = NoteStore(std::string(folder.Path().fn_str())).Load();
    ASSERT_EQ(saved.notes.size(), there.notes.size());
    for (size_t i = 0; i < there.notes.size(); ++i) {
        EXPECT_EQ(saved.notes[i].uid, there.notes[i].uid) << i;
        EXPECT_EQ(std::string(saved.texts[i].utf8_str()), *there.texts[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, FolderSyncOrders, ::testing::ValuesIn(EveryOrder()),
                         [](const ::testing::TestParamInfo<Delivery>& info) {
                             std::string name = info.param.kind;
                             for (const int f : info.param.order)
                                 name += "_" + std::to_string(f);
                             return name;
                         });
