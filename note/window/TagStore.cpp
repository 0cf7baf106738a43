// The note store's windows: every note created from what the folder held,
// and the store taken from the notes as values (note/NoteStore.cpp writes it).
#include <wx/display.h>

#include <algorithm>
#include <unordered_map>

#include "note/store/NoteStore.h"
#include "note/store/SettingsFormat.h"
#include "note/store/StoreText.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"
#include "ui/ids.h"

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

// ---------------------------------------------------------------------------
// The note's side

bool Tag::IsGoing() const
{
    for (const Tag* t = this; t; t = t->_parent)
        if (t->_closing)
            return true;
    return false;
}

NoteRecord Tag::StoreRecord() const
{
    NoteRecord r;
    const wxRect rect = GetNoteScreenRect();
    r.x = rect.x;
    r.y = rect.y;
    r.w = rect.width;
    r.h = rect.height;
    r.clipHeight = GetClipHeight();
    r.show = IsShown();
    r.open = IsOpen();
    r.stayOnTop = IsStayOnTop();
    return r;
}

std::shared_ptr<const std::string> Tag::StoreTextBytes(bool fresh)
{
    // While the note is edited, its editor has the text.
    if ((fresh && _editor) || !_encodedText || _encodedVersion != _textVersion) {
        _encodedText = std::make_shared<const std::string>(StoreText::Encode(GetText()));
        _encodedVersion = _textVersion;
    }
    return _encodedText;
}

void Tag::RestoreStored(const NoteRecord& r, const wxString& text,
                        const NoteGeometry::Rect& desktop)
{
    // A note larger than the desktop would only keep the X server busy.
    const NoteGeometry::Rect fitted = NoteGeometry::FitDesktop({r.x, r.y, r.w, r.h}, {desktop});
    MoveTo(wxPoint(r.x, r.y));
    _clipHeight = std::min(r.clipHeight, desktop.h);
    StayOnTop(r.stayOnTop);
    SetNoteSize(wxSize(fitted.w, fitted.h));
    _view.SetText(text);
    // The take-in area opens when the note is first shown: a hidden note
    // needs no window for it.
    if (r.open && !_open) {
        if (IsShown())
            _openAsStored();
        else
            _openWhenShown = true;
    }
    UpdateAccessibleName();
}

void Tag::_openAsStored()
{
    // A new note starts closed; the take-in area opens at its kept height.
    _openWhenShown = false;
    _createClipPanel();
    const int inner = GetSize().y - 2 * kBorder;
    _upper = std::max(_minPane(), inner - _clipHeight);
    _open = true;
    _updateMinSize();
    _layout();
    _calcClipAreaSize();
}

// ---------------------------------------------------------------------------
// The store's side: only the notes' public methods and StoredNote.

namespace {
// The notes in the store's order: those on their way out, with everything
// they hold, left out.
std::vector<Tag*> StoredNotes()
{
    std::vector<Tag*> notes;
    for (Tag* tag : *Tag::GetList())
        if (!tag->IsGoing())
            notes.push_back(tag);
    return notes;
}
} // namespace

bool Tag::SaveTags(NoteStore& store, std::string* error)
{
    return store.Save(TakeSnapshot(true), error);
}

StoreSnapshot Tag::TakeSnapshot(bool fresh)
{
    StoreSnapshot snapshot;
    const std::vector<Tag*> notes = StoredNotes();
    std::unordered_map<const Tag*, int> indexOf;
    for (size_t i = 0; i < notes.size(); ++i)
        indexOf.emplace(notes[i], static_cast<int>(i));
    snapshot.notes.reserve(notes.size());
    snapshot.texts.reserve(notes.size());
    for (Tag* tag : notes) {
        NoteRecord r = tag->StoreRecord();
        const auto parent = indexOf.find(tag->GetParent());
        r.parent = parent == indexOf.end() ? -1 : parent->second;
        snapshot.notes.push_back(r);
        snapshot.texts.push_back(tag->StoreTextBytes(fresh));
    }
    return snapshot;
}

bool Tag::LoadTags(const LoadedStore& store, const std::function<bool()>& abandon)
{
    const std::vector<NoteRecord>& records = store.notes;
    const size_t n = records.size();
    std::vector<Tag*> notes(n);
    const std::vector<NoteGeometry::Rect> displays = DisplayRects();
    const NoteGeometry::Rect desktop = NoteGeometry::FitDesktop(
        {0, 0, SettingsFormat::kMaxExtent, SettingsFormat::kMaxExtent}, displays);

    // Every note at its stored place first, none shown yet and without a
    // window: a hidden note never goes to the X server. The palette hears
    // of them together...
    {
        _addedTogether = true;
        const auto told = [] {
            _addedTogether = false;
            PostNoteEventToTop(wxEVT_MY_TAGS_ADDED, nullptr);
        };
        for (size_t i = 0; i < n; ++i) {
            if (abandon && abandon()) {
                told();
                return false;
            }
            Tag* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition, Tag::Inside::WhenNeeded);
            notes[i] = tag;
            tag->RestoreStored(records[i], i < store.texts.size() ? store.texts[i] : wxString(),
                               desktop);
            // A text file already in the program's form is the text's bytes.
            if (i < store.textBytes.size() && store.textBytes[i])
                tag->_encodedText = store.textBytes[i];
        }
        told();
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
            holder->Split(true);
        holder->_takein(notes[j], true);
        if (!wasOpen)
            holder->Split(false);
    }

    // ...and a free note from another screen layout, outside every display,
    // comes back into view.
    for (Tag* tag : notes) {
        if (!tag->IsFree())
            continue;
        const wxRect r = tag->GetNoteScreenRect();
        const NoteGeometry::Rect seen =
            NoteGeometry::BringIntoView({r.x, r.y, r.width, r.height}, displays);
        if (seen.x != r.x || seen.y != r.y)
            tag->MoveTo(wxPoint(seen.x, seen.y));
    }

    // Visibility last, once every note is where it belongs, in the store's
    // order (each shown note comes on top of those before it).
    for (size_t k = 0; k < n; ++k) {
        if (abandon && abandon())
            return false;
        if (records[k].show)
            notes[k]->Show(true);
    }
    return true;
}
