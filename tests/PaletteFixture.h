// A fixture for tests of the shell's windows on the X server: the real
// palette as the top window that every note reports to, made hidden; and at
// the end the saver stopped, every note and the palette closed, and the end
// of the session undone for the next test.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include "app/SessionEnd.h"
#include "app/StoreSaver.h"
#include "note/window/Tag.h"
#include "palette/MyFrame.h"
#include "palette/MyTreeCtrl.h"
#include "tests/NoteFixture.h"
#include "ui/Labels.h"

class PaletteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        palette = new MyFrame(Labels::PaletteTitle(), wxPoint(50, 50), wxDefaultSize);
        wxTheApp->SetTopWindow(palette);
    }

    void TearDown() override
    {
        StoreSaver::Stop();
        EXPECT_TRUE(wxtest::CloseAllNotes()) << "a note outlived the test";
        if (palette)
            palette->Destroy();
        wxtest::Pump();
        SessionEnd::ResetForTesting();
    }

    // Gone once the test has closed it.
    wxWeakRef<MyFrame> palette;
};

// The same with the palette shown and settled where the window manager put
// it, and notes made on the screen with their items.
class ShownPaletteFixture : public PaletteFixture
{
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        palette->Show(true);
        tree = palette->GetTree();
        // The window manager frames and activates a new window a little
        // after it is shown; clicks before that land where it no longer is.
        ASSERT_TRUE(wxtest::WaitFor(
            [&] { return tree->GetScreenRect().width > 0 && palette->IsShownOnScreen(); }));
        wxtest::WaitFor([&] { return palette->IsActive(); }, 2000);
        wxtest::PumpFor(50);
    }

    // A shown free note with `text` at `pos`, with its item in the tree
    // unless the tree is narrowed. A failure is told at the caller's line.
    Tag* Note(const wxString& text, const wxPoint& pos, wxtest::CalledAt at = wxtest::CalledAt())
    {
        auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
        // A new note's text is empty already (and tells nobody).
        if (!text.empty())
            tag->SetText(text);
        tag->MoveTo(pos);
        tag->Show(true);
        const bool item = !tree->IsFiltered();
        if (!wxtest::WaitFor([&] {
                return wxtest::RealPosition(tag) == pos && tree->GetItem(tag).IsOk() == item;
            }))
            ADD_FAILURE_AT(at.file, at.line) << "note " << text << " did not come onto the screen"
                                             << (item ? " with its item in the tree" : "");
        Settle();
        return tag;
    }
    Tag* Note(const char* utf8, const wxPoint& pos, wxtest::CalledAt at = wxtest::CalledAt())
    {
        return Note(wxString::FromUTF8(utf8), pos, at);
    }

    // A note as a store holds it: at (x, 100), 200x150 with a take-in area
    // 100 high, shown or not, held by the note at `parent` (or free, -1).
    static NoteRecord Stored(int x, bool show, int parent)
    {
        NoteRecord r;
        r.x = x;
        r.y = 100;
        r.w = 200;
        r.h = 150;
        r.clipHeight = 100;
        r.show = show;
        r.parent = parent;
        return r;
    }

    // Waits until the palette has handled every note event posted so far.
    void Settle()
    {
        wxtest::WaitFor([] { return !wxTheApp->HasPendingEvents(); });
        wxtest::Pump();
    }

    MyTreeCtrl* tree = nullptr;
};
