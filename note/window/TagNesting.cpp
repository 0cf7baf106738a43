// A note's take-in area and the notes it holds: opening and closing the
// area, taking a note in and giving it back, the drop search at the end of
// a move, the nesting depths, and what the area scrolls over.
#include <wx/log.h>

#include <algorithm>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"
#include "note/window/TagTextCtrl.h"
#include "ui/ids.h"

// ---------------------------------------------------------------------------
// The take-in area

TagClipPanel* Tag::GetClipPanel()
{
    if (!_clipPanel) {
        _needWindow();
        _clipPanel = new TagClipPanel(this, this);
        _clipPanel->Hide();
        _applyLayout();
    }
    return _clipPanel;
}

void Tag::SetOpen(bool open)
{
    const wxSize size = GetSize();
    if (open && _layout.GetArea() == NoteLayout::Area::OpensWhenShown) {
        // Its height holds the area already.
        _openAsStored();
        return;
    }
    if (open && !_layout.IsOpen()) {
        GetClipPanel();
        SetNoteSize(wxSize(size.x, _layout.Open(size.y)));
        _applyLayout();
        _calcClipAreaSize();
    } else if (!open && _layout.IsStoredOpen()) {
        SetNoteSize(wxSize(size.x, _layout.Close(size.y)));
        _applyLayout();
    }
    _updateMinSize();
}

void Tag::_openAsStored()
{
    GetClipPanel();
    _layout.Open(GetSize().y);
    _updateMinSize();
    _applyLayout();
    _calcClipAreaSize();
}

void Tag::_applyLayout()
{
    const wxSize size = GetSize();
    _layout.Fit(size.y);
    if (_clipPanel) {
        // Closed, the area waits where it will open, so that the notes it
        // holds keep their places on the screen.
        const NoteLayout::Rect area = _layout.AreaRect(size.x, size.y);
        _clipPanel->SetSize(area.x, area.y, area.w, area.h);
        _clipPanel->Show(_layout.IsOpen());
    }
    if (_editor)
        _editor->SetSize(GetPartRect(Part::Text));
    Refresh();
}

void Tag::_updateMinSize()
{
    // Open, a note is at least as high as both its panes at their least.
    const int minHeight = _layout.MinHeight();
    if (GetMinSize() != wxSize(NoteGeometry::kMinWidth, minHeight))
        SetSizeHints(NoteGeometry::kMinWidth, minHeight);
    if (GetSize().y < minHeight)
        SetNoteSize(wxSize(GetSize().x, minHeight));
}

// ---------------------------------------------------------------------------
// Taking in and giving back

bool Tag::Takein(Tag* tag, bool flash)
{
    const bool taken = _takein(tag, false);
    if (taken && flash)
        Flash();
    return taken;
}

void Tag::TakeinAsStored(Tag* tag)
{
    // Into the area where it will open, so that the note keeps its stored
    // place on the screen.
    const bool wasOpen = IsOpen();
    if (!wasOpen)
        SetOpen(true);
    _takein(tag, true);
    if (!wasOpen)
        SetOpen(false);
}

bool Tag::_takein(Tag* tag, bool evenHidden)
{
    wxLogMessage("%s", wxString('-', 53));
    wxLogMessage("%s", wxString::Format("Tag(%d)::Takein(%d) ", _id, tag->_id));
    if (tag == this)
        return false;
    for (const Tag* p = this; p && !evenHidden; p = p->_parent)
        if (!p->IsShown())
            return false;
    if (TagList::IsSelfOrAncestor(tag, this))
        return false;

    // A note that would stick out to the left of or above the visible area
    // is pushed to its edge.
    TagClipPanel* area = GetClipPanel();
    wxPoint place = ScreenToWindow(area, tag->GetScreenPosition());
    place.x = std::max(place.x, 0);
    place.y = std::max(place.y, 0);
    Tag* formerHolder = tag->_parent;
    tag->_attachToArea(area, WindowToScreen(area, place));
    tag->_parent = this;
    if (formerHolder)
        formerHolder->_heldChanged();

    _heldChanged();
    tag->_calcLevels();
    PostNoteEventToTop(wxEVT_MY_TAG_REPARENTED, tag);
    _changed();
    return true;
}

void Tag::Discharge(Tag* tag)
{
    const wxPoint place = tag->GetScreenPosition();
    tag->_parent = nullptr;
    tag->_detachToDesktop(place);
    _heldChanged();
    tag->_calcLevels();
    PostNoteEventToTop(wxEVT_MY_TAG_REPARENTED, tag);
    _changed();
}

template <class Visit> void Tag::_forEachHeld(Visit visit) const
{
    if (!_clipPanel)
        return;
    for (wxWindow* child : _clipPanel->GetChildren())
        if (auto* note = dynamic_cast<Tag*>(child); note && !note->_closing)
            if (!visit(note))
                return;
}

std::vector<Tag*> Tag::GetHeldNotes() const
{
    std::vector<Tag*> held;
    _forEachHeld([&held](Tag* note) {
        held.push_back(note);
        return true;
    });
    return held;
}

bool Tag::HoldsNotes() const
{
    bool holds = false;
    _forEachHeld([&holds](Tag*) {
        holds = true;
        return false;
    });
    return holds;
}

void Tag::_heldChanged()
{
    // The fold button shows whether the area holds notes.
    RefreshRect(GetPartRect(Part::Fold));
    _calcClipAreaSize();
}

void Tag::_calcLevels()
{
    // Only a moved note and the notes it holds change their depth.
    _level = _parent ? _parent->_level + 1 : 0;
    _forEachHeld([](Tag* held) {
        held->_calcLevels();
        return true;
    });
}

void Tag::_calcClipAreaSize()
{
    if (!_clipPanel)
        return;
    // The area scrolls over exactly what it holds: up to the bottom right
    // corner of the held note that reaches furthest.
    int width = 0, height = 0;
    const wxPoint view = _clipPanel->GetViewStart();
    _forEachHeld([&](Tag* note) {
        const wxRect r = note->GetNoteScreenRect();
        const wxPoint end =
            ScreenToWindow(_clipPanel, wxPoint(r.GetRight() + 1, r.GetBottom() + 1)) + view;
        width = std::max(width, end.x);
        height = std::max(height, end.y);
        return true;
    });
    _clipPanel->SetReach(wxSize(width, height));
}

// ---------------------------------------------------------------------------
// Where a moved note lands

bool Tag::IsinClipPanel(const wxRect& r) const
{
    if (!_clipPanel || !_clipPanel->IsShown() || !_layout.IsOpen())
        return false;
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    const wxRect part = GetPartRect(Part::Area);
    wxRect area(WindowToScreen(this, part.GetPosition()), part.GetSize());
    // Only what shows of the area takes notes in: a held note's area ends
    // where the areas that hold it end.
    for (const Tag* up = _parent; up && !area.IsEmpty(); up = up->_parent) {
        const wxRect outer = up->GetPartRect(Part::Area);
        area.Intersect(wxRect(WindowToScreen(up, outer.GetPosition()), outer.GetSize()));
    }
    return area.Contains(centre);
}

void Tag::_dropOnCandidates()
{
    // The deepest notes first: a note inside another wins over its holder.
    NoteBoard::SortByLevel();
    const TagList& notes = NoteBoard::Notes();
    const std::vector<Tag*> candidates(notes.begin(), notes.end());
    const wxRect rect = GetNoteScreenRect();
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        Tag* candidate = *it;
        if (candidate == this || !candidate->IsShown())
            continue;
        if (candidate->IsinClipPanel(rect) && candidate->Takein(this))
            return;
    }
}
