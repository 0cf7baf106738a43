#include "tests/NoteFixture.h"

#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstddef>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TitleStrip.h"
#include "res/Images.h"

using wxtest::Pump;
using wxtest::WaitFor;

void NoteTest::SetUp()
{
    recorder = new wxtest::EventRecorder;
}

bool wxtest::CloseAllNotes()
{
    if (wxWindow* captured = wxWindow::GetCapture())
        captured->ReleaseMouse();
    for (Tag* tag : NoteBoard::Notes())
        tag->Close(true);
    return WaitFor([] { return NoteBoard::Notes().IsEmpty(); });
}

Tag* wxtest::NoteAt(size_t index)
{
    const TagList& notes = NoteBoard::Notes();
    return index < notes.GetCount() ? *(notes.begin() + static_cast<std::ptrdiff_t>(index))
                                    : nullptr;
}

int wxtest::IndexOf(const Tag* tag)
{
    const TagList& notes = NoteBoard::Notes();
    const auto found = std::find(notes.begin(), notes.end(), tag);
    return found == notes.end() ? -1 : static_cast<int>(found - notes.begin());
}

bool wxtest::StripIsFlashing(const Tag* tag)
{
    // The middle of the plain strip, as the X server shows it.
    return ScreenPixel(CentreOf(tag, Tag::Part::Strip)) == TitleStrip::FlashColour();
}

void NoteTest::TearDown()
{
    EXPECT_TRUE(wxtest::CloseAllNotes()) << "a note outlived the test";
    recorder->Destroy();
    Pump();
}

Tag* NoteTest::ShownNote(const wxPoint& pos, wxtest::CalledAt at)
{
    auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    tag->MoveTo(pos);
    tag->Show(true);
    // The note gets its place on the screen once the window manager has
    // mapped its holder.
    if (!WaitFor([&] { return RealPosition(tag) == pos; }))
        ADD_FAILURE_AT(at.file, at.line)
            << "the note came to " << RealPosition(tag).x << "," << RealPosition(tag).y
            << " instead of " << pos.x << "," << pos.y;
    // Showing a note does not activate it: no window manager's activation
    // is on its way to swallow a press.
    return tag;
}

wxRect wxtest::PartOnScreen(const Tag* tag, Tag::Part part)
{
    const wxRect r = tag->GetPartRect(part);
    return wxRect(Tag::WindowToScreen(tag, r.GetPosition()), r.GetSize());
}

wxPoint wxtest::CentreOf(const Tag* tag, Tag::Part part)
{
    const wxRect r = PartOnScreen(tag, part);
    return r.GetPosition() + r.GetSize() / 2;
}

wxPoint wxtest::CentreOf(const wxWindow* win)
{
    const wxRect r = win->GetScreenRect();
    return r.GetPosition() + r.GetSize() / 2;
}

namespace {
// The pointer comes from outside, as a hand would bring it (a button that a
// window opened under a resting pointer has not seen it enter), and the
// window under it sees it arrive before any press.
void BringPointerTo(wxUIActionSimulator& sim, const wxPoint& at)
{
    sim.MouseMove(wxPoint(0, 0));
    Pump();
    sim.MouseMove(at);
    WaitFor([&] { return wxGetMousePosition() == at; });
    wxtest::PumpFor(30);
}
} // namespace

void wxtest::MovePointer(const wxPoint& at)
{
    wxUIActionSimulator sim;
    BringPointerTo(sim, at);
}

void wxtest::Click(const wxPoint& at, int button)
{
    wxUIActionSimulator sim;
    BringPointerTo(sim, at);
    sim.MouseDown(button);
    wxtest::PumpFor(30);
    sim.MouseUp(button);
    Pump();
}

void wxtest::Drag(const wxPoint& from, const wxPoint& to, int steps)
{
    wxUIActionSimulator sim;
    BringPointerTo(sim, from);
    sim.MouseDown();
    Pump();
    for (int i = 1; i <= steps; ++i) {
        sim.MouseMove(from + (to - from) * i / steps);
        Pump();
    }
    sim.MouseUp();
    Pump();
}

bool wxtest::TurnWheelDown(int clicks)
{
    // Through the X server. Not wxEXEC_SYNC alone: it would disable every
    // window meanwhile, and the wheel would go nowhere.
    const wxString command = wxString::Format("xdotool click --repeat %d 5", clicks);
    if (wxExecute(command, wxEXEC_SYNC | wxEXEC_NODISABLE) != 0)
        return false;
    wxtest::PumpFor(200);
    return true;
}

namespace {
bool SameAt(const wxImage& shown, const wxImage& image, int left, int top)
{
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (shown.GetRed(left + x, top + y) != image.GetRed(x, y) ||
                shown.GetGreen(left + x, top + y) != image.GetGreen(x, y) ||
                shown.GetBlue(left + x, top + y) != image.GetBlue(x, y))
                return false;
        }
    }
    return true;
}
} // namespace

testing::AssertionResult wxtest::ShowsImage(const wxRect& where, const char* name, int scale)
{
    const wxBitmap drawn = LoadImageBitmap(name, scale);
    if (!drawn.IsOk())
        return testing::AssertionFailure() << name << " has no drawing for scale " << scale;
    const wxImage image = drawn.ConvertToImage();
    const wxImage shown = wxtest::ScreenImage(where);
    for (int top = 0; top + image.GetHeight() <= shown.GetHeight(); ++top)
        for (int left = 0; left + image.GetWidth() <= shown.GetWidth(); ++left)
            if (SameAt(shown, image, left, top))
                return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the button's " << shown.GetWidth() << "x" << shown.GetHeight()
           << " screen pixels hold no " << name << " drawn " << image.GetWidth() << "x"
           << image.GetHeight() << " for scale " << scale;
}

testing::AssertionResult wxtest::ComesToShowImage(const wxRect& where, const char* name, int scale)
{
    WaitFor([&] { return bool(ShowsImage(where, name, scale)); }, 3000);
    return ShowsImage(where, name, scale);
}
