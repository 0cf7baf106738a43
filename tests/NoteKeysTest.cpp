// A note's keys, pressed for real on the X server: F2 and Return begin
// editing, Escape ends it, Ctrl+N makes a note as the palette's button
// does; and a double click of the mouse, which does nothing and starts no
// drag.
#include <gtest/gtest.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"
#include "tests/NoteFixture.h"
#include "tests/PaletteFixture.h"
#include "ui/ids.h"

using wxtest::Pump;
using wxtest::WaitFor;

namespace {

class NoteKeys : public NoteTest
{
};

void Key(int key, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator().Char(key, modifiers);
    Pump();
}

void FocusNote(Tag* tag)
{
    tag->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == tag; }));
}

// Two clicks of the left button within a double click's time, the second
// held and dragged by `by` in small steps before its release.
void DoubleClickAndDrag(const wxPoint& at, const wxPoint& by)
{
    wxtest::MovePointer(at);
    wxtest::PumpFor(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    wxUIActionSimulator sim;
    sim.MouseDown();
    Pump();
    sim.MouseUp();
    Pump();
    sim.MouseDown();
    Pump();
    for (int i = 1; i <= 6; ++i) {
        sim.MouseMove(at + by * i / 6);
        Pump();
    }
    sim.MouseUp();
    Pump();
    wxtest::PumpFor(200);
}

} // namespace

// Each key begins editing as a release of the right button does, with the
// caret at the end of the text at first and where it was left later;
// Escape ends editing and leaves the keyboard with the note.
TEST_F(NoteKeys, F2AndReturnBeginEditingAndEscapeEndsIt)
{
    for (int key : {WXK_F2, WXK_RETURN, WXK_NUMPAD_ENTER}) {
        SCOPED_TRACE(wxString::Format("key %d", key));
        Tag* tag = ShownNote(wxPoint(200, 150));
        tag->SetText("abc\ndef");
        FocusNote(tag);
        Key(WXK_ESCAPE);
        wxtest::PumpFor(100);
        EXPECT_FALSE(tag->IsEditing()) << "Escape outside editing does nothing";

        Key(key);
        ASSERT_TRUE(WaitFor([&] { return tag->IsEditing(); }));
        TagTextCtrl* editor = tag->GetTextCtrl();
        EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == editor; }));
        EXPECT_EQ(editor->GetInsertionPoint(), editor->GetLastPosition());
        EXPECT_EQ(editor->GetValue(), "abc\ndef") << "the key itself typed nothing";
        wxUIActionSimulator().Text("X");
        ASSERT_TRUE(WaitFor([&] { return tag->GetText() == "abc\ndefX"; }));
        editor->SetInsertionPoint(2);

        Key(WXK_ESCAPE);
        EXPECT_TRUE(WaitFor([&] { return !tag->IsEditing(); }));
        EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == tag; }));
        EXPECT_EQ(tag->GetText(), "abc\ndefX");
        EXPECT_EQ(recorder->Count(wxEVT_MY_TAG_UPDATETEXT, tag), 2) << "the set text and the end";

        Key(key);
        ASSERT_TRUE(WaitFor([&] { return tag->IsEditing(); }));
        EXPECT_EQ(tag->GetTextCtrl()->GetInsertionPoint(), 2) << "where editing ended";
        Key(WXK_ESCAPE);
        ASSERT_TRUE(wxtest::CloseAllNotes());
        recorder->Clear();
    }
}

// A note clicked takes the keyboard, so that its keys work at once.
TEST_F(NoteKeys, AClickedNoteTakesTheKeys)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    Tag* other = ShownNote(wxPoint(800, 150));
    FocusNote(other);
    Click(CentreOf(tag, Tag::Part::Strip));
    EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == tag; }));
    Key(WXK_F2);
    EXPECT_TRUE(WaitFor([&] { return tag->IsEditing(); }));

    // A held note too, which a click takes out of its holder and gives back.
    other->SetOpen(true);
    other->SetNoteSize(wxSize(500, 500));
    Tag* held = ShownNote(wxPoint(300, 700));
    held->SetNoteSize(wxSize(200, 100));
    held->MoveTo(PartOnScreen(other, Tag::Part::Area).GetPosition() + wxPoint(40, 40));
    ASSERT_TRUE(other->Takein(held));
    Pump();
    Click(CentreOf(held, Tag::Part::Strip));
    ASSERT_TRUE(WaitFor([&] { return held->GetParent() == other; }));
    EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == held; }));
    Key(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return held->IsEditing(); }));
}

// With a modifier the keys do not begin editing.
TEST_F(NoteKeys, ReturnWithAModifierDoesNothing)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    FocusNote(tag);
    for (int modifiers : {wxMOD_SHIFT, wxMOD_CONTROL, wxMOD_ALT}) {
        Key(WXK_RETURN, modifiers);
        Key(WXK_F2, modifiers);
    }
    wxtest::PumpFor(200);
    EXPECT_FALSE(tag->IsEditing());
}

// A double click on a note's strip or text, the second press held and
// dragged, neither moves the note nor takes a held note out of its holder.
TEST_F(NoteKeys, ADoubleClickStartsNoDrag)
{
    for (Tag::Part part : {Tag::Part::Strip, Tag::Part::Text}) {
        SCOPED_TRACE(part == Tag::Part::Strip ? "on the strip" : "on the text");
        Tag* free = ShownNote(wxPoint(700, 150));
        free->SetNoteSize(wxSize(240, 120));
        Pump();
        const wxPoint freePlace = RealPosition(free);
        DoubleClickAndDrag(CentreOf(free, part), wxPoint(150, 90));
        EXPECT_EQ(RealPosition(free), freePlace);
        EXPECT_EQ(free->GetScreenPosition(), freePlace);

        Tag* holder = ShownNote(wxPoint(100, 100));
        holder->SetOpen(true);
        holder->SetNoteSize(wxSize(500, 500));
        Tag* held = ShownNote(wxPoint(900, 600));
        held->SetNoteSize(wxSize(200, 100));
        held->MoveTo(PartOnScreen(holder, Tag::Part::Area).GetPosition() + wxPoint(40, 40));
        ASSERT_TRUE(holder->Takein(held));
        Pump();
        const wxPoint heldPlace = held->GetScreenPosition();
        DoubleClickAndDrag(CentreOf(held, part), wxPoint(500, 0));
        EXPECT_TRUE(WaitFor([&] { return held->GetParent() == holder; }));
        EXPECT_EQ(held->GetScreenPosition(), heldPlace);
        EXPECT_EQ(RealPosition(held), heldPlace);
        ASSERT_TRUE(wxtest::CloseAllNotes());
    }
}

// A double click on a button of the strip clicks it twice, as a button
// does: the take-in area opens and closes again.
TEST_F(NoteKeys, ADoubleClickOnAStripButtonClicksItTwice)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    ASSERT_FALSE(tag->IsOpen());
    int folds = 0;
    bool wasOpen = tag->IsOpen();
    tag->Bind(wxEVT_SIZE, [&](wxSizeEvent& e) {
        if (tag->IsOpen() != wasOpen) {
            ++folds;
            wasOpen = tag->IsOpen();
        }
        e.Skip();
    });
    DoubleClickAndDrag(CentreOf(tag, Tag::Part::Fold), wxPoint(0, 0));
    EXPECT_EQ(folds, 2);
    EXPECT_FALSE(tag->IsOpen());
}

class NoteKeysWithPalette : public PaletteFixture
{
};

// Ctrl+N on a note, and while it is edited, makes a note as the palette's
// create button does; the key types nothing.
TEST_F(NoteKeysWithPalette, CtrlNMakesANote)
{
    auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    tag->MoveTo(wxPoint(300, 300));
    tag->Show(true);
    ASSERT_TRUE(WaitFor([&] { return RealPosition(tag) == wxPoint(300, 300); }));
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "while editing" : "on the note");
        const size_t before = NoteBoard::Notes().GetCount();
        if (editing) {
            tag->StartEditingAtCaret();
            ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == tag->GetTextCtrl(); }));
        } else {
            FocusNote(tag);
        }
        Key('n', wxMOD_CONTROL);
        ASSERT_TRUE(WaitFor([&] { return NoteBoard::Notes().GetCount() == before + 1; }));
        Tag* made = wxtest::NoteAt(before);
        EXPECT_TRUE(WaitFor([&] { return made->IsShown() && made->IsEditing(); }))
            << "as the create button makes it";
        EXPECT_EQ(tag->GetText(), "");
        wxtest::PumpFor(200);
        EXPECT_EQ(NoteBoard::Notes().GetCount(), before + 1);
    }
}
