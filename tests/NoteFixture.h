// A fixture for tests of notes on the X server: a stand-in palette that
// records note events, and every note closed at the end.
#pragma once

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>

#include "note/window/Tag.h"
#include "tests/WxTest.h"

namespace wxtest {
// Where the X server has a window, not where the toolkit remembers it.
inline wxPoint RealPosition(const wxWindow* win)
{
    return win->ClientToScreen(wxPoint(0, 0));
}
wxPoint CentreOf(const wxWindow* win);
// A part the note draws: where it lies on the screen, and its centre.
wxRect PartOnScreen(const Tag* tag, Tag::Part part);
wxPoint CentreOf(const Tag* tag, Tag::Part part);

// Real pointer input: a click, and a drag in small steps.
void Click(const wxPoint& at, int button = wxMOUSE_BTN_LEFT);
// Brings the pointer in from outside to `at`.
void MovePointer(const wxPoint& at);
void Drag(const wxPoint& from, const wxPoint& to, int steps = 6);
// Turns the mouse wheel down by `clicks` notches where the pointer is;
// false when xdotool could not.
bool TurnWheelDown(int clicks);
// Closes every note by force and waits until all are gone; false when a
// note is left.
bool CloseAllNotes();
// The note at `index` of the registry, and a note's index there (-1 for
// none).
Tag* NoteAt(size_t index);
int IndexOf(const Tag* tag);

// Whether the X server shows a note's strip in the flash colour now.
bool StripIsFlashing(const Tag* tag);

// Whether the X server shows, somewhere in `where` (a button the note
// draws), the built-in image `name` as drawn for `scale`, in the screen's
// pixels one for one; the second waits a while for it first.
testing::AssertionResult ShowsImage(const wxRect& where, const char* name, int scale);
testing::AssertionResult ComesToShowImage(const wxRect& where, const char* name, int scale);
} // namespace wxtest

using wxtest::CentreOf;
using wxtest::Click;
using wxtest::Drag;
using wxtest::PartOnScreen;
using wxtest::RealPosition;

class NoteTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A shown free note at `pos`, there for real on the X server with its
    // windows laid out (a failure is told at the caller's line).
    static Tag* ShownNote(const wxPoint& pos, wxtest::CalledAt at = wxtest::CalledAt());

    wxtest::EventRecorder* recorder = nullptr;
};
