// The note store's windows: every note created from what the folder held,
// and the store taken from the notes as values (note/NoteStore.cpp writes it).
#include <wx/display.h>

#include <algorithm>
#include <unordered_map>

#include "note/NoteStore.h"
#include "note/StoreModel.h"
#include "note/StoreText.h"
#include "note/Tag.h"
#include "note/TagTextCtrl.h"

namespace {
std::vector<NoteGeometry::Rect> DisplayRects()
{
    std::vector<NoteGeometry::Rect> rects;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxRect r = wxDisplay(i).GetGeometry();
        rects.push_back({r.x, r.y, r.width, r.height});
    }
    return rects;
}
} // namespace

std::vector<Tag*> Tag::_storedNotes()
{
    // Notes that are closed and wait to be destroyed, with everything they
    // hold, are gone already as far as the store is concerned.
    std::vector<Tag*> notes;
    for (Tag* tag : _tagList) {
        bool closing = false;
        for (const Tag* t = tag; t && !closing; t = t->_parent)
            closing = t->_closing;
        if (!closing)
            notes.push_back(tag);
    }
    return notes;
}

std::vector<NoteRecord> Tag::_records(const std::vector<Tag*>& notes)
{
    std::unordered_map<const Tag*, int> indexOf;
    for (size_t i = 0; i < notes.size(); ++i)
        indexOf.emplace(notes[i], static_cast<int>(i));
    std::vector<NoteRecord> records(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        Tag* tag = notes[i];
        NoteRecord& r = records[i];
        const wxRect rect = tag->GetNoteScreenRect();
        r.x = rect.x;
        r.y = rect.y;
        r.w = rect.width;
        r.h = rect.height;
        r.clipHeight = tag->GetClipHeight();
        r.show = tag->IsShown();
        r.open = tag->IsOpen();
        const auto parent = indexOf.find(tag->_parent);
        r.parent = parent == indexOf.end() ? -1 : parent->second;
        r.stayOnTop = tag->IsStayOnTop();
    }
    return records;
}

std::shared_ptr<const std::string> Tag::_textBytes(bool fresh)
{
    if (fresh || !_encodedText || _encodedVersion != _textVersion) {
        _encodedText =
            std::make_shared<const std::string>(StoreText::Encode(_textCtrl->GetValue()));
        _encodedVersion = _textVersion;
    }
    return _encodedText;
}

bool Tag::SaveTags(NoteStore& store, std::string* error)
{
    return store.Save(TakeSnapshot(true), error);
}

StoreSnapshot Tag::TakeSnapshot(bool fresh)
{
    StoreSnapshot snapshot;
    const std::vector<Tag*> notes = _storedNotes();
    snapshot.notes = _records(notes);
    snapshot.texts.reserve(notes.size());
    for (Tag* tag : notes)
        snapshot.texts.push_back(tag->_textBytes(fresh));
    return snapshot;
}

bool Tag::LoadTags(const LoadedStore& store, const std::function<bool()>& abandon)
{
    const std::vector<NoteRecord>& records = store.notes;
    const size_t n = records.size();
    std::vector<Tag*> notes(n);
    const std::vector<NoteGeometry::Rect> displays = DisplayRects();
    const int desktopHeight =
        StoreModel::FitDesktop({0, 0, StoreModel::kMaxExtent, StoreModel::kMaxExtent}, displays).h;

    // Every note at its stored place first...
    for (size_t i = 0; i < n; ++i) {
        if (abandon && abandon())
            return false;
        const NoteRecord& r = records[i];
        // A note larger than the desktop would only keep the X server busy.
        const NoteGeometry::Rect fitted = StoreModel::FitDesktop({r.x, r.y, r.w, r.h}, displays);
        Tag* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
        notes[i] = tag;
        tag->MoveTo(wxPoint(r.x, r.y));
        tag->_clipHeight = std::min(r.clipHeight, desktopHeight);
        tag->StayOnTop(r.stayOnTop);
        // A new note starts closed.
        tag->SetNoteSize(wxSize(fitted.w, fitted.h));
        tag->Layout();
        if (r.open) {
            const int whole = tag->_splitter->GetSize().y;
            const int pane = tag->_splitter->GetMinimumPaneSize();
            const int sash = std::max(pane, whole - tag->_clipHeight);
            tag->_splitter->SplitHorizontally(tag->_panel, tag->_createClipPanel(), sash);
            tag->_clipPanel->Show();
            tag->_splitter->UpdateSize();
        }
        if (i < store.texts.size()) {
            tag->_textCtrl->ChangeValue(store.texts[i]);
            tag->UpdateAccessibleName();
        }
        tag->Show(true);
    }
    if (abandon && abandon())
        return false;

    // ...then the nesting, in index order...
    for (size_t j = 0; j < n; ++j) {
        const int p = records[j].parent;
        if (p < 0)
            continue;
        Tag* holder = notes[static_cast<size_t>(p)];
        const bool wasOpen = holder->IsOpen();
        if (!wasOpen)
            holder->_split(true);
        holder->_takein(notes[j]);
        if (!wasOpen)
            holder->_split(false);
    }

    // ...and a free note from another screen layout, outside every display,
    // comes back into view.
    for (Tag* tag : notes) {
        if (!tag->IsFree())
            continue;
        const wxRect r = tag->GetNoteScreenRect();
        const NoteGeometry::Rect seen =
            StoreModel::BringIntoView({r.x, r.y, r.width, r.height}, displays);
        if (seen.x != r.x || seen.y != r.y)
            tag->MoveTo(wxPoint(seen.x, seen.y));
    }

    // Visibility last, once every note is where it belongs.
    for (size_t k = 0; k < n; ++k)
        if (!records[k].show)
            notes[k]->Show(false);
    return true;
}
