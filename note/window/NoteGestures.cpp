/*
 * Turns the mouse events that Tag passes on into button clicks, sash moves and double clicks.
 * Button and sash gestures run from Press through Motion to Release, or end early in CaptureLost,
 * and hold the mouse capture meanwhile. Painting reads the button state back through LookOf, so a
 * change of state is followed or preceded by a repaint request.
 */
#include "note/window/NoteGestures.h"

#include <wx/settings.h>

#include <cstdlib>

#include "note/window/Tag.h"
#include "ui/Labels.h"

// ---------------------------------------------------------------------------
// StripButtons

namespace {
bool IsButton(NoteLayout::Part part)
{
    return part == NoteLayout::Part::Fold || part == NoteLayout::Part::Hide;
}
} // namespace

TitleStrip::Look StripButtons::LookOf(Part button) const
{
    // A held button with the pointer off it stays lit; while it is held, the other button looks
    // normal.
    if (_pressed == button)
        return _hovered == button ? TitleStrip::Look::Pressed : TitleStrip::Look::Hovered;
    return _hovered == button && _pressed == Part::Nothing ? TitleStrip::Look::Hovered
                                                           : TitleStrip::Look::Normal;
}

void StripButtons::RefreshButton(Part button)
{
    if (button != Part::Nothing)
        _note->RefreshRect(_note->GetPartRect(button));
}

void StripButtons::Hover(Part part)
{
    if (!IsButton(part))
        part = Part::Nothing;
    // Motion within one part stops here, without repainting or setting the tooltip again.
    if (part == _hovered)
        return;
    RefreshButton(_hovered);
    _hovered = part;
    RefreshButton(part);
    // The tooltip of the button under the pointer.
    if (part == Part::Fold)
        _note->SetToolTip(Labels::FoldTooltip());
    else if (part == Part::Hide)
        _note->SetToolTip(Labels::HideTooltip());
    else
        _note->UnsetToolTip();
}

void StripButtons::Press(Part button)
{
    // Hovering first makes LookOf answer Pressed at once, even if no motion came before the press.
    Hover(button);
    _pressed = button;
    RefreshButton(button);
    if (!_note->HasCapture())
        _note->CaptureMouse();
}

void StripButtons::Motion(Part part)
{
    // Held down, a button looks pressed only while the pointer is on it.
    const Part over = part == _pressed ? _pressed : Part::Nothing;
    if (over == _hovered)
        return;
    _hovered = over;
    RefreshButton(_pressed);
}

StripButtons::Part StripButtons::Release(Part part)
{
    // Kept aside because the state is cleared before the capture goes; pressing Fold and releasing
    // over Hide yields Nothing.
    const Part pressed = _pressed;
    _pressed = Part::Nothing;
    if (_note->HasCapture())
        _note->ReleaseMouse();
    RefreshButton(pressed);
    return part == pressed ? pressed : Part::Nothing;
}

void StripButtons::CaptureLost()
{
    // Repaint while _pressed still names the button; with none held this does nothing.
    RefreshButton(_pressed);
    _pressed = Part::Nothing;
}

// ---------------------------------------------------------------------------
// SashDrag

void SashDrag::Press(int y)
{
    _dragging = true;
    _grab = y - _note->GetPartRect(NoteLayout::Part::Sash).y;
    if (!_note->HasCapture())
        _note->CaptureMouse();
}

void SashDrag::Motion(int y, bool leftDown)
{
    if (!leftDown)
        return;
    // Keeps the grabbed point under the pointer: with the sash at 130 pressed at 133, a pointer at
    // 150 puts its top at 147, passed on less the border.
    _note->_layout.MoveSash(y - _grab - NoteLayout::kBorder, _note->GetSize().y);
    _note->_applyLayout();
}

void SashDrag::Release()
{
    _dragging = false;
    if (_note->HasCapture())
        _note->ReleaseMouse();
    _note->_calcClipAreaSize();
    Tag::_changed();
}

void SashDrag::CaptureLost()
{
    // Tag reports a lost capture to every gesture, so only a running drag counts as a change.
    if (!_dragging)
        return;
    _dragging = false;
    Tag::_changed();
}

// ---------------------------------------------------------------------------
// DoubleClicks

bool DoubleClicks::IsSecondPress(const wxPoint& screen, long timeMs)
{
    if (timeMs == 0)
        return false;
    const long since = timeMs - _lastTime;
    const bool second =
        _lastTime != 0 && since >= 0 && since <= wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) &&
        std::abs(screen.x - _lastAt.x) <= wxSystemSettings::GetMetric(wxSYS_DCLICK_X) &&
        std::abs(screen.y - _lastAt.y) <= wxSystemSettings::GetMetric(wxSYS_DCLICK_Y);
    _lastAt = screen;
    // Zero stops a third quick press from pairing with the second.
    _lastTime = second ? 0 : timeMs;
    return second;
}
