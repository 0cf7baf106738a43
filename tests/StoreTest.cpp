// The note store with real notes on the X server, in a temporary folder.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/splitter.h>

#include <fstream>
#include <random>
#include <sstream>

#include "app/StoreSaver.h"
#include "note/StoreModel.h"
#include "note/Tag.h"
#include "note/TagTextCtrl.h"
#include "tests/NoteFixture.h"

using wxtest::Pump;
using wxtest::WaitFor;

namespace {

// Relative names are looked up in the working folder, the same one SettingsPath starts from. A
// missing file reads as empty.
std::string ReadBytes(const wxString& name)
{
    std::ifstream in(name.fn_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const wxString& name, const std::string& bytes)
{
    std::ofstream(name.fn_str(), std::ios::binary) << bytes;
}

wxString SettingsPath()
{
    return wxFileName(wxGetCwd(), "settings.txt").GetFullPath();
}

void Save()
{
    // Starts from the settings already on disk, so SaveTags updates existing entries instead of
    // building a new file. A failed ASSERT leaves only this helper, and the calling test goes on.
    auto config = StoreModel::OpenSettings(SettingsPath());
    Tag::SaveTags(*config);
    ASSERT_TRUE(StoreModel::SaveSettings(*config, SettingsPath()));
}

void Load()
{
    auto config = StoreModel::OpenSettings(SettingsPath());
    Tag::LoadTags(*config);
    Pump();
}

void CloseAll()
{
    for (Tag* tag : *Tag::GetList())
        tag->Close(true);
    // A note still in the list would shift the indices that NoteAt uses after the next Load, so
    // this waits until the last one is gone.
    ASSERT_TRUE(WaitFor([] { return Tag::GetList()->IsEmpty(); }));
}

Tag* NoteAt(size_t i)
{
    return Tag::GetList()->Item(i);
}

wxSplitterWindow* SplitterOf(Tag* tag)
{
    // Looks at direct children only and gives null for a note without a splitter.
    for (wxWindow* child : tag->GetChildren())
        if (auto* splitter = wxDynamicCast(child, wxSplitterWindow))
            return splitter;
    return nullptr;
}

int IndexOfParent(Tag* tag)
{
    // Gives -1 when the parent is not itself a note, which is how a free note is told from a held
    // one.
    return Tag::GetList()->IndexOf(tag->GetParent());
}

// "日本語のメモ" in Shift_JIS.
const std::string kShiftJisNote = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x83\x82";
const char* const kJapaneseNote = u8"日本語のメモ";

class StoreTest : public NoteTest
{
protected:
    wxtest::TempWorkDir folder;
};

} // namespace

TEST_F(StoreTest, NotesComeBackExactly)
{
    // Children before their holders, three deep: 0 in 1 in 2.
    Tag* deep = ShownNote(wxPoint(260, 330));
    // The order of creation fixes the indices used after loading: deep 0, mid 1, top 2, hidden 3,
    // other 4. Both holders thus come later in the file than what they hold.
    Tag* mid = ShownNote(wxPoint(220, 300));
    Tag* top = ShownNote(wxPoint(200, 100));
    Tag* hidden = ShownNote(wxPoint(900, 100));
    Tag* other = ShownNote(wxPoint(900, 600));

    top->SetNoteSize(wxSize(520, 560));
    top->Split(true);
    mid->SetNoteSize(wxSize(300, 250));
    mid->Split(true);
    deep->SetNoteSize(wxSize(180, 120));
    const wxString text = wxString::FromUTF8(kJapaneseNote) + "\n二行目 line two\n\n末尾";
    deep->GetTextCtrl()->SetValue(text);
    Pump();
    ASSERT_TRUE(top->Takein(mid));
    ASSERT_TRUE(WaitFor([&] { return mid->IsShown(); }));
    // MoveTo takes screen coordinates even for a held note, so the place inside the panel is
    // converted first.
    mid->MoveTo(Tag::WindowToScreen(top->GetClipPanel(), wxPoint(20, 15)));
    Pump();
    deep->MoveTo(Tag::WindowToScreen(mid->GetClipPanel(), wxPoint(30, 10)));
    ASSERT_TRUE(mid->Takein(deep));
    // Closed while it still holds deep, so the store has to keep the nesting apart from the open
    // state.
    mid->Split(false);

    hidden->StayOnTop(true);
    hidden->SetNoteSize(wxSize(250, 200));
    hidden->Show(false);

    other->Split(true);
    SplitterOf(other)->SetSashPosition(200);
    other->GetTextCtrl()->SetValue("plain");
    Pump();

    Save();
    const std::string settings = ReadBytes("settings.txt");
    // Taken in list order before closing, so entry i can be compared with NoteAt(i) after loading.
    std::vector<wxRect> rects;
    for (Tag* tag : *Tag::GetList())
        rects.push_back(tag->GetNoteScreenRect());
    const int otherClip = other->GetClipHeight();
    // The clip height is what the sash leaves below it: the splitter's height less the upper 200
    // pixels.
    EXPECT_EQ(otherClip, SplitterOf(other)->GetSize().y - 200);
    CloseAll();

    Load();
    ASSERT_EQ(Tag::GetList()->GetCount(), 5u);
    // GTK lays the nested notes out a little later.
    WaitFor([&] {
        for (size_t i = 0; i < rects.size(); ++i)
            if (NoteAt(i)->GetNoteScreenRect() != rects[i])
                return false;
        return true;
    }, 3000);
    // The wait's own result is not checked. If a note never reaches its place, these comparisons
    // name it.
    for (size_t i = 0; i < rects.size(); ++i)
        EXPECT_EQ(NoteAt(i)->GetNoteScreenRect(), rects[i]) << i;
    EXPECT_EQ(IndexOfParent(NoteAt(0)), 1);
    EXPECT_EQ(IndexOfParent(NoteAt(1)), 2);
    EXPECT_EQ(IndexOfParent(NoteAt(2)), -1);
    EXPECT_FALSE(NoteAt(1)->IsOpen());
    EXPECT_TRUE(NoteAt(2)->IsOpen());
    EXPECT_FALSE(NoteAt(3)->IsShown());
    EXPECT_TRUE(NoteAt(3)->IsStayOnTop());
    EXPECT_TRUE(NoteAt(4)->IsOpen());
    EXPECT_EQ(NoteAt(4)->GetClipHeight(), otherClip);
    EXPECT_EQ(NoteAt(0)->GetTextCtrl()->GetValue(), text);

    // A second save gives the same files, byte for byte.
    const std::string text0 = ReadBytes("Tag0.txt");
    // Saving what was just loaded must change nothing, so any value altered by a round trip shows
    // up here.
    Save();
    EXPECT_EQ(ReadBytes("settings.txt"), settings);
    EXPECT_EQ(ReadBytes("Tag0.txt"), text0);
    // The control holds LF, the file CR LF in UTF-8, so the expected bytes are built from the
    // original text and not from the loaded note.
    wxString crlf = text;
    crlf.Replace("\n", "\r\n");
    EXPECT_EQ(text0, std::string(crlf.utf8_str()));
}
