// The note store: every note's geometry, flags and nesting in the settings
// file, and each note's text in "Tag<index>.txt" in the working folder.
#include "note/StoreFile.h"
#include "note/StoreModel.h"
#include "note/StoreText.h"
#include "note/Tag.h"
#include "note/TagTextCtrl.h"

#include <algorithm>
#include <unordered_map>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {
// A larger text would keep the start waiting on the text control for long;
// the whole file is kept in a backup and the note gets its beginning.
constexpr size_t kMaxTextBytes = 1024 * 1024;

wxString TextPath(int index)
{
    return wxFileName(wxGetCwd(), StoreModel::TextFileName(index)).GetFullPath();
}

wxString ReadNoteText(int index)
{
    const wxString path = TextPath(index);
    std::string bytes;
    const StoreFile::ReadResult result = StoreFile::Read(path, &bytes, kMaxTextBytes);
    if (result == StoreFile::ReadResult::Missing)
        return wxString();
    if (result == StoreFile::ReadResult::Unreadable) {
        wxLogError("Could not read the note text \"%s\".", path);
        return wxString();
    }
    StoreText::Source source;
    const wxString text = StoreText::Decode(bytes, &source);
    if (result == StoreFile::ReadResult::TooLarge || source == StoreText::Source::Undecodable) {
        // The next save rewrites the file from the note; its original bytes
        // stay beside it.
        std::string whole;
        if (result == StoreFile::ReadResult::TooLarge)
            StoreFile::Read(path, &whole);
        const wxString backup =
            StoreFile::KeepBackup(path, result == StoreFile::ReadResult::TooLarge ? whole : bytes);
        wxLogWarning("The note text \"%s\" is %s; the original is kept in \"%s\".", path,
                     result == StoreFile::ReadResult::TooLarge ? "too large and was cut short"
                                                               : "neither UTF-8 nor Shift_JIS",
                     backup);
    }
    return text;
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
        if (tag->IsOpen())
            tag->_clipHeight = tag->_splitter->GetSize().y - tag->_splitter->GetSashPosition();
        r.clipHeight = tag->_clipHeight;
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
        _encodedText = std::make_shared<const std::string>(StoreText::Encode(_textCtrl->GetValue()));
        _encodedVersion = _textVersion;
    }
    return _encodedText;
}

void Tag::SaveTags(wxFileConfig& config)
{
    const std::vector<Tag*> notes = _storedNotes();
    StoreModel::WriteNotes(config, _records(notes));
    for (size_t i = 0; i < notes.size(); ++i)
        StoreFile::Write(TextPath(static_cast<int>(i)), *notes[i]->_textBytes(true));
}

StoreSnapshot Tag::TakeSnapshot()
{
    StoreSnapshot snapshot;
    snapshot.folder = wxGetCwd();
    const std::vector<Tag*> notes = _storedNotes();
    snapshot.notes = _records(notes);
    snapshot.texts.reserve(notes.size());
    for (Tag* tag : notes)
        snapshot.texts.push_back(tag->_textBytes(false));
    return snapshot;
}

void Tag::LoadTags(wxFileConfig& config)
{
    const std::vector<NoteRecord> records = StoreModel::ReadNotes(config);
    const size_t n = records.size();
    std::vector<Tag*> notes(n);

    // Every note at its stored place first...
    for (size_t i = 0; i < n; ++i) {
        const NoteRecord& r = records[i];
        Tag* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
        notes[i] = tag;
        tag->MoveTo(wxPoint(r.x, r.y));
        tag->_clipHeight = r.clipHeight;
        tag->StayOnTop(r.stayOnTop);
        // A new note starts closed.
        tag->SetNoteSize(wxSize(r.w, r.h));
        tag->Layout();
        if (r.open) {
            const int whole = tag->_splitter->GetSize().y;
            const int pane = tag->_splitter->GetMinimumPaneSize();
            const int sash = std::max(pane, whole - tag->_clipHeight);
            tag->_splitter->SplitHorizontally(tag->_panel, tag->_createClipPanel(), sash);
            tag->_clipPanel->Show();
            tag->_splitter->UpdateSize();
        }
        tag->_textCtrl->ChangeValue(ReadNoteText(static_cast<int>(i)));
        tag->Show(true);
    }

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
    const std::vector<NoteGeometry::Rect> displays = DisplayRects();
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
}
