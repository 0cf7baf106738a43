// The whole note store as it stands at one moment, in values that need no
// window: taken on the GUI thread in a few milliseconds, and written to disk
// from any thread (see NoteStore::Save).
#pragma once

#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

#include "note/store/SettingsFormat.h"

struct StoreSnapshot
{
    bool hasPalette = false;
    PaletteRecord palette;
    std::vector<NoteRecord> notes;
    // Each note's text file as bytes, index by index; shared with the notes,
    // which keep the bytes of an unchanged text from one save to the next.
    std::vector<std::shared_ptr<const std::string>> texts;
    // The trash's file (Trash), or null where the snapshot has nothing to
    // say of it (it is then left as it is).
    std::shared_ptr<const std::string> trash;
};

// What the store asks of a note window and gives back to it, and nothing
// more: the note windows answer it, and the code that takes a snapshot or
// loads the store reaches them through it (and their public methods) only.
class StoredNote
{
public:
    // Closed and on its way out, itself or a note that holds it: no longer
    // part of the store.
    virtual bool IsGoing() const = 0;
    // The note's entries as they are now; the parent index is the caller's,
    // who knows every note's index.
    virtual NoteRecord StoreRecord() const = 0;
    // The bytes of its text file. While the text has not changed, the bytes
    // of the last call serve again, unless `fresh` asks for them anew.
    virtual std::shared_ptr<const std::string> StoreTextBytes(bool fresh) = 0;
    // Takes what the store held: place, size (no larger than the desktop
    // `desktop`), take-in area, stay-on-top and text; `bytes`, when not
    // null, are the text file's bytes, already as a save would write them.
    // Nesting and visibility are the caller's.
    virtual void RestoreStored(const NoteRecord& record, const wxString& text,
                               std::shared_ptr<const std::string> bytes,
                               const NoteGeometry::Rect& desktop) = 0;

protected:
    ~StoredNote() = default;
};
