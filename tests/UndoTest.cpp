// Undo and redo while a note is edited, with real keys on a real X server:
// several steps deep, after a paste and a drop, across the end of editing,
// and every step saved as typing is.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

#include "app/StoreSaver.h"
#include "note/store/NoteStore.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"
#include "tests/NoteFixture.h"

using wxtest::Pump;
using wxtest::WaitFor;

namespace {

class Undo : public NoteTest
{
protected:
    void TearDown() override
    {
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
        NoteTest::TearDown();
    }

    // Makes the editor with a release of the right button on the text.
    static TagTextCtrl* EnterEditing(Tag* tag)
    {
        Click(PartOnScreen(tag, Tag::Part::Text).GetPosition() + wxPoint(40, 30),
              wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(WaitFor([&] { return tag->IsEditing(); }));
        TagTextCtrl* editor = tag->GetTextCtrl();
        EXPECT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == editor; }));
        return editor;
    }

    static void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator().Char(key, modifiers);
        Pump();
    }
    // Undo with Ctrl+Z, redo with Ctrl+Shift+Z or Ctrl+Y.
    static void UndoKey() { Key('z', wxMOD_CONTROL); }
    static void RedoKey(bool y = false)
    {
        if (y)
            Key('y', wxMOD_CONTROL);
        else
            Key('z', wxMOD_CONTROL | wxMOD_SHIFT);
    }

    // Types `lines` into the focused editor, with Return between them
    // (xdotool's typing loses line breaks in a text view).
    static void TypeLines(const std::vector<wxString>& lines)
    {
        wxUIActionSimulator sim;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                Key(WXK_RETURN);
            sim.Text(lines[i].utf8_str());
            Pump();
        }
    }

    static testing::AssertionResult Becomes(Tag* tag, const wxString& text)
    {
        if (WaitFor([&] { return tag->GetText() == text; }, 5000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the text is \"" << tag->GetText() << "\", not \"" << text << "\"";
    }
    // The text stays as it is for a while.
    static testing::AssertionResult Stays(Tag* tag, const wxString& text)
    {
        wxtest::PumpFor(200);
        if (tag->GetText() == text)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the text became \"" << tag->GetText() << "\", not \"" << text << "\"";
    }
};

} // namespace

// Several steps back and forward again; past either end the keys change
// nothing, and none of them reaches the text view as a typed character.
TEST_F(Undo, StepsGoBackAndForwardThroughTheTyping)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* editor = EnterEditing(tag);
    int chars = 0;
    editor->Bind(wxEVT_CHAR, [&](wxKeyEvent& e) {
        ++chars;
        e.Skip();
    });
    TypeLines({"one two", "three"});
    ASSERT_TRUE(Becomes(tag, "one two\nthree"));
    chars = 0;

    const std::vector<wxString> back = {"one two\n", "one two", "one ", ""};
    for (const wxString& text : back) {
        UndoKey();
        EXPECT_TRUE(Becomes(tag, text));
    }
    UndoKey();
    EXPECT_TRUE(Stays(tag, ""));
    EXPECT_EQ(editor->GetInsertionPoint(), 0);

    // Forward again, with both redo keys.
    bool y = false;
    for (auto text = back.rbegin() + 1; text != back.rend(); ++text) {
        RedoKey(y = !y);
        EXPECT_TRUE(Becomes(tag, *text));
    }
    RedoKey();
    EXPECT_TRUE(Becomes(tag, "one two\nthree"));
    EXPECT_EQ(editor->GetInsertionPoint(), editor->GetLastPosition()) << "after what came back";
    RedoKey(true);
    EXPECT_TRUE(Stays(tag, "one two\nthree"));
    EXPECT_EQ(chars, 0) << "an undo or redo key went on as a typed character";
    EXPECT_EQ(tag->GetTextCtrl(), editor);
}

// A new edit after an undo drops what could have been redone.
TEST_F(Undo, ANewEditDropsTheStepsUndone)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    EnterEditing(tag);
    TypeLines({"alpha beta"});
    ASSERT_TRUE(Becomes(tag, "alpha beta"));
    UndoKey();
    ASSERT_TRUE(Becomes(tag, "alpha "));
    wxUIActionSimulator().Text("gamma");
    ASSERT_TRUE(Becomes(tag, "alpha gamma"));
    RedoKey();
    EXPECT_TRUE(Stays(tag, "alpha gamma"));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, "alpha "));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, ""));
}

// The user's own example: everything selected, deleted, and the deletion
// saved a moment later; Ctrl+Z brings it all back, and that is saved too.
TEST_F(Undo, AWholeTextDeletedComesBackAndIsSaved)
{
    wxtest::TempWorkDir folder;
    StoreSaver::Start(nullptr, std::make_unique<NoteStore>(std::string(wxGetCwd().fn_str())));
    Tag* tag = ShownNote(wxPoint(200, 150));
    tag->SetText(wxString::FromUTF8("keep this\n\xe6\x9c\xa8\xe8\x93\xae"));
    ASSERT_TRUE(WaitFor([] { return !wxtest::ReadBytes("Tag0.txt").empty(); }, 5000));
    const std::string saved = wxtest::ReadBytes("Tag0.txt");

    EnterEditing(tag);
    Key('a', wxMOD_CONTROL);
    Key(WXK_DELETE);
    ASSERT_TRUE(Becomes(tag, ""));
    EXPECT_TRUE(WaitFor([] { return wxtest::ReadBytes("Tag0.txt").empty(); }, 5000));

    UndoKey();
    EXPECT_TRUE(Becomes(tag, wxString::FromUTF8("keep this\n\xe6\x9c\xa8\xe8\x93\xae")));
    EXPECT_TRUE(WaitFor([&] { return wxtest::ReadBytes("Tag0.txt") == saved; }, 5000))
        << "the undone deletion was not saved";
    StoreSaver::Stop();
}

// A paste is one step, and so is what was typed before and after it.
TEST_F(Undo, APasteIsOneStep)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    EnterEditing(tag);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8("pasted \xe6\x96\x87 text")));
    wxTheClipboard->Close();
    TypeLines({"ab"});
    ASSERT_TRUE(Becomes(tag, "ab"));
    Key('v', wxMOD_CONTROL);
    ASSERT_TRUE(Becomes(tag, wxString::FromUTF8("abpasted \xe6\x96\x87 text")));
    wxUIActionSimulator().Text("cd");
    ASSERT_TRUE(Becomes(tag, wxString::FromUTF8("abpasted \xe6\x96\x87 textcd")));

    UndoKey();
    EXPECT_TRUE(Becomes(tag, wxString::FromUTF8("abpasted \xe6\x96\x87 text")));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, "ab"));
    RedoKey(true);
    EXPECT_TRUE(Becomes(tag, wxString::FromUTF8("abpasted \xe6\x96\x87 text")));

    // Pasted over a selection: the selection's removal and the paste are
    // one step.
    Key(WXK_HOME, wxMOD_CONTROL);
    Key(WXK_RIGHT, wxMOD_SHIFT);
    Key(WXK_RIGHT, wxMOD_SHIFT);
    Key('v', wxMOD_CONTROL);
    ASSERT_TRUE(
        Becomes(tag, wxString::FromUTF8("pasted \xe6\x96\x87 textpasted \xe6\x96\x87 text")));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, wxString::FromUTF8("abpasted \xe6\x96\x87 text")));
}

// Files dropped on the editor, and on the drawn text before editing, are
// a step each.
TEST_F(Undo, ADropIsOneStep)
{
    const auto drop = [](wxWindow* target, const std::vector<wxString>& files) {
        // The event owns the array of names.
        auto* names = new wxString[files.size()];
        std::copy(files.begin(), files.end(), names);
        wxDropFilesEvent event(wxEVT_DROP_FILES, int(files.size()), names);
        event.SetEventObject(target);
        target->ProcessWindowEvent(event);
    };
    Tag* tag = ShownNote(wxPoint(200, 150));
    tag->SetText("notes ");
    drop(tag, {"/a/b"});
    ASSERT_EQ(tag->GetText(), "notes file:/a/b\n");

    TagTextCtrl* editor = EnterEditing(tag);
    editor->SetInsertionPointEnd();
    TypeLines({"x"});
    ASSERT_TRUE(Becomes(tag, "notes file:/a/b\nx"));
    drop(editor, {"/c d/e", "/f"});
    ASSERT_EQ(tag->GetText(), "notes file:/a/b\nxfile:/c d/e\nfile:/f\n");

    UndoKey();
    EXPECT_TRUE(Becomes(tag, "notes file:/a/b\nx"));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, "notes file:/a/b\n"));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, "notes ")) << "the drop on the drawn text";
    RedoKey();
    EXPECT_TRUE(Becomes(tag, "notes file:/a/b\n"));
}

// The history lives as long as the note: editing ended by Escape, or by
// the keyboard going elsewhere, and begun again, undoes what was typed
// before; a text set from outside in between (another machine's change)
// is a step of its own.
TEST_F(Undo, TheHistoryOutlivesTheEndOfEditing)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    Tag* elsewhere = ShownNote(wxPoint(900, 150));
    EnterEditing(tag);
    TypeLines({"first"});
    ASSERT_TRUE(Becomes(tag, "first"));
    Key(WXK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !tag->IsEditing(); }));

    EnterEditing(tag);
    tag->GetTextCtrl()->SetInsertionPointEnd();
    TypeLines({"second"});
    ASSERT_TRUE(Becomes(tag, "firstsecond")) << "a new editing starts a step of its own";
    elsewhere->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !tag->IsEditing(); }));
    tag->SetText("firstsecond, changed elsewhere");

    EnterEditing(tag);
    UndoKey();
    EXPECT_TRUE(Becomes(tag, "firstsecond"));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, "first"));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, ""));
    RedoKey();
    EXPECT_TRUE(Becomes(tag, "first"));
}

// Typing stopped at the text's limit is no step: the history still fits
// the text, and undo takes back what was typed.
TEST_F(Undo, TypingRefusedAtTheLimitIsNoStep)
{
    TagTextCtrl::SetLengthLimitForTesting(6);
    Tag* tag = ShownNote(wxPoint(200, 150));
    EnterEditing(tag);
    TypeLines({"abcdefghij"});
    ASSERT_TRUE(Becomes(tag, "abcdef"));
    UndoKey();
    EXPECT_TRUE(Becomes(tag, ""));
    RedoKey();
    EXPECT_TRUE(Becomes(tag, "abcdef"));
    TagTextCtrl::SetLengthLimitForTesting(0);
}

// While an input method composes (its text shown but not yet given to the
// note), Escape and the undo keys are the input method's: Escape cancels a
// conversion, and editing goes on.
TEST_F(Undo, WhileAnInputMethodComposesItsKeysAreItsOwn)
{
    Tag* tag = ShownNote(wxPoint(200, 150));
    TagTextCtrl* editor = EnterEditing(tag);
    TypeLines({"ab"});
    ASSERT_TRUE(Becomes(tag, "ab"));
    // What GTK's text view tells when an input method starts composing,
    // and when it has given its text or cancelled.
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(editor->GetHandle()));
    g_signal_emit_by_name(view, "preedit-changed", u8"にほんご");
    UndoKey();
    Key(WXK_ESCAPE);
    EXPECT_TRUE(Stays(tag, "ab"));
    ASSERT_EQ(tag->GetTextCtrl(), editor) << "Escape ended editing";

    g_signal_emit_by_name(view, "preedit-changed", "");
    UndoKey();
    EXPECT_TRUE(Becomes(tag, ""));
    Key(WXK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !tag->IsEditing(); }));
}
