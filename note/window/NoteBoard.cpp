#include "note/window/NoteBoard.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/weakref.h>

#include <ctime>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "note/model/NoteGeometry.h"
#include "note/store/NoteStore.h"
#include "note/store/SettingsFormat.h"
#include "note/store/StoreText.h"
#include "note/window/FlashScheduler.h"
#include "note/window/NoteShelf.h"
#include "note/window/Tag.h"
#include "ui/ids.h"

namespace {
TagList notes;
// The notes as the store numbers them.
std::vector<Tag*> slots;
int nextId = 0;
bool makingStore = false;
std::function<void()> changeListener;
Trash bin;
// The trash's bytes as the last snapshot gave them; null once it changed.
std::shared_ptr<const std::string> binBytes;
// Whether the folder has a trash (or will have, at the next save): an empty
// trash makes no file.
bool binInFolder = false;

// The notes the trash holds that live again (brought back elsewhere) leave
// it.
void ForgetLive()
{
    if (bin.Count() == 0)
        return;
    std::unordered_set<std::string> trashed;
    for (size_t i = 0; i < bin.Count(); ++i)
        trashed.insert(bin[i].note.uid);
    std::set<std::string> live;
    for (Tag* tag : slots)
        if (trashed.count(tag->GetUid()))
            live.insert(tag->GetUid());
    if (live.empty())
        return;
    bin.Forget(live);
    binBytes.reset();
    binInFolder = true;
}

std::vector<NoteGeometry::Rect> DisplayRects()
{
    std::vector<NoteGeometry::Rect> rects;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxRect r = wxDisplay(i).GetGeometry();
        rects.push_back({r.x, r.y, r.width, r.height});
    }
    return rects;
}

// A free note outside every display shows just inside the nearest one, and
// keeps its stored place.
void ShowWithin(Tag* tag, const std::vector<NoteGeometry::Rect>& displays)
{
    if (!tag->IsFree())
        return;
    const wxRect r = tag->GetNoteScreenRect();
    const NoteGeometry::Rect seen =
        NoteGeometry::BringIntoView({r.x, r.y, r.width, r.height}, displays);
    if (seen.x != r.x || seen.y != r.y)
        tag->ShowInsteadAt(wxPoint(seen.x, seen.y));
}

// What a note may span at most: the desktop the displays span together.
NoteGeometry::Rect Desktop(const std::vector<NoteGeometry::Rect>& displays)
{
    return NoteGeometry::FitDesktop({0, 0, SettingsFormat::kMaxExtent, SettingsFormat::kMaxExtent},
                                    displays);
}
} // namespace

const TagList& NoteBoard::Notes()
{
    return notes;
}

int NoteBoard::Join(Tag* tag)
{
    notes.Append(tag);
    return nextId++;
}

void NoteBoard::Keep(Tag* tag)
{
    tag->_slot = static_cast<int>(slots.size());
    slots.push_back(tag);
}

void NoteBoard::GiveUp(Tag* tag)
{
    // The notes it holds first: when they are the last of the store, no
    // other note has to move.
    for (Tag* held : tag->GetHeldNotes())
        GiveUp(held);
    if (tag->_slot < 0)
        return;
    const size_t freed = static_cast<size_t>(tag->_slot);
    Tag* last = slots.back();
    slots[freed] = last;
    last->_slot = static_cast<int>(freed);
    slots.pop_back();
    tag->_slot = -1;
}

void NoteBoard::Leave(Tag* tag)
{
    GiveUp(tag);
    notes.Remove(tag);
    FlashScheduler::Forget(tag);
    if (notes.IsEmpty()) {
        FlashScheduler::Release();
        NoteShelf::Release();
    }
}

void NoteBoard::SetChangeListener(std::function<void()> listener)
{
    changeListener = std::move(listener);
}

void NoteBoard::Changed()
{
    if (changeListener)
        changeListener();
}

bool NoteBoard::MakingStore()
{
    return makingStore;
}

void NoteBoard::SortByLevel()
{
    notes.SortByLevel();
}

void NoteBoard::DeleteLater(Tag* tag)
{
    // Not through the toolkit's own list of windows to delete, which it
    // searches at every addition: closing thousands of notes at the end of
    // a session would take seconds.
    static std::vector<wxWeakRef<Tag>> going;
    going.emplace_back(tag);
    if (going.size() > 1)
        return;
    wxTheApp->CallAfter([] {
        // A note may go with its holder meanwhile; its reference is then
        // cleared.
        std::vector<wxWeakRef<Tag>> now;
        now.swap(going);
        for (wxWeakRef<Tag>& note : now)
            delete note.get();
    });
}

bool NoteBoard::SaveTags(NoteStore& store, std::string* error)
{
    return store.Save(TakeSnapshot(true), error);
}

StoreSnapshot NoteBoard::TakeSnapshot(bool fresh)
{
    StoreSnapshot snapshot;
    snapshot.notes.reserve(slots.size());
    snapshot.texts.reserve(slots.size());
    for (Tag* tag : slots) {
        NoteRecord r = tag->StoreRecord();
        const Tag* holder = tag->GetParent();
        r.parent = holder ? holder->_slot : -1;
        snapshot.notes.push_back(r);
        snapshot.texts.push_back(tag->StoreTextBytes(fresh));
    }
    if (!binBytes && binInFolder)
        binBytes = std::make_shared<const std::string>(bin.Bytes());
    snapshot.trash = binBytes;
    return snapshot;
}

const Trash& NoteBoard::Bin()
{
    return bin;
}

void NoteBoard::Discard(Tag* tag)
{
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::vector<Trash::Entry> group;
    // The note, then each note it holds after the note that holds it.
    std::vector<std::pair<Tag*, int>> walk{{tag, -1}};
    for (size_t k = 0; k < walk.size(); ++k) {
        Tag* note = walk[k].first;
        Trash::Entry e;
        e.note = note->StoreRecord();
        e.note.parent = walk[k].second;
        e.text = *note->StoreTextBytes(true);
        e.deleted = now;
        if (k == 0 && note->GetParent())
            e.holder = note->GetParent()->GetUid();
        group.push_back(std::move(e));
        for (Tag* held : note->GetHeldNotes())
            walk.emplace_back(held, static_cast<int>(k));
    }
    bin.Add(std::move(group));
    binBytes.reset();
    binInFolder = true;
    Changed();
}

void NoteBoard::TakeInTrash(const Trash& other)
{
    bin.Merge(other);
    binBytes.reset();
    binInFolder = true;
    ForgetLive();
    Changed();
}

Tag* NoteBoard::Restore(size_t i)
{
    if (i >= bin.Count())
        return nullptr;
    const std::vector<Trash::Entry> group = bin.Take(i);
    binBytes.reset();
    binInFolder = true;
    StoreSnapshot now = TakeSnapshot(true);
    std::unordered_map<std::string, int> index;
    for (size_t k = 0; k < now.notes.size(); ++k)
        index.emplace(now.notes[k].uid, static_cast<int>(k));
    const int first = static_cast<int>(now.notes.size());
    for (size_t k = 0; k < group.size(); ++k) {
        NoteRecord r = group[k].note;
        if (k == 0) {
            const auto holder = index.find(group[k].holder);
            r.parent = holder != index.end() ? holder->second : -1;
            r.show = true;
        } else {
            r.parent += first;
        }
        now.notes.push_back(r);
        now.texts.push_back(std::make_shared<const std::string>(group[k].text));
    }
    TakeIn(now);
    Changed();
    for (Tag* tag : slots)
        if (tag->GetUid() == group[0].note.uid)
            return tag;
    return nullptr;
}

bool NoteBoard::LoadTags(const LoadedStore& store, const std::function<bool()>& abandon)
{
    const std::vector<NoteRecord>& records = store.notes;
    const size_t n = records.size();
    std::vector<Tag*> made(n);
    bin = store.trash ? Trash::Parse(*store.trash) : Trash();
    binBytes = store.trash;
    binInFolder = store.trash != nullptr;
    const std::vector<NoteGeometry::Rect> displays = DisplayRects();
    const NoteGeometry::Rect desktop = Desktop(displays);

    // Every note at its stored place first, none shown yet and without a
    // window: a hidden note never goes to the X server. The palette hears
    // of them together...
    {
        makingStore = true;
        const auto told = [] {
            makingStore = false;
            PostNoteEventToTop(wxEVT_MY_TAGS_ADDED, nullptr);
        };
        for (size_t i = 0; i < n; ++i) {
            if (abandon && abandon()) {
                told();
                return false;
            }
            Tag* tag =
                new Tag(nullptr, wxEmptyString, wxDefaultPosition, Tag::MakeWindow::WhenNeeded);
            made[i] = tag;
            tag->RestoreStored(records[i], i < store.texts.size() ? store.texts[i] : wxString(),
                               i < store.textBytes.size() ? store.textBytes[i] : nullptr, desktop);
        }
        told();
    }
    if (abandon && abandon())
        return false;

    // ...then the nesting, in index order...
    for (size_t j = 0; j < n; ++j)
        if (const int p = records[j].parent; p >= 0)
            made[static_cast<size_t>(p)]->TakeinAsStored(made[j]);

    // ...and a free note from another screen layout, outside every display,
    // comes back into view (its stored place stays).
    for (Tag* tag : made)
        ShowWithin(tag, displays);

    // Visibility last, once every note is where it belongs, in the store's
    // order (each shown note comes on top of those before it).
    for (size_t k = 0; k < n; ++k) {
        if (abandon && abandon())
            return false;
        if (records[k].show)
            made[k]->Show(true);
    }
    return true;
}

void NoteBoard::TakeIn(const StoreSnapshot& store)
{
    const size_t n = store.notes.size();
    std::unordered_map<std::string, Tag*> live;
    for (Tag* tag : slots)
        live.emplace(tag->GetUid(), tag);
    const std::vector<NoteGeometry::Rect> displays = DisplayRects();
    const NoteGeometry::Rect desktop = Desktop(displays);

    // Made elsewhere, or changed there.
    std::vector<Tag*> made(n);
    for (size_t i = 0; i < n; ++i) {
        const NoteRecord& r = store.notes[i];
        const std::shared_ptr<const std::string>& bytes = store.texts[i];
        if (const auto found = live.find(r.uid); found != live.end()) {
            made[i] = found->second;
            made[i]->TakeStored(r, bytes);
            continue;
        }
        auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition, Tag::MakeWindow::WhenNeeded);
        StoreText::Source source = StoreText::Source::Utf8;
        tag->RestoreStored(r, bytes ? StoreText::Decode(*bytes, &source, false) : wxString(), bytes,
                           desktop);
        made[i] = tag;
        live.emplace(r.uid, tag);
    }
    // Nested as there: first every note that leaves its holder, then into
    // the new ones (a note may change places with its holder).
    const auto holderOf = [&](size_t i) {
        const int p = store.notes[i].parent;
        return p >= 0 && static_cast<size_t>(p) < n ? made[static_cast<size_t>(p)] : nullptr;
    };
    for (size_t i = 0; i < n; ++i)
        if (Tag* now = made[i]->GetParent(); now && now != holderOf(i))
            now->Discharge(made[i]);
    for (size_t i = 0; i < n; ++i)
        if (Tag* holder = holderOf(i); holder && made[i]->GetParent() != holder)
            holder->TakeinAsStored(made[i]);
    // Deleted there (with what they still hold).
    std::unordered_map<const Tag*, bool> kept;
    for (Tag* tag : made)
        kept.emplace(tag, true);
    for (Tag* tag : std::vector<Tag*>(slots))
        if (!kept.count(tag) && !tag->IsClosing()) {
            // Into the trash, once: another machine's trash may have it.
            if (!bin.Holds(tag->GetUid()))
                Discard(tag);
            tag->Destroy();
        }
    // Places another machine's screens allow, inside this one's.
    for (Tag* tag : made)
        ShowWithin(tag, displays);
    // Shown or hidden, each note at its place in the store.
    slots.clear();
    for (size_t i = 0; i < n; ++i) {
        Tag* tag = made[i];
        if (tag->IsShown() != store.notes[i].show) {
            tag->Show(store.notes[i].show);
            PostNoteEventToTop(wxEVT_MY_TAG_HIDE, tag);
        }
        tag->_slot = static_cast<int>(i);
        slots.push_back(tag);
    }
    ForgetLive();
}
