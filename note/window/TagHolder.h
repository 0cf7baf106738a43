// The undecorated top-level window that carries a free note on the desktop.
// It has no caption, no border of its own and no taskbar entry; the note
// fills it and draws its own resize border.
#pragma once

#include <wx/frame.h>

#include <vector>

class Tag;

class TagHolder : public wxFrame
{
public:
    TagHolder(const wxString& title, const wxPoint& pos, const wxSize& size, bool stayOnTop);
    ~TagHolder() override;

    Tag* GetNote() const { return _note; }
    void Adopt(Tag* note);
    // The note has moved elsewhere; the holder only waits to be destroyed.
    void Release() { _note = nullptr; }

    // Shows the holder at its place without activating it. The place is
    // given to the window manager as one the user chose, so that the manager
    // does not place the window itself when it maps it. While the notes of
    // a start are mapped in slices, the holder waits for its slice.
    void ShowInPlace();

    // At a start, the holders shown from now on wait, and MapWaiting() then
    // maps them a slice at a time, each slice once the one before it is on
    // the screen and drawn. Mapped all at once, every map would walk the
    // toolkit's list of the windows still waiting for their first drawing,
    // which the window manager's pace makes long: a cost that grows as the
    // square of the notes.
    static void WaitForSlices();
    static void MapWaiting();
    // How many holders still wait for their slice.
    static size_t Waiting();
    // Takes in at once the moves that the window manager told of and that
    // are still to be checked with the X server: before the last save.
    static void TakeMovesNow();

    bool Show(bool show = true) override;
    bool Destroy() override;
    // A hidden holder needs no idle time: its note and every window in it
    // are hidden too.
    bool SendIdleEvents(wxIdleEvent& event) override;
    // Puts the holder above the other windows without activating it, as
    // Raise() (which asks the window manager to activate it) would.
    void RaiseWithoutActivating();

    // Where the client area of `win`, a window inside the holder, lies
    // relative to the holder's client area. False when `win` is not inside.
    bool OffsetOf(const wxWindow* win, wxPoint* offset) const;

    // The holder's place on the screen, as the program gave it. Only the
    // program moves a note's holder; the toolkit's own record of a frame
    // without decorations is overwritten by the window manager's configure
    // events, and the X server's answer is unsettled while a window is
    // being mapped.
    wxPoint GetPlace() const;
    void SetPlace(const wxRect& rect);
    // The size the program gave the holder; the note always has it.
    wxSize GetWantedSize() const { return _wantedSize; }
    void SetWantedSize(const wxSize& size);

private:
    void OnSize(wxSizeEvent& event);
    // The window manager says the holder is at `at`; the X server is asked
    // a little later where it is.
    void _movedTo(const wxPoint& at);
    void _checkPlace();
    // Whether `at` is a place the program asked for since the holder was
    // last seen where it was asked to be.
    bool _onTheWay(const wxPoint& at);
    void OnActivate(wxActivateEvent& event);
    void OnClose(wxCloseEvent& event);

    bool IsMapped() const;
    void _leaveSlices();

    friend class SlicePacer;
    friend class MoveCheck;

    Tag* _note = nullptr;
    wxPoint _place;
    // GTK may answer a quick series of resizes with a stale size last; the
    // holder then asks again for the size it was given, a few times at most,
    // so that it cannot fight the window manager for ever.
    wxSize _wantedSize;
    int _resizeRetries = 0;
    bool _waitingForSlice = false;
    // The places the program asked the window manager for since the window
    // was last seen where it was asked to be: moves reported to one of them
    // are on the way to the last.
    std::vector<wxPoint> _asked;
    void _ask(const wxPoint& place);
};
