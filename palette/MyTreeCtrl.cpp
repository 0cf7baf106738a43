#include "palette/MyTreeCtrl.h"

#include <wx/imaglist.h>
#include <wx/log.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagContextMenu.h"
#include "palette/TreeAccessible.h"
#include "res/Images.h"
#include "ui/ModalLoops.h"
#include "ui/ids.h"

namespace {
bool IsAlive(const Tag* tag)
{
    return tag && NoteBoard::Notes().Contains(tag);
}

void Trace(const wxString& text)
{
    wxLogMessage("%s", text);
}
} // namespace

const wxObject* MyTreeItemData::GetKey() const
{
    return _tag;
}

wxIMPLEMENT_DYNAMIC_CLASS(MyTreeCtrl, wxTreeCtrl);

wxBEGIN_EVENT_TABLE(MyTreeCtrl, wxTreeCtrl)
    EVT_LEFT_UP(MyTreeCtrl::OnLMouseUp)
    EVT_LEFT_DOWN(MyTreeCtrl::OnLMouseDown)
    EVT_LEFT_DCLICK(MyTreeCtrl::OnLMouseDClick)
    EVT_RIGHT_UP(MyTreeCtrl::OnRMouseUp)
    EVT_KEY_DOWN(MyTreeCtrl::OnKeyDown)
    EVT_MENU_RANGE(CMD_TAG_FIRST, CMD_TAG_LAST, MyTreeCtrl::OnCmdTag)
    EVT_TREE_DELETE_ITEM(wxID_ANY, MyTreeCtrl::OnDeleteItem)
    EVT_IDLE(MyTreeCtrl::OnIdle)
wxEND_EVENT_TABLE()

MyTreeCtrl::MyTreeCtrl() = default;

MyTreeCtrl::MyTreeCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxTreeCtrl(parent, id, pos, size, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT)
{
    _create();
}

void MyTreeCtrl::_create()
{
    // It fills itself and prepares the search at idle times, also where
    // idle events go only to the windows that ask for them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    auto* images = new wxImageList(16, 16, true, 1);
    for (const char* name : {"app_icon16", "app_icon16fade"}) {
        const wxIcon icon = LoadImageIcon(name);
        if (icon.GetWidth() == 16) {
            images->Add(icon);
        } else {
            wxBitmap bitmap;
            bitmap.CopyFromIcon(icon);
            images->Add(wxBitmap(bitmap.ConvertToImage().Scale(16, 16)), wxNullBitmap);
        }
    }
    AssignImageList(images);

    // The root stays hidden; the notes without a holder are the top level.
    AddRoot("Root", kImageShown, kImageShown, new MyTreeItemData(nullptr));
    // Screen readers find the items as tree items.
    TreeAccessible::Attach(this);
}

Tag* MyTreeCtrl::GetTag(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    auto* data = static_cast<MyTreeItemData*>(GetItemData(item));
    return data ? data->GetTag() : nullptr;
}

wxTreeItemId MyTreeCtrl::GetItem(const Tag* tag) const
{
    return GetItem(static_cast<const wxObject*>(tag));
}

wxTreeItemId MyTreeCtrl::GetItem(const wxObject* key) const
{
    // The first match wins.
    wxTreeItemId found;
    _walk(
        [&](const wxTreeItemId& item, const MyTreeItemData* data, size_t depth) {
            if (!data || data->GetKey() != key)
                return false;
            Trace("MyTreeCtrl::_getItem - returning child_id");
            for (size_t i = 1; i < depth; ++i)
                Trace("MyTreeCtrl::_getItem - returning the_id");
            found = item;
            return true;
        },
        [] { Trace("MyTreeCtrl::_getItem - returning null_id"); });
    return found;
}

void MyTreeCtrl::_walk(const Visit& visit, const std::function<void()>& levelDone) const
{
    struct Level
    {
        wxTreeItemId parent;
        wxTreeItemIdValue cookie = nullptr;
        bool started = false;
    };
    std::vector<Level> levels{{GetRootItem()}};
    while (!levels.empty()) {
        Level& level = levels.back();
        const wxTreeItemId child = level.started ? GetNextChild(level.parent, level.cookie)
                                                 : GetFirstChild(level.parent, level.cookie);
        level.started = true;
        if (!child.IsOk()) {
            if (levelDone)
                levelDone();
            levels.pop_back();
            continue;
        }
        if (visit(child, static_cast<MyTreeItemData*>(GetItemData(child)), levels.size()))
            return;
        if (ItemHasChildren(child))
            levels.push_back({child});
    }
}

void MyTreeCtrl::AppendMissing(const std::vector<Tag*>& notes)
{
    if (IsFiltered()) {
        // Last in the whole tree; shown when they hold the words.
        for (Tag* tag : notes)
            _placeOf(tag);
        // They may come nested: made anew.
        _shownMoved = true;
        _filterSoon();
        return;
    }
    _appendMissing(notes);
}

void MyTreeCtrl::_appendMissing(const std::vector<Tag*>& notes)
{
    const bool filling = IsFilling();
    _walk([&](const wxTreeItemId& item, const MyTreeItemData* data, size_t) {
        if (data)
            _filledItems[data->GetKey()] = item;
        return false;
    });
    std::vector<Tag*> missing;
    std::unordered_set<const wxObject*> isMissing;
    for (Tag* tag : notes) {
        const wxObject* key = tag;
        if (!_filledItems.count(key) && !_waitingSet.count(key) && isMissing.insert(key).second)
            missing.push_back(tag);
    }
    // Holders before the notes they hold: the notes in a holder that is
    // missing too follow it, in their order; the others start a subtree.
    std::unordered_map<const Tag*, std::vector<Tag*>> held;
    std::vector<Tag*> tops;
    for (Tag* tag : missing) {
        const Tag* holder = tag->GetParent();
        if (holder && isMissing.count(static_cast<const wxObject*>(holder)))
            held[holder].push_back(tag);
        else
            tops.push_back(tag);
    }
    std::vector<Tag*> stack(tops.rbegin(), tops.rend());
    while (!stack.empty()) {
        Tag* tag = stack.back();
        stack.pop_back();
        _waiting.push_back(tag);
        _waitingSet.insert(tag);
        if (const auto found = held.find(tag); found != held.end())
            stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
    }
    // A note held by a note of its own subtree (which cannot be) would be
    // left out above: it goes last.
    for (Tag* tag : missing)
        if (!_waitingSet.count(static_cast<const wxObject*>(tag))) {
            _waiting.push_back(tag);
            _waitingSet.insert(tag);
        }
    if (!filling)
        _appendSlice();
}

void MyTreeCtrl::AppendNew(Tag* tag)
{
    if (IsFiltered()) {
        _placeLast(tag);
        // It may have the address of a note gone since the tree was made:
        // made anew.
        _shownMoved = true;
        _filterSoon();
        return;
    }
    if (!IsFilling()) {
        AppendNote(GetRootItem(), tag);
        return;
    }
    if (_waitingSet.insert(tag).second)
        _waiting.push_back(tag);
}

wxTreeItemId MyTreeCtrl::ItemNow(Tag* tag)
{
    if (!IsWaiting(tag))
        return GetItem(tag);
    const wxTreeItemId item = _appendWaiting(tag);
    _endFillIfDone();
    return item;
}

void MyTreeCtrl::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (_preparing) {
        const TagList& notes = NoteBoard::Notes();
        const size_t end = std::min(notes.GetCount(), _prepareNext + kPrepareSlice);
        for (; _prepareNext < end; ++_prepareNext) {
            Tag* tag = *(notes.begin() + static_cast<std::ptrdiff_t>(_prepareNext));
            _search.Prepare(tag->GetNoteId(), tag->GetTextVersion(),
                            [tag] { return tag->GetText().utf8_string(); });
        }
        _preparing = _prepareNext < notes.GetCount();
        if (_preparing)
            event.RequestMore();
    }
    // The toolkit has measured the labels of the slice before, at this idle
    // time; the loop answers what waits before it comes here again.
    if (!IsFilling())
        return;
    _appendSlice();
    if (IsFilling())
        event.RequestMore();
}

void MyTreeCtrl::_appendSlice()
{
    // The toolkit measures a new item's label, some 40 microseconds each. A
    // store of a few hundred notes gets all its items at once.
    const size_t left = _waiting.size() - _nextWaiting;
    const size_t end = _nextWaiting + (left <= 2 * kSlice ? left : kSlice);
    while (_nextWaiting < end)
        _appendWaiting(_waiting[_nextWaiting++]);
    _endFillIfDone();
}

void MyTreeCtrl::_endFillIfDone()
{
    if (!_waitingSet.empty())
        return;
    _waiting.clear();
    _nextWaiting = 0;
    _filledItems.clear();
    // The whole tree is back, opened as it was.
    if (_opening == Opening::AsBefore) {
        _opening = Opening::None;
        _openBefore.clear();
    }
}

void MyTreeCtrl::_dropFill()
{
    _waiting.clear();
    _nextWaiting = 0;
    _waitingSet.clear();
    _filledItems.clear();
}

wxTreeItemId MyTreeCtrl::_appendWaiting(Tag* tag)
{
    const wxObject* key = tag;
    // Added already (as the holder of a note before it), or gone since.
    if (!_waitingSet.erase(key) || !IsAlive(tag)) {
        const auto found = _filledItems.find(key);
        return found == _filledItems.end() ? wxTreeItemId() : found->second;
    }
    wxTreeItemId parent = GetRootItem();
    if (Tag* holder = tag->GetParent()) {
        const wxObject* holderKey = holder;
        wxTreeItemId holderItem;
        if (_waitingSet.count(holderKey))
            holderItem = _appendWaiting(holder);
        else if (const auto found = _filledItems.find(holderKey); found != _filledItems.end())
            holderItem = found->second;
        else
            holderItem = GetItem(holder);
        if (holderItem.IsOk())
            parent = holderItem;
    }
    return AppendNote(parent, tag);
}

void MyTreeCtrl::OnDeleteItem(wxTreeEvent& event)
{
    event.Skip();
    // Items made during a fill may go (their notes deleted or moved) before
    // the notes they hold get theirs.
    if (_filledItems.empty())
        return;
    if (const auto* data = static_cast<MyTreeItemData*>(GetItemData(event.GetItem()))) {
        const auto found = _filledItems.find(data->GetKey());
        if (found != _filledItems.end() && found->second == event.GetItem())
            _filledItems.erase(found);
    }
}

wxTreeItemId MyTreeCtrl::AppendNote(const wxTreeItemId& parent, Tag* tag)
{
    const int image = tag->IsShown() ? kImageShown : kImageHidden;
    const wxTreeItemId item =
        AppendItem(parent, tag->GetFirstLine(), image, image, new MyTreeItemData(tag));
    // A narrowed tree shows the path to each note it shows; the whole tree
    // comes back opened where it was.
    if (_opening != Opening::None && parent != GetRootItem() && !IsExpanded(parent) &&
        (_opening == Opening::All || _openBefore.count(GetTag(parent))))
        Expand(parent);
    // Notes that still wait for their items find their holders' here.
    if (IsFilling())
        _filledItems[static_cast<const wxObject*>(tag)] = item;
    return item;
}

void MyTreeCtrl::Reparent(const wxTreeItemId& item, const wxTreeItemId& newParent)
{
    if (!item.IsOk() || !newParent.IsOk() || item == GetRootItem())
        return;
    // An item cannot go below itself.
    for (wxTreeItemId up = newParent; up.IsOk(); up = GetItemParent(up))
        if (up == item)
            return;

    // The tree cannot move items: copy the subtree, keeping the order of
    // siblings, then drop the old one. Items of notes that are gone and
    // whose deletion is still on its way are left behind with their subtree.
    if (Tag* tag = GetTag(item); IsAlive(tag)) {
        std::vector<std::pair<wxTreeItemId, wxTreeItemId>> work{{item, AppendNote(newParent, tag)}};
        while (!work.empty()) {
            const auto [from, to] = work.back();
            work.pop_back();
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = GetFirstChild(from, cookie); c.IsOk();
                 c = GetNextChild(from, cookie)) {
                Tag* childTag = GetTag(c);
                if (!IsAlive(childTag))
                    continue;
                const wxTreeItemId copy = AppendNote(to, childTag);
                if (ItemHasChildren(c))
                    work.emplace_back(c, copy);
            }
        }
    }
    Delete(item);
}

void MyTreeCtrl::Check(const wxTreeItemId& item, bool shown)
{
    if (!item.IsOk())
        return;
    const int image = shown ? kImageShown : kImageHidden;
    SetItemImage(item, image, wxTreeItemIcon_Normal);
    SetItemImage(item, image, wxTreeItemIcon_Selected);
}

void MyTreeCtrl::_bringForward(wxTreeItemId item)
{
    Tag* tag = GetTag(item);
    while (IsAlive(tag)) {
        tag->Show(true);
        tag->Raise();
        Check(item, true);
        tag = tag->GetParent();
        if (!IsAlive(tag))
            break;
        tag->SetOpen(true);
        item = GetItemParent(item);
        // The holder's item; should the tree be behind the notes, find it.
        if (GetTag(item) != tag)
            item = GetItem(tag);
    }
}

void MyTreeCtrl::_present(const wxTreeItemId& item)
{
    Tag* tag = GetTag(item);
    if (!IsAlive(tag))
        return;
    tag->Flash();
    _bringForward(item);
    // Raising made its holder the active window; the keys typed now are
    // the note's.
    tag->SetFocus();
}

void MyTreeCtrl::Present(Tag* tag)
{
    if (!IsAlive(tag))
        return;
    const wxTreeItemId item = ItemNow(tag);
    if (item.IsOk())
        _present(item);
}

uint64_t MyTreeCtrl::_placeOf(const wxObject* key)
{
    const auto [it, added] = _places.try_emplace(key, _nextPlace);
    if (added)
        ++_nextPlace;
    return it->second;
}

void MyTreeCtrl::_rememberWholeTree()
{
    // Pre-order: siblings get their places in the order they stand in.
    _places.clear();
    _nextPlace = 0;
    std::unordered_set<const wxObject*> open;
    _walk([&](const wxTreeItemId& item, const MyTreeItemData* data, size_t) {
        if (data) {
            _placeLast(data->GetKey());
            if (IsExpanded(item))
                open.insert(data->GetKey());
        }
        return false;
    });
    // Notes still waiting for their items come after, in their order, and
    // open as they were to (when the whole tree is still coming back).
    for (size_t i = _nextWaiting; i < _waiting.size(); ++i) {
        const wxObject* key = _waiting[i];
        if (!_waitingSet.count(key))
            continue;
        _placeOf(key);
        if (_opening == Opening::AsBefore && _openBefore.count(key))
            open.insert(key);
    }
    _openBefore = std::move(open);
}

void MyTreeCtrl::SetFilter(const wxString& query)
{
    _query = query;
    NoteSearch::Words words = NoteSearch::WordsOf(query.utf8_string());
    if (words == _words)
        return;
    if (!IsFiltered())
        _rememberWholeTree();
    _words = std::move(words);
    _applyFilter();
}

bool MyTreeCtrl::IsMatch(const wxObject* key) const
{
    return !IsFiltered() || _matches.count(key) > 0;
}

Tag* MyTreeCtrl::FirstMatch() const
{
    Tag* first = nullptr;
    _walk([&](const wxTreeItemId&, const MyTreeItemData* data, size_t) {
        if (!data || !IsAlive(data->GetTag()) || !IsMatch(data->GetKey()))
            return false;
        first = data->GetTag();
        return true;
    });
    if (first)
        return first;
    // Items still to come.
    for (size_t i = _nextWaiting; i < _waiting.size(); ++i)
        if (_waitingSet.count(_waiting[i]) && IsMatch(_waiting[i]) && IsAlive(_waiting[i]))
            return _waiting[i];
    return nullptr;
}

void MyTreeCtrl::NoteMoved(Tag* tag)
{
    if (!IsFiltered())
        return;
    _shownMoved = true;
    _placeLast(tag);
    _filterSoon();
}

void MyTreeCtrl::NotesChanged()
{
    if (IsFiltered())
        _filterSoon();
}

void MyTreeCtrl::PrepareSearch()
{
    _preparing = true;
    _prepareNext = 0;
}

void MyTreeCtrl::_filterSoon()
{
    if (_filterPending)
        return;
    _filterPending = true;
    // Once for all the changes that are queued now (a sync brings many).
    CallAfter([this] {
        _filterPending = false;
        if (IsFiltered())
            _applyFilter();
    });
}

void MyTreeCtrl::_applyFilter()
{
    const TagList& notes = NoteBoard::Notes();
    // The notes that hold the words, and every note above one.
    _matches.clear();
    std::unordered_set<const Tag*> shown;
    std::vector<Tag*> order;
    std::unordered_set<long> live;
    for (Tag* tag : notes) {
        live.insert(tag->GetNoteId());
        const bool match = _search.Matches(
            tag->GetNoteId(), tag->GetTextVersion(), [tag] { return tag->GetText().utf8_string(); },
            _words);
        if (!match)
            continue;
        _matches.insert(tag);
        for (Tag* up = tag; up && shown.insert(up).second; up = up->GetParent())
            order.push_back(up);
    }
    // Folded texts of notes that are gone.
    if (_search.Kept() > live.size())
        _search.KeepOnly(live);
    // Siblings in the order of the whole tree: notes that are new since it
    // was remembered come after the others, in the registry's order.
    std::vector<std::pair<uint64_t, Tag*>> placed;
    placed.reserve(order.size());
    for (Tag* tag : notes)
        if (shown.count(tag))
            placed.emplace_back(_placeOf(tag), tag);
    std::sort(placed.begin(), placed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    order.clear();
    for (const auto& p : placed)
        order.push_back(p.second);

    // While no note moved, the tree (or the fill under way) has the items of
    // the notes shown before, each under its holder's: the same notes need
    // nothing, fewer need only the items of the others taken out.
    const bool kept = IsFiltered() && _narrowed && !_shownMoved;
    if (kept && order == _shownOrder)
        return;
    _shownMoved = false;
    const bool fewer = kept && !IsFilling() && order.size() < _shownOrder.size() &&
                       std::all_of(order.begin(), order.end(),
                                   [&](Tag* tag) { return _shownBefore.count(tag) > 0; });
    _narrowed = IsFiltered();
    _shownOrder = IsFiltered() ? order : std::vector<Tag*>();
    _shownBefore.clear();
    _shownBefore.insert(_shownOrder.begin(), _shownOrder.end());
    if (fewer) {
        // The notes below one that goes go with it.
        std::vector<wxTreeItemId> going;
        _walk([&](const wxTreeItemId& item, const MyTreeItemData* data, size_t) {
            const wxTreeItemId up = GetItemParent(item);
            if (data && !shown.count(data->GetTag()) &&
                (up == GetRootItem() || shown.count(GetTag(up))))
                going.push_back(item);
            return false;
        });
        Freeze();
        for (const wxTreeItemId& item : going)
            Delete(item);
        Thaw();
        return;
    }

    const Tag* focused = GetFocusedItem().IsOk() ? GetTag(GetFocusedItem()) : nullptr;
    Freeze();
    _dropFill();
    DeleteChildren(GetRootItem());
    _opening = IsFiltered() ? Opening::All : Opening::AsBefore;
    _appendMissing(order);
    if (!IsFiltered()) {
        _places.clear();
        _nextPlace = 0;
        _matches.clear();
    }
    Thaw();
    if (focused) {
        const wxTreeItemId item = GetItem(focused);
        if (item.IsOk())
            SetFocusedItem(item);
    }
}

void MyTreeCtrl::OnLMouseDown(wxMouseEvent& event)
{
    wxString trace;
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (!item.IsOk())
        Trace("No item under mouse");
    // Only the expand button reaches the control: clicks never select.
    if (flags & wxTREE_HITTEST_ONITEMBUTTON) {
        trace += "wxTREE_HITTEST_ONITEMBUTTON, ";
        event.Skip();
    }
    Trace("OnLMouseDown:" + trace);
}

void MyTreeCtrl::OnLMouseUp(wxMouseEvent& event)
{
    wxString trace;
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    Tag* tag = GetTag(item);
    if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMICON)) {
        trace += "wxTREE_HITTEST_ONITEMICON, ";
        if (IsAlive(tag)) {
            if (tag->IsShown()) {
                tag->Show(false);
                Check(item, false);
            } else {
                _bringForward(item);
            }
        }
    } else if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMRIGHT))) {
        trace += "wxTREE_HITTEST_ONITEMLABEL || wxTREE_HITTEST_ONITEMRIGHT, ";
        if (IsAlive(tag)) {
            tag->Flash();
            _bringForward(item);
        }
    }
    Trace("OnLMouseUp:" + trace);
}

void MyTreeCtrl::OnLMouseDClick(wxMouseEvent&)
{
    // Not passed on: a double click neither folds nor edits. The release
    // that follows it is a click of its own.
    Trace("OnLMouseDClick");
}

void MyTreeCtrl::OnRMouseUp(wxMouseEvent& event)
{
    wxString trace;
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                 wxTREE_HITTEST_ONITEMRIGHT))) {
        trace += "wxTREE_HITTEST_ONITEMICON || wxTREE_HITTEST_ONITEMLABEL || "
                 "wxTREE_HITTEST_ONITEMRIGHT, ";
        if (!_popupMenuFor(item, event.GetPosition()))
            return;
    }
    Trace("OnRMouseUp:" + trace);
}

bool MyTreeCtrl::_popupMenuFor(const wxTreeItemId& item, const wxPoint& pos)
{
    _contextTag = GetTag(item);
    if (!IsAlive(_contextTag))
        return true;
    TagContextMenu menu(_contextTag);
    return ModalLoops::PopupMenu(this, &menu, pos);
}

void MyTreeCtrl::OnKeyDown(wxKeyEvent& event)
{
    // The keyboard reaches what the mouse does, on the item with the focus.
    const wxTreeItemId item = GetFocusedItem();
    Tag* tag = item.IsOk() ? GetTag(item) : nullptr;
    const int key = event.GetKeyCode();
    const bool menuKey = IsMenuKey(event);
    if (!IsAlive(tag) || !(key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE ||
                           key == WXK_DELETE || menuKey)) {
        event.Skip();
        return;
    }
    if (menuKey) {
        wxRect rect;
        GetBoundingRect(item, rect, true);
        _popupMenuFor(item, rect.GetBottomLeft());
    } else if (key == WXK_DELETE) {
        // The note asks, as its menu's delete does.
        ForwardNoteCommand(tag, CMD_DELETE_TAG);
    } else {
        _present(item);
    }
}

void MyTreeCtrl::OnCmdTag(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (IsAlive(_contextTag))
        ForwardNoteCommand(_contextTag, id);
    wxString text = wxString::Format("%d", id);
    if (id == CMD_DELETE_TAG)
        text += "CMD_DELETE_TAG";
    else if (id == CMD_STAY_ON_TOP)
        text += "CMD_STAY_ON_TOP";
    Trace("MyTreeCtrl::OnCmdTag - " + text);
}
