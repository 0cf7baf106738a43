// The tree of notes in the palette: one item for every live note, nested as
// the notes are nested, with the note's first line and an icon that tells
// whether it is shown. Clicks on an item act on its note.
#pragma once

#include <wx/treectrl.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "note/model/NoteSearch.h"

class Tag;

// The note that a tree item stands for, or null for the root. The item never
// owns the note: the note may be gone while its item still exists, so the
// pointer is a key to compare, and read only after the registry vouches for it.
class MyTreeItemData : public wxTreeItemData
{
public:
    explicit MyTreeItemData(Tag* tag) : _tag(tag) {}
    Tag* GetTag() const { return _tag; }
    // The note as the event object of its note events. The conversion only
    // adjusts the pointer and reads nothing of the note, so an item whose
    // note is gone can still be compared with.
    const wxObject* GetKey() const;

private:
    Tag* _tag;
};

class MyTreeCtrl : public wxTreeCtrl
{
public:
    // Images of the image list.
    enum
    {
        kImageShown = 0,
        kImageHidden = 1
    };

    MyTreeCtrl();
    // With expand buttons, lines at the top level and a hidden root.
    MyTreeCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);

    // The item of `tag`, or an invalid item. Compares pointers only, so a
    // note that is already destroyed can still be looked up.
    wxTreeItemId GetItem(const Tag* tag) const;
    // The same by the event object of a note event, which may be a note
    // that is gone.
    wxTreeItemId GetItem(const wxObject* key) const;
    // Moves `item` with everything below it to the end of `newParent`'s
    // children. The moved items are new items, with texts and images
    // refreshed from their notes.
    void Reparent(const wxTreeItemId& item, const wxTreeItemId& newParent);
    // Shows the shown or the hidden image on `item`.
    void Check(const wxTreeItemId& item, bool shown);

    // Adds an item for `tag` as the last child of `parent`, with the note's
    // first line and the image for its visibility.
    wxTreeItemId AppendNote(const wxTreeItemId& parent, Tag* tag);
    // Adds an item for every note of `notes` that has none, in one walk of
    // the tree: each under the item of the note that holds it, siblings in
    // the order of `notes`. The toolkit measures the label of every new item
    // once: of thousands of notes, a few hundred get their items at once and
    // the rest in slices of as many at idle time, so that the program
    // answers meanwhile.
    void AppendMissing(const std::vector<Tag*>& notes);
    // Adds an item for a new note under the root; while notes wait for
    // their items, after them.
    void AppendNew(Tag* tag);
    // Whether the note `key` waits for its item (which it gets under the
    // item of the note that holds it by then, with its text and image as
    // they are then).
    bool IsWaiting(const wxObject* key) const { return _waitingSet.count(key) > 0; }
    // The item of `tag`, made now when the note waits for one.
    wxTreeItemId ItemNow(Tag* tag);
    // Whether some notes still wait for their items.
    bool IsFilling() const { return !_waitingSet.empty(); }
    // How many items a slice adds; no more than twice as many are added
    // at once.
    static constexpr size_t kSlice = 256;
    // The note of an item, or null.
    Tag* GetTag(const wxTreeItemId& item) const;

    // Narrowing the tree to the notes whose whole text holds every word of
    // `query` (see NoteSearch), with the notes that hold them as the path to
    // them, opened. The items of the other notes are taken out of the tree
    // while it is narrowed (an item in the tree is always a note shown), and
    // the items shown are made anew. An empty query brings every note back,
    // in the order and opened as before the narrowing.
    void SetFilter(const wxString& query);
    const wxString& GetFilter() const { return _query; }
    bool IsFiltered() const { return !_words.empty(); }
    // Whether the note `key` holds the words of the narrowing (rather than
    // only holding a note that does); every note does while not narrowed.
    bool IsMatch(const wxObject* key) const;
    // The first note that holds the words, from the top of the tree down;
    // null when none does.
    Tag* FirstMatch() const;
    // What changes the notes' order or texts while the tree is narrowed:
    // the tree is narrowed again once the current event has been handled.
    // A note moved to another holder goes to the end of its children, as
    // it would in the tree as a whole.
    void NoteMoved(Tag* tag);
    void NotesChanged();
    // Folds the texts of the notes for the search at idle time, a slice at
    // a time, so that the first keystroke finds them folded (the user is
    // about to type: the search field has the keyboard).
    void PrepareSearch();
    static constexpr size_t kPrepareSlice = 500;
    // How many notes have their folded texts kept, and whether more are
    // being folded beforehand.
    size_t FoldedTexts() const { return _search.Kept(); }
    bool IsPreparingSearch() const { return _preparing; }

    // As a click on the note's text does (a flash, the note and its holders
    // shown and raised), and the note then takes the keyboard.
    void Present(Tag* tag);

private:
    void _create();
    // Visits every item below the root with its depth (1 under the root),
    // each before its children and the children before the next sibling,
    // until `visit` says stop (true); `levelDone` hears of every list of
    // children walked to its end. Keeps its own stack, so deep nesting
    // costs no call depth.
    using Visit = std::function<bool(const wxTreeItemId&, const MyTreeItemData*, size_t depth)>;
    void _walk(const Visit& visit, const std::function<void()>& levelDone = {}) const;
    // Adds the next slice of waiting notes.
    void _appendSlice();
    // The item of a note that waits for one, under its holder's (which
    // gets its own first, should it wait too).
    wxTreeItemId _appendWaiting(Tag* tag);
    // Forgets the fill once no note waits any more.
    void _endFillIfDone();
    // Shows the note of `item` and every note that holds it, raises them and
    // opens the take-in areas on the way up.
    void _bringForward(wxTreeItemId item);
    // Flashes, brings forward and gives the keyboard to the note of `item`.
    void _present(const wxTreeItemId& item);

    // The narrowing: remembers the order and the opened items of the whole
    // tree; makes the items of the notes to show (all of them without a
    // query); asks for that once the current event has been handled.
    void _rememberWholeTree();
    void _applyFilter();
    void _filterSoon();
    // The place of a note among its siblings in the whole tree: later
    // places come later.
    uint64_t _placeOf(const wxObject* key);
    void _placeLast(const wxObject* key) { _places[key] = _nextPlace++; }
    // Adds items for the notes among `notes` that have none (AppendMissing
    // without the narrowing).
    void _appendMissing(const std::vector<Tag*>& notes);
    // Forgets the notes that wait for their items.
    void _dropFill();

    void OnLMouseUp(wxMouseEvent& event);
    void OnLMouseDown(wxMouseEvent& event);
    void OnLMouseDClick(wxMouseEvent& event);
    void OnRMouseUp(wxMouseEvent& event);
    void OnCmdTag(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnDeleteItem(wxTreeEvent& event);
    void OnIdle(wxIdleEvent& event);
    // The context menu of the note of `item`, at `pos` on the tree. False
    // when the tree went away meanwhile.
    bool _popupMenuFor(const wxTreeItemId& item, const wxPoint& pos);

    // Where the last context menu was opened, and its note: the item may be
    // replaced by a move while the menu is up, the note key stays.
    Tag* _contextTag = nullptr;

    // The notes that wait for their items, holders before the notes they
    // hold, and the next to add; the items made for this fill, by note.
    std::vector<Tag*> _waiting;
    size_t _nextWaiting = 0;
    std::unordered_set<const wxObject*> _waitingSet;
    std::unordered_map<const wxObject*, wxTreeItemId> _filledItems;

    // The narrowing: its query and words, the folded texts of the notes,
    // the notes that hold the words.
    wxString _query;
    NoteSearch::Words _words;
    NoteSearch _search;
    std::unordered_set<const wxObject*> _matches;
    // The whole tree while narrowed: each note's place among its siblings
    // and the notes whose items were open.
    std::unordered_map<const wxObject*, uint64_t> _places;
    uint64_t _nextPlace = 0;
    std::unordered_set<const wxObject*> _openBefore;
    // Which items open as their children are added.
    enum class Opening
    {
        None,
        All,
        AsBefore
    };
    Opening _opening = Opening::None;
    bool _filterPending = false;
    // Whether the tree shows the notes of a narrowing (not the whole tree):
    // those notes, in the order they were added, and whether a note moved
    // or came since.
    bool _narrowed = false;
    std::vector<Tag*> _shownOrder;
    std::unordered_set<const Tag*> _shownBefore;
    bool _shownMoved = false;
    // The next note of the registry whose text is to be folded
    // beforehand, while that goes on.
    bool _preparing = false;
    size_t _prepareNext = 0;

    wxDECLARE_DYNAMIC_CLASS(MyTreeCtrl);
    wxDECLARE_EVENT_TABLE();
};
