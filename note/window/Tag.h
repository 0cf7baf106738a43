// A note: a captionless window holding free text, with a title strip, a text
// editor and a take-in area that can hold other notes.
//
// The note is one window that draws itself: its resize border, its strip
// with the fold and hide buttons (TitleStrip), its text (TagTextView) and
// the sash above an open take-in area, laid out by NoteLayout. Only two
// parts are windows of their own: the text control (TagTextCtrl), which
// exists while the note is being edited and lies exactly over the drawn
// text, and the take-in area (TagClipPanel), which exists once the note has
// opened it or taken a note in.
//
// A note is a panel, not a frame, so that it can live in more than one
// place (Place below). Every position that a note reports or accepts
// through its own methods is a screen position, in every place.
//
// Its code lies in five files: Tag.cpp (its life, showing, painting, mouse
// and flashes), TagText.cpp (its text and editing), TagPlace.cpp (its places
// and coordinates), TagNesting.cpp (its take-in area and the notes it holds)
// and TagStore.cpp (its side of the store).
#pragma once

#include <wx/panel.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "note/model/NoteLayout.h"
#include "note/store/StoreSnapshot.h"
#include "note/window/NoteDrag.h"
#include "note/window/NoteGestures.h"
#include "note/window/TagTextView.h"
#include "note/window/TitleStrip.h"

class TagClipPanel;
class TagHolder;
class TagTextCtrl;
class TextHistory;
class wxKeyEvent;

class Tag : public wxPanel, public StoredNote
{
public:
    using Part = NoteLayout::Part;

    // When a note's window is made: at once, or when it is first needed (it
    // is first shown, or has to hold or be held), as for a note from the
    // store.
    enum class MakeWindow
    {
        Now,
        WhenNeeded
    };

    // Where a note lives.
    enum class Place
    {
        // Without a window: its record, its text and its tree item; it keeps
        // its own place on the screen and its size.
        Bare,
        // Its window on the shelf that is never shown (a hidden note that
        // had to hold or be held before it was first shown); it keeps its
        // own place on the screen.
        Shelved,
        // On the desktop, inside an undecorated holder of its own.
        Free,
        // Inside another note's take-in area.
        Nested
    };

    // A note made with its window lives free in a holder of its own, which
    // `parent` (may be null) owns. It is hidden until its creator shows it.
    Tag(wxWindow* parent, const wxString& title, const wxPoint& pos,
        MakeWindow make = MakeWindow::Now);
    ~Tag() override;

    Place GetPlace() const { return _place; }
    // Whether the note has its window yet.
    bool HasWindow() const { return _place != Place::Bare; }
    // The note whose take-in area holds this one, or null.
    Tag* GetParent() const { return _parent; }
    bool IsFree() const { return _parent == nullptr; }
    // How many notes hold this one: 0 for a note not held.
    int GetLevel() const { return _level; }
    // The note's number, given in creation order; not the window's id.
    int GetNoteId() const { return _id; }
    // The note's identity, the same on every machine that shares the
    // notes folder.
    const std::string& GetUid() const { return _uid; }

    wxString GetFirstLine() const;
    // The note's text, as the editor holds it while the note is edited.
    wxString GetText() const;
    // Sets the text as typing would: the store, the tree and assistive
    // technology learn of it.
    void SetText(const wxString& text);

    // Showing brings the note to the top of its siblings without activating
    // it; both directions lay the note out again.
    bool Show(bool show = true) override;
    // Brings the note to the front and activates it.
    void Raise() override;
    // Closing goes through the close path; destruction is deferred until the
    // current event has been handled, so the registry does not change under
    // a caller that walks it.
    bool Destroy() override;

    void StayOnTop(bool on);
    bool IsStayOnTop() const { return _stayOnTop; }

    // Geometry in screen coordinates, in every place. Resize a note through
    // these, not through the toolkit's SetSize, which would leave the holder
    // of a free note behind.
    void MoveTo(const wxPoint& screenPos);
    void SetNoteSize(const wxSize& size);
    void SetScreenRect(const wxRect& screenRect);
    // Shows a free note at `screenPos` (inside this machine's displays)
    // while the store keeps the place it has now, until it is moved here.
    void ShowInsteadAt(const wxPoint& screenPos);
    wxRect GetNoteScreenRect() const { return wxRect(GetScreenPosition(), GetSize()); }

    // Converts between screen coordinates and the client coordinates of any
    // window inside a note (a take-in area, say), consistently also while the
    // note's holder is hidden or the note has no window.
    static wxPoint ScreenToWindow(const wxWindow* win, const wxPoint& screen);
    static wxPoint WindowToScreen(const wxWindow* win, const wxPoint& client);

    // Queues a flash: the title strip turns the flash colour and comes back
    // kFlashMs later.
    void Flash();
    static constexpr int kFlashMs = 300;
    // Whether the strip shows the flash colour now.
    bool IsFlashing() const { return _strip.IsFlashing(); }
    // Puts the strip's own colour back.
    void EndFlash();

    // The take-in area: open (laid out, or to open when first shown), and
    // opened or closed as the fold button does.
    bool IsOpen() const { return _layout.IsStoredOpen(); }
    void SetOpen(bool open);
    // The take-in area, made when first asked for.
    TagClipPanel* GetClipPanel();
    // The take-in area's height with its sash: as it shows while open, as
    // it will open while closed.
    int GetClipHeight() const { return _layout.AreaHeight(GetSize().y); }

    // Nesting. Takein takes `tag` into this note's take-in area at its place
    // on the screen and flashes this note; it refuses this note itself, a
    // note above it, and any take-in while this note or one above it is
    // hidden. TakeinAsStored nests as the store held it: whether this note
    // shows or not, and without a flash. Discharge gives a held note back to
    // the desktop at its place.
    bool Takein(Tag* tag, bool flash = true);
    void TakeinAsStored(Tag* tag);
    void Discharge(Tag* tag);
    // Whether the centre of `screenRect` lies in what shows of this note's
    // open take-in area.
    bool IsinClipPanel(const wxRect& screenRect) const;
    // Notes held directly in this note's take-in area, and whether there
    // is one.
    std::vector<Tag*> GetHeldNotes() const;
    bool HoldsNotes() const;

    // The parts the note draws, and where they lie in its client area.
    wxRect GetPartRect(Part part) const;
    Part HitPart(const wxPoint& pos) const;

    // Editing mode: the text control over the drawn text, made by a release
    // of the right button on the text and gone when it loses the keyboard.
    // `at` (client coordinates) is where the caret goes.
    bool IsEditing() const { return _editor != nullptr; }
    TagTextCtrl* GetTextCtrl() const { return _editor; }
    void StartEditing(const wxPoint& at);
    // The same from the keyboard (F2, Return): the caret where it was when
    // editing last ended, or at the end of the text.
    void StartEditingAtCaret();
    // The note's context menu at `pos` (client coordinates); its commands
    // go to the note once the menu has closed.
    void PopupContextMenu(const wxPoint& pos);
    // The height of a line of the note's text.
    int GetLineHeight() const;
    // How far the drawn text is scrolled, in pixels.
    int GetTextScroll() const { return _view.GetScroll(); }
    // A number that changes with every change of the text (typing, a text
    // set or taken from the store), for those who keep something made from it.
    unsigned GetTextVersion() const { return _textVersion; }

    // The note's side of the store (TagStore.cpp).
    bool IsGoing() const override;
    NoteRecord StoreRecord() const override;
    std::shared_ptr<const std::string> StoreTextBytes(bool fresh) override;
    void RestoreStored(const NoteRecord& record, const wxString& text,
                       std::shared_ptr<const std::string> bytes,
                       const NoteGeometry::Rect& desktop) override;
    // Takes what changed elsewhere (another machine, another program): its
    // place and size, take-in area and stay-on-top as `record` says, and its
    // text as `bytes` (in the program's form) say, unless it is being edited
    // here. Nesting and visibility are the caller's.
    void TakeStored(const NoteRecord& record, const std::shared_ptr<const std::string>& bytes);
    // Whether it is on its way out (closed, waiting to be destroyed).
    bool IsClosing() const { return _closing; }

    // The note can always take the keyboard (its menu keys).
    void SetCanFocus(bool canFocus) override;
    // Nothing to paint without a window.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

protected:
    // A note without a window keeps its size itself; a note's screen place
    // is its holder's, or its own while it has none.
    void DoGetScreenPosition(int* x, int* y) const override;
    void DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH) override;
    void DoGetSize(int* width, int* height) const override;
    void DoGetClientSize(int* width, int* height) const override;
    void DoGetPosition(int* x, int* y) const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
    void DoSetClientSize(int width, int height) override;

private:
    friend class NoteBoard;
    friend class NoteDrag;
    friend class SashDrag;
    friend class StripButtons;
    friend class TagHolder;
    friend class TagTextCtrl;

    // Its window (TagPlace.cpp): made inside `parent`, with what every
    // note's window is given once made; on the shelf for a note without one
    // that has to hold or be held.
    void _makeWindow(wxWindow* parent);
    void _windowMade();
    void _needWindow();
    // Moves between places (TagPlace.cpp): into `area` at the screen place
    // `screenPos`, dropping the holder; onto the desktop in a new holder at
    // `screenPos`. Neither touches the nesting links or posts anything.
    void _attachToArea(TagClipPanel* area, const wxPoint& screenPos);
    void _detachToDesktop(const wxPoint& screenPos);
    void _setClientPlace(const wxSize& size);
    void _holderGone() { _holder = nullptr; }
    // The holder was moved by the window manager or another program.
    void _movedFromOutside();

    // The take-in area and the parts laid out again.
    void _applyLayout();
    void _updateMinSize();
    void _openAsStored();
    // Nesting (TagNesting.cpp). `evenHidden` also nests into hidden notes
    // (as the store was saved).
    bool _takein(Tag* tag, bool evenHidden);
    void _dropOnCandidates();
    // Depths of this note and of every note it holds.
    void _calcLevels();
    // What the take-in area scrolls over, and the fold button's image:
    // after any change of what it holds.
    void _calcClipAreaSize();
    void _heldChanged();
    // Calls `visit` for every note held directly in the take-in area.
    template <class Visit> void _forEachHeld(Visit visit) const;

    void _startEditing(long caret);
    void _endEditing();
    // Gives the note itself the keyboard, also from a window inside it,
    // which the panel's SetFocus would leave with that window.
    void _takeKeyboard();
    // The history of the text, made when first needed.
    const std::shared_ptr<TextHistory>& _textHistory();
    void _textChanged();
    void _updateAccessibleName();
    static void _changed();

    void OnPaint(wxPaintEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnButtonFold();
    void OnButtonHide();
    void OnCmdStayOnTop(wxCommandEvent& event);
    void OnCmdDeleteTag(wxCommandEvent& event);
    void OnFlash(wxCommandEvent& event);

    const int _id;
    std::string _uid;
    // Where the store keeps the note (its entries' number and its text
    // file's), which the board gives; -1 once it is no longer stored.
    int _slot = -1;
    int _level = 0;
    Place _place;
    // Nested: the note that holds it. Free: its holder (null only while the
    // holder is being destroyed). Bare or shelved: its place on the screen,
    // and while bare its size.
    Tag* _parent = nullptr;
    TagHolder* _holder = nullptr;
    wxPoint _ownPlace;
    wxSize _bareSize = wxDefaultSize;
    // The place the store keeps for a note shown elsewhere (outside this
    // machine's displays, it shows inside them).
    std::optional<wxPoint> _storedPlace;

    NoteLayout _layout;
    TitleStrip _strip;
    // The text as drawn, and the editor while the note is edited (which
    // then holds the text being typed).
    TagTextView _view;
    TagTextCtrl* _editor = nullptr;
    // What undo and redo go through: every change of the text since it was
    // first edited or had files dropped on it, kept when editing ends, for
    // as long as the note lives. The editor's caret when editing ended, or
    // -1 for the end of the text.
    std::shared_ptr<TextHistory> _history;
    long _caret = -1;
    TagClipPanel* _clipPanel = nullptr;

    // What a press of the left button starts.
    NoteDrag _drag;
    StripButtons _buttons;
    SashDrag _sash;
    DoubleClicks _doubleClicks;

    bool _stayOnTop = false;
    // Files dropped on a shown note become lines of its text.
    bool _filesAccepted = false;
    // Closed and waiting to be destroyed.
    bool _closing = false;
    wxString _accessibleName;
    // Counts the changes to the text; the bytes of the text file as they
    // were at change count `_encodedVersion`.
    unsigned _textVersion = 0;
    unsigned _encodedVersion = 0;
    std::shared_ptr<const std::string> _encodedText;

    wxDECLARE_EVENT_TABLE();
};

// Whether `event` is the key that makes a new note: Ctrl+N, on a note and
// while it is edited.
bool IsNewNoteKey(const wxKeyEvent& event);
