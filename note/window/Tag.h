// A note: a captionless window holding free text, with a title strip, a text
// editor and a take-in area that can hold other notes.
//
// The note is one window that draws itself: its resize border, its strip
// with the fold and hide buttons (TitleStrip), its text (TagTextView) and
// the sash above an open take-in area. Only two parts are windows of their
// own: the text control (TagTextCtrl), which exists while the note is being
// edited and lies exactly over the drawn text, and the take-in area
// (TagClipPanel), which exists once the note has opened it or taken a note
// in.
//
// A note is a panel, not a frame, so that it can live in two places: free on
// the desktop inside an undecorated top-level holder (TagHolder), or nested
// directly inside another note's take-in area. A note loaded hidden has no
// window at all until it first shows (it is its record, its text and its
// tree item); it gets its holder then. A hidden note that has to hold or be
// held before that gets its window on a shelf that is never shown.
// Every position that a note reports or accepts through its own methods is a
// screen position, in every state.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>
#include <vector>

class NoteStore;
struct LoadedStore;

#include "note/model/TagRegistry.h"
#include "note/store/StoreSnapshot.h"
#include "note/window/NoteDrag.h"
#include "note/window/TagTextView.h"
#include "note/window/TitleStrip.h"

class Tag;
class TagHolder;
class TagTextCtrl;

using TagList = TagRegistry<Tag>;

// The take-in area at the bottom of a note: a plain window whose children
// are the notes nested in it. It scrolls over them itself (the held notes
// move, the area stays), with thin scroll bars it draws when they reach
// beyond it: the wheel scrolls it by about a line of the note's text a
// notch (sideways with Shift), and its bars can be dragged. Its mouse input
// is not passed to the note.
class TagClipPanel : public wxPanel
{
public:
    TagClipPanel(wxWindow* parent, Tag* tag);
    Tag* GetTag() const { return _tag; }

    // Where the view starts in the area's scrollable extent, in pixels.
    void GetViewStart(int* x, int* y) const;
    wxPoint GetViewStart() const { return _view; }
    // Scrolls to show the extent from (x, y); -1 keeps that axis. Kept
    // within the extent.
    void Scroll(int x, int y);
    // The extent the area scrolls over: what the held notes reach, and at
    // least what the area shows.
    void SetReach(const wxSize& reach);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    // The bars' tracks and thumbs, in client coordinates; empty when the
    // extent fits on that axis.
    wxRect _thumb(int axis) const;
    wxSize _extent() const;

    Tag* _tag;
    wxPoint _view;
    wxSize _reach;
    // What smooth scrolling turned short of a whole pixel, per axis.
    double _wheelRest[2] = {0, 0};
    // A bar being dragged: its axis, and where its thumb was grabbed.
    int _dragAxis = -1;
    int _dragGrab = 0;
};

class Tag : public wxPanel, public StoredNote
{
public:
    // When a note gets its holder: at once, or when it is first shown (as a
    // note from the store does: until then it has no window).
    enum class Inside
    {
        Now,
        WhenNeeded
    };

    // A note with no parent window lives free in a holder of its own. It is
    // hidden until its creator shows it.
    Tag(wxWindow* parent, const wxString& title, const wxPoint& pos, Inside inside = Inside::Now);
    ~Tag() override;

    // The registry of every live note.
    static TagList* GetList();

    // The note whose take-in area holds this one, or null for a free note.
    Tag* GetParent() const { return _parent; }
    int GetLevel() const { return _level; }
    // The note's number, given in creation order; not the window's id.
    int GetNoteId() const { return _id; }
    bool IsFree() const { return _parent == nullptr; }
    wxString GetFirstLine() const;
    // The note's text, as the editor holds it while the note is edited.
    wxString GetText() const;
    // Sets the text as typing would: the store, the tree and assistive
    // technology learn of it.
    void SetText(const wxString& text);
    // What assistive technology reads for the note: its first line. Kept
    // up to date as the text changes; a text set without an event (as at
    // start-up) calls it.
    void UpdateAccessibleName();

    // Showing brings the note to the top of its siblings without activating
    // it; both directions lay the note out again.
    bool Show(bool show = true) override;
    void Raise() override;
    // Closing goes through the close path; destruction is deferred until the
    // current event has been handled, so the registry does not change under
    // a caller that walks it.
    bool Destroy() override;

    void StayOnTop(bool on);
    bool IsStayOnTop() const { return _stayOnTop; }

    // Geometry in screen coordinates, free or nested. Resize a note through
    // these, not through the toolkit's SetSize, which would leave the holder
    // of a free note behind.
    void MoveTo(const wxPoint& screenPos);
    void SetNoteSize(const wxSize& size);
    void SetScreenRect(const wxRect& screenRect);
    wxRect GetNoteScreenRect() const { return wxRect(GetScreenPosition(), GetSize()); }

    // Queues a flash: the title strip turns the flash colour and comes back
    // about 300 milliseconds later.
    void Flash();
    static wxColour FlashColour();
    static constexpr int kFlashMs = 300;
    bool IsFlashing() const { return _strip.IsFlashing(); }
    // Puts the strip's own colour back.
    void EndFlash();

    // Nesting. Takein takes `tag` into this note's take-in area at its place
    // on the screen and flashes this note; it refuses this note itself, a
    // note above it, and any take-in while this note or one above it is
    // hidden. Discharge gives a held note back to the desktop at its place.
    bool Takein(Tag* tag, bool flash = true);
    void Discharge(Tag* tag);
    // Puts the empty-area image on the fold button once nothing is held.
    void CheckChildren();
    // Whether the centre of `screenRect` lies in this note's open take-in area.
    bool IsinClipPanel(const wxRect& screenRect) const;
    // Notes held directly in this note's take-in area.
    std::vector<Tag*> GetHeldNotes() const;

    // Take-in area.
    bool IsOpen() const;
    void Split(bool open) { _split(open); }
    // The take-in area, created when first asked for.
    TagClipPanel* GetClipPanel() { return _createClipPanel(); }

    // The parts the note draws, and where they lie in its client area.
    enum class Part
    {
        Nothing,
        Border,
        Fold,
        Hide,
        Strip,
        Text,
        Sash,
        Area
    };
    wxRect GetPartRect(Part part) const;
    Part HitPart(const wxPoint& pos) const;
    // The strip's button under the pointer and the one held down, for its
    // looks; Part::Nothing for none.
    Part GetHoveredButton() const { return _hovered; }

    // Editing mode: the text control over the drawn text, made by a release
    // of the right button on the text and gone when it loses the keyboard.
    // `at` (client coordinates) is where the caret goes.
    bool IsEditing() const { return _editor != nullptr; }
    TagTextCtrl* GetTextCtrl() const { return _editor; }
    void StartEditing(const wxPoint& at);
    // The note's context menu at `pos` (client coordinates); its commands
    // go to the note once the menu has closed.
    void PopupContextMenu(const wxPoint& pos);
    // The height of a line of the note's text.
    int GetLineHeight() const;
    // How far the drawn text is scrolled, in pixels.
    int GetTextScroll() const { return _view.GetScroll(); }
    // The take-in area's height with its sash: as it shows while open, as
    // it will open while closed.
    int GetClipHeight() const;

    // Low-level moves between the two homes of a note. Attaching puts the
    // note into `area` at the screen place `screenPos` and drops its holder;
    // detaching gives it a new holder on the desktop at `screenPos`. Neither
    // touches the nesting links or posts anything.
    void AttachToArea(TagClipPanel* area, const wxPoint& screenPos);
    void DetachToDesktop(const wxPoint& screenPos);

    // Converts between screen coordinates and the client coordinates of any
    // window inside a note (a take-in area, say), consistently also while the
    // note's holder is hidden.
    static wxPoint ScreenToWindow(const wxWindow* win, const wxPoint& screen);
    static wxPoint WindowToScreen(const wxWindow* win, const wxPoint& client);

    // The note store: every note's geometry, flags and nesting in the
    // settings, and its text in a file of its own (note/TagStore.cpp).
    // LoadTags creates every note of `store`; between notes it asks
    // `abandon`, and stops (answering false) once that says so. A snapshot
    // takes the bytes kept from the last save for the texts that have not
    // changed since, so that taking it holds the GUI thread only briefly;
    // `fresh` reads every text from its control. SaveTags writes a fresh
    // snapshot at once.
    static bool LoadTags(const LoadedStore& store, const std::function<bool()>& abandon = {});
    static StoreSnapshot TakeSnapshot(bool fresh = false);
    static bool SaveTags(NoteStore& store, std::string* error = nullptr);

    // The note's side of the store (note/TagStore.cpp).
    bool IsGoing() const override;
    NoteRecord StoreRecord() const override;
    std::shared_ptr<const std::string> StoreTextBytes(bool fresh) override;
    void RestoreStored(const NoteRecord& record, const wxString& text,
                       const NoteGeometry::Rect& desktop) override;

    // Called after anything that the store keeps has changed in any note:
    // text, place, size, folding, visibility, nesting, stay-on-top, a note
    // created or destroyed. Null for none.
    static void SetChangeListener(std::function<void()> listener);

    // Width of the note's own resize border, in pixels.
    static constexpr int kBorder = 4;
    // Height of a new note's upper pane (its strip and text).
    static constexpr int kNewUpperPane = 100;
    // Height of the sash between the upper pane and an open take-in area.
    static constexpr int kSash = 5;

    // Whether the note has its window yet (a note from the store gets it
    // when first shown, or when it has to hold or be held).
    bool HasWindow() const { return GetHandle() != nullptr; }
    // The note can always take the keyboard (its menu keys).
    void SetCanFocus(bool canFocus) override;
    // Nothing to paint without a window.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

protected:
    void DoGetScreenPosition(int* x, int* y) const override;
    void DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH) override;
    // Without a window the note keeps its size itself.
    void DoGetSize(int* width, int* height) const override;
    void DoGetClientSize(int* width, int* height) const override;
    void DoGetPosition(int* x, int* y) const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
    void DoSetClientSize(int width, int height) override;

private:
    friend class TagHolder;
    friend class NoteDrag;
    friend class TagTextCtrl;

    // Gives a note without a window its window, inside `parent`; and what
    // every note's window is given once made.
    void _makeWindow(wxWindow* parent);
    void _windowMade();
    // Makes the window of a note without one on the shelf.
    void _needWindow();
    void _split(bool open);
    void _openAsStored();
    void _layout();
    void _endEditing();
    void _textChanged();
    void _setHovered(Part part);
    void _pressButton(Part part);
    int _minPane() const;
    void _updateMinSize();
    // `evenHidden` also nests into hidden notes (as the store was saved).
    bool _takein(Tag* tag, bool evenHidden);
    void _dropOnCandidates();
    // Depths of this note and of every note it holds.
    void _calcLevels();
    void _calcClipAreaSize();
    void _setClientPlace(const wxSize& size);
    void _holderGone() { _holder = nullptr; }
    void _updateBorderCursor(const wxPoint& pos);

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
    void OnButtonResize();
    void OnButtonHide();
    void OnCmdStayOnTop(wxCommandEvent& event);
    void OnCmdDeleteTag(wxCommandEvent& event);
    void OnChildDeleted(wxCommandEvent& event);
    void OnFlash(wxCommandEvent& event);

    int _level;
    int _id;
    Tag* _parent;
    // The text as drawn, and the editor while the note is edited (which
    // then holds the text being typed).
    TagTextCtrl* _editor = nullptr;
    TagTextView _view;
    TitleStrip _strip;
    Part _hovered = Part::Nothing;
    Part _pressed = Part::Nothing;
    // A drag of the sash: where it was grabbed, from the sash's top.
    bool _sashDrag = false;
    int _sashGrab = 0;
    TagClipPanel* _clipPanel;
    // How far the notes held in the take-in area reach, as last given to it.
    wxSize _areaReach;
    // Open: the height of the upper pane. The take-in area's height with
    // its sash, as it will open while closed.
    bool _open = false;
    int _upper = 0;
    int _clipHeight;
    // A note from the store opens its take-in area when it is first shown.
    bool _openWhenShown = false;
    // Files dropped on a shown note become lines of its text.
    bool _filesAccepted = false;

    // The top-level window that carries a free note; null while nested or
    // shelved (a note from the store that was never shown: without a window
    // or with one on the shelf), where the note keeps its screen place
    // itself, and without a window its size.
    TagHolder* _holder;
    bool _shelved = false;
    wxPoint _shelfPlace;
    wxSize _bareSize = wxDefaultSize;
    bool _stayOnTop;
    // Closed and waiting to be destroyed.
    bool _closing = false;
    wxString _accessibleName;
    // Counts the changes to the text; the bytes of the text file as they
    // were at change count `_encodedVersion`.
    unsigned _textVersion = 0;
    unsigned _encodedVersion = 0;
    std::shared_ptr<const std::string> _encodedText;
    TagClipPanel* _createClipPanel();
    // A move or a resize by the mouse.
    NoteDrag _drag;

    static TagList _tagList;
    static int _idGen;
    // Set while the store's notes are made: they tell the palette of
    // themselves together once made.
    static bool _addedTogether;
    static std::function<void()> _changeListener;
    static void _changed();

    wxDECLARE_EVENT_TABLE();
};
