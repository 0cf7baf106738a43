// Three stores of the same notes folder merged into one, note by note by
// their identities: the folder as this program last read or wrote it (the
// base), what this program holds now (mine), and what the folder holds now
// that another program, another machine or a sync tool changed it (theirs).
//
// The merge is symmetric: merging (base, mine, theirs) on one machine and
// (base, theirs, mine) on the other gives the same notes, with the same
// texts, in the same places of the store, so that two machines that took in
// each other's changes write the same files and settle.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "note/store/SettingsFormat.h"
#include "note/store/StoreSnapshot.h"

// A text file's bytes, shared rather than copied: the same bytes compare
// equal at once, other bytes by their content.
class MergeText
{
public:
    MergeText() = default;
    MergeText(std::string bytes) : _bytes(std::make_shared<const std::string>(std::move(bytes))) {}
    MergeText(const char* bytes) : MergeText(std::string(bytes)) {}
    MergeText(std::shared_ptr<const std::string> bytes) : _bytes(std::move(bytes)) {}

    const std::string& Bytes() const;
    const std::shared_ptr<const std::string>& Shared() const { return _bytes; }

    friend bool operator==(const MergeText& a, const MergeText& b)
    {
        return a._bytes == b._bytes || a.Bytes() == b.Bytes();
    }
    friend bool operator!=(const MergeText& a, const MergeText& b) { return !(a == b); }
    friend bool operator<(const MergeText& a, const MergeText& b) { return a.Bytes() < b.Bytes(); }
    friend std::ostream& operator<<(std::ostream& out, const MergeText& t)
    {
        return out << t.Bytes();
    }

private:
    std::shared_ptr<const std::string> _bytes;
};

struct MergeNote
{
    std::string uid;
    // Place, size, folding, visibility and stay-on-top; its parent index and
    // identity are not read (they are `holder` and `uid`).
    NoteRecord record;
    // The identity of the note that holds it, or empty.
    std::string holder;
    // The text file's bytes, as the program writes them.
    MergeText text;
};

// A store's notes in the store's order (a note's position is its index).
using MergeStore = std::vector<MergeNote>;

struct MergeOutcome
{
    MergeStore notes;
    // The notes that were given a text changed on both sides: each such
    // note keeps one text, and a new note beside it takes the other. The
    // pairs' identities: the note, and the note that took the other text.
    std::vector<std::pair<std::string, std::string>> splits;
    // Notes deleted on one side and changed on the other: they stay.
    std::vector<std::string> kept;
};

namespace StoreMerge {

// The store of a snapshot, and a snapshot of a store (texts shared, parent
// indices from the holders' identities).
MergeStore FromSnapshot(const StoreSnapshot& snapshot);
StoreSnapshot ToSnapshot(const MergeStore& store);

// Field by field of every note: a field changed on one side only takes that
// side's value. A text changed on both sides to two texts splits the note:
// the note keeps the text that sorts first, and a note beside it (whose
// identity follows from the note's and the other text) takes the other.
// Another field changed on both sides takes the greater value, as every
// machine does. A note deleted on one side stays when the other side changed
// it, and is deleted otherwise. A note held by a note that is gone, or in a
// ring of holders, becomes free.
//
// The order: when one side kept the base's order, the other side's; else
// the side whose order sorts first. Notes that order lacks come after it, in
// the other side's order, and a note it has that the merge deleted gives its
// place to the last note.
MergeOutcome Merge(const MergeStore& base, const MergeStore& mine, const MergeStore& theirs);

// The identity of the note that takes the text `text` away from the note
// `uid`: the same on every machine.
std::string SplitUid(const std::string& uid, const std::string& text);

} // namespace StoreMerge
