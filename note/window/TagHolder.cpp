#include "note/window/TagHolder.h"

#include <wx/timer.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "note/window/Tag.h"
#include "res/Images.h"
#include "ui/Desktop.h"

// Maps the holders that wait at a start, a slice at a time.
class SlicePacer : public wxTimer
{
public:
    static constexpr size_t kSlice = 50;
    // How often it looks whether the last slice is drawn, and how many looks
    // it waits at most before it maps the next slice anyway.
    static constexpr int kLookMs = 5;
    static constexpr int kMostLooks = 100;

    std::deque<TagHolder*> waiting;
    std::vector<TagHolder*> lastSlice;
    bool collecting = false;

    void Forget(TagHolder* holder)
    {
        waiting.erase(std::remove(waiting.begin(), waiting.end(), holder), waiting.end());
        lastSlice.erase(std::remove(lastSlice.begin(), lastSlice.end(), holder), lastSlice.end());
    }

    void Notify() override
    {
        const bool drawn = std::all_of(lastSlice.begin(), lastSlice.end(),
                                       [](const TagHolder* h) { return Desktop::HasDrawn(h); });
        if (!drawn && ++_looks < kMostLooks)
            return;
        _looks = 0;
        lastSlice.clear();
        while (!waiting.empty() && lastSlice.size() < kSlice) {
            TagHolder* holder = waiting.front();
            waiting.pop_front();
            holder->_waitingForSlice = false;
            holder->ShowWithoutActivating();
            lastSlice.push_back(holder);
        }
        if (waiting.empty() && !collecting)
            Stop();
    }

private:
    int _looks = 0;
};

// Looks, a little after the window manager said that it moved a holder to a
// place the program did not ask for, where the X server has the holder:
// while it frames a new window, the manager tells of places on the way.
class MoveCheck : public wxTimer
{
public:
    static constexpr int kAfterMs = 100;
    std::vector<TagHolder*> holders;

    void Add(TagHolder* holder)
    {
        if (std::find(holders.begin(), holders.end(), holder) == holders.end())
            holders.push_back(holder);
        if (!IsRunning())
            StartOnce(kAfterMs);
    }
    void Forget(TagHolder* holder)
    {
        holders.erase(std::remove(holders.begin(), holders.end(), holder), holders.end());
    }
    void Notify() override
    {
        std::vector<TagHolder*> now;
        now.swap(holders);
        for (TagHolder* holder : now)
            holder->_checkPlace();
    }
};

namespace {
std::unique_ptr<SlicePacer> pacer;
std::unique_ptr<MoveCheck> moveCheck;
} // namespace

TagHolder::TagHolder(const wxString& title, const wxPoint& pos, const wxSize& size, bool stayOnTop)
    // No border hides the decorations; the resize flag keeps GTK from fixing
    // the window's size at the size it has when it is first shown.
    : wxFrame(nullptr, wxID_ANY, title, pos, size,
              wxBORDER_NONE | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR |
                  (stayOnTop ? wxSTAY_ON_TOP : 0)),
      _place(pos == wxDefaultPosition ? wxPoint(0, 0) : pos), _wantedSize(GetClientSize())
{
    SetIcons(LoadAppIconBundle());
    Bind(wxEVT_SIZE, &TagHolder::OnSize, this);
    Desktop::OnMovedByWindowManager(this, [this](const wxPoint& at) { _movedTo(at); });
    Bind(wxEVT_ACTIVATE, &TagHolder::OnActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &TagHolder::OnClose, this);
}

TagHolder::~TagHolder()
{
    _leaveSlices();
    if (_note)
        _note->_holderGone();
}

void TagHolder::Adopt(Tag* note)
{
    _note = note;
}

void TagHolder::ShowInPlace()
{
    if (IsShown() || _waitingForSlice)
        return;
    Desktop::PinPosition(this, _place);
    _ask(_place);
    if (pacer && (pacer->collecting || pacer->IsRunning())) {
        _waitingForSlice = true;
        pacer->waiting.push_back(this);
        return;
    }
    ShowWithoutActivating();
}

void TagHolder::WaitForSlices()
{
    if (!pacer)
        pacer = std::make_unique<SlicePacer>();
    pacer->collecting = true;
}

void TagHolder::MapWaiting()
{
    if (!pacer)
        return;
    pacer->collecting = false;
    pacer->Notify();
    if (!pacer->waiting.empty())
        pacer->Start(SlicePacer::kLookMs);
}

size_t TagHolder::Waiting()
{
    return pacer ? pacer->waiting.size() : 0;
}

void TagHolder::TakeMovesNow()
{
    if (!moveCheck)
        return;
    moveCheck->Stop();
    moveCheck->Notify();
}

void TagHolder::_leaveSlices()
{
    if (pacer)
        pacer->Forget(this);
    if (moveCheck)
        moveCheck->Forget(this);
    _waitingForSlice = false;
}

bool TagHolder::Show(bool show)
{
    if (!show && _waitingForSlice)
        _leaveSlices();
    return wxFrame::Show(show);
}

bool TagHolder::Destroy()
{
    _leaveSlices();
    return wxFrame::Destroy();
}

bool TagHolder::SendIdleEvents(wxIdleEvent& event)
{
    return IsShown() && wxFrame::SendIdleEvents(event);
}

void TagHolder::RaiseWithoutActivating()
{
    Desktop::RaiseWithoutActivating(this);
}

bool TagHolder::OffsetOf(const wxWindow* win, wxPoint* offset) const
{
    // The toolkit's own record of where it put each child window: it is
    // current as soon as a window is moved, while GTK and the X server
    // catch up later. A child's position is relative to the visible client
    // area of its parent; the windows of a note have no borders.
    wxPoint sum(0, 0);
    for (const wxWindow* w = win; w != this; w = w->GetParent()) {
        if (!w || w->IsTopLevel())
            return false;
        sum += w->GetPosition() + w->GetClientAreaOrigin();
    }
    *offset = sum;
    return true;
}

bool TagHolder::IsMapped() const
{
    return Desktop::IsMapped(this);
}

wxPoint TagHolder::GetPlace() const
{
    return _place;
}

void TagHolder::SetPlace(const wxRect& rect)
{
    const bool moves = _place != rect.GetPosition();
    // The toolkit skips a move to the place it believes the window has,
    // and that belief may be stale.
    const bool skipped = moves && GetPosition() == rect.GetPosition();
    _place = rect.GetPosition();
    if (moves)
        _ask(_place);
    _wantedSize = rect.GetSize();
    _resizeRetries = 0;
    SetSize(rect.x, rect.y, rect.width, rect.height, wxSIZE_ALLOW_MINUS_ONE);
    if (skipped && IsMapped())
        Desktop::PinPosition(this, _place);
}

bool TagHolder::_onTheWay(const wxPoint& at)
{
    // Where the program put it last: it has come; or on its way there (a
    // drag's steps).
    if (_asked.empty())
        return false;
    if (at == _asked.back()) {
        _asked.clear();
        return true;
    }
    return std::find(_asked.begin(), _asked.end(), at) != _asked.end();
}

void TagHolder::_movedTo(const wxPoint& at)
{
    if (_onTheWay(at) || !_note || at == _place)
        return;
    if (!moveCheck)
        moveCheck = std::make_unique<MoveCheck>();
    moveCheck->Add(this);
}

void TagHolder::_checkPlace()
{
    // Moved by the window manager (the user dragged it with the manager's
    // keys, or chose its Move menu) or by another program: the note's
    // place from now on, and saved as such.
    wxPoint at;
    if (!_note || !IsShown() || !Desktop::MappedOnServer(this) ||
        !Desktop::PlaceOnServer(this, &at))
        return;
    if (_onTheWay(at))
        return;
    _asked.clear();
    if (at == _place)
        return;
    _place = at;
    _note->_movedFromOutside();
}

void TagHolder::_ask(const wxPoint& place)
{
    // A drag asks for many places in a row; the server's answers come soon.
    static constexpr size_t kRemembered = 64;
    if (_asked.size() == kRemembered)
        _asked.erase(_asked.begin());
    _asked.push_back(place);
}

void TagHolder::SetWantedSize(const wxSize& size)
{
    _wantedSize = size;
    _resizeRetries = 0;
    SetClientSize(size);
}

void TagHolder::OnSize(wxSizeEvent& event)
{
    event.Skip(false);
    if (GetClientSize() != _wantedSize && _resizeRetries < 3) {
        ++_resizeRetries;
        CallAfter([this] {
            if (GetClientSize() != _wantedSize)
                SetClientSize(_wantedSize);
        });
    }
    if (_note)
        _note->_setClientPlace(_wantedSize);
}

void TagHolder::OnActivate(wxActivateEvent&)
{
    // Activating a note must not move the keyboard focus into its text.
}

void TagHolder::OnClose(wxCloseEvent& event)
{
    if (_note && !_note->Close(!event.CanVeto()) && event.CanVeto()) {
        event.Veto();
        return;
    }
    Destroy();
}
