// A note's side of the store: its record and its text file's bytes as the
// store takes them, and what the store held given back to a new note (the
// board makes the notes and takes the snapshot).
#include <algorithm>

#include "note/store/SettingsFormat.h"
#include "note/store/StoreText.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"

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
    r.x = _storedPlace ? _storedPlace->x : rect.x;
    r.y = _storedPlace ? _storedPlace->y : rect.y;
    r.w = rect.width;
    r.h = rect.height;
    r.clipHeight = GetClipHeight();
    r.show = IsShown();
    r.open = IsOpen();
    r.stayOnTop = IsStayOnTop();
    r.uid = _uid;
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
                        std::shared_ptr<const std::string> bytes, const NoteGeometry::Rect& desktop)
{
    _uid = r.uid.empty() ? SettingsFormat::NewUid() : r.uid;
    // A note larger than the desktop would only keep the X server busy.
    const NoteGeometry::Rect fitted = NoteGeometry::FitDesktop({r.x, r.y, r.w, r.h}, {desktop});
    MoveTo(wxPoint(r.x, r.y));
    StayOnTop(r.stayOnTop);
    SetNoteSize(wxSize(fitted.w, fitted.h));
    _view.SetText(text);
    // A text file already in the program's form is the text's bytes.
    if (bytes)
        _encodedText = std::move(bytes);
    // The take-in area opens when the note is first shown: a hidden note
    // needs no window for it.
    _layout.Restore(r.open, std::min(r.clipHeight, desktop.h));
    if (r.open && IsShown())
        _openAsStored();
    _updateAccessibleName();
}

void Tag::TakeStored(const NoteRecord& r, const std::shared_ptr<const std::string>& bytes)
{
    // A text being typed here stays; the next merge meets it again.
    if (bytes && !_editor && *bytes != *StoreTextBytes(false)) {
        StoreText::Source source = StoreText::Source::Utf8;
        SetText(StoreText::Decode(*bytes, &source, false));
        _encodedText = bytes;
        _encodedVersion = _textVersion;
    }
    StayOnTop(r.stayOnTop);
    if (r.open != IsOpen())
        SetOpen(r.open);
    // As the store keeps it (a note shown elsewhere keeps its stored place).
    const NoteRecord now = StoreRecord();
    if (now.x != r.x || now.y != r.y || now.w != r.w || now.h != r.h)
        SetScreenRect(wxRect(r.x, r.y, r.w, r.h));
    if (GetClipHeight() != r.clipHeight) {
        if (_layout.IsOpen())
            _layout.MoveSash(r.h - 2 * NoteLayout::kBorder - r.clipHeight, GetSize().y);
        else
            _layout.Restore(_layout.IsStoredOpen(), r.clipHeight);
        _applyLayout();
        _changed();
    }
}
