// The notes deleted from the store, kept so that they can come back: each
// with its entries, its text, when it was deleted, and the note that held
// it then. A note deleted with the notes it held keeps them: they come
// back with it. Notes are known by their identity, so that a deletion that
// reaches the trash twice (made here, and read from another machine's
// trash) is kept once.
//
// It lies in the notes folder as "trash.txt", in the settings file's form:
// "TagCount" and each note's "Tag<i>." entries as settings.txt has them
// (the parent index names the note of the trash that held it), and
// "Tag<i>.deleted" (seconds since 1970), "Tag<i>.holder" (the identity of
// the note outside the trash that held it) and "Tag<i>.text" (the text's
// bytes, with "\" written "\\", a line break "\n", a carriage return "\r",
// a tab "\t", and a blank at either end "\s").
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "note/store/SettingsFormat.h"

class Trash
{
public:
    static const char* const kFileName;
    // The trash keeps at least this many notes, and every note deleted in
    // the last kKeepSeconds.
    static constexpr size_t kKeepCount = 200;
    static constexpr std::int64_t kKeepSeconds = 30LL * 24 * 60 * 60;

    struct Entry
    {
        // Its parent is the index of the note of the trash that held it, or
        // -1 for the note a deletion was of.
        NoteRecord note;
        // Its text file's bytes.
        std::string text;
        // The identity of the note outside the trash that held it, if any.
        std::string holder;
        std::int64_t deleted = 0;
    };

    // What cannot be read is left out: a damaged trash gives what it can.
    static Trash Parse(const std::string& bytes);
    std::string Bytes() const;

    size_t Count() const { return _entries.size(); }
    const Entry& operator[](size_t i) const { return _entries[i]; }
    bool Holds(const std::string& uid) const;
    // The deletions (the entries whose parent is -1), the newest first.
    std::vector<size_t> Deletions() const;
    // For each entry, the entry of the deletion it came with (itself for a
    // deletion).
    std::vector<size_t> DeletionOfEach() const;

    // Adds a deletion: `group[0]` is the note deleted, the others the notes
    // it held, each after the note that held it (parents are indices into
    // `group`). A note the trash holds already is not added again, nor are
    // the notes it held. Then prunes as of the deletion's time.
    void Add(std::vector<Entry> group);
    // Takes the deletion of entry `i` out of the trash: the note and the
    // notes it held, the note first, parents as indices into the answer.
    std::vector<Entry> Take(size_t i);
    // Adds what `other` holds that this trash does not. A note both hold is
    // kept as the earlier deletion saw it (the machine where it was deleted
    // first had it whole; the other may have deleted it as that deletion
    // arrived, half delivered), the same on every machine.
    void Merge(const Trash& other);
    // Drops the notes whose identity is in `live` (brought back elsewhere);
    // a note they held becomes a deletion of its own, held by them.
    void Forget(const std::set<std::string>& live);
    // Drops the oldest deletions while the trash holds more than kKeepCount
    // notes and they are older than kKeepSeconds at `now`.
    void Prune(std::int64_t now);

private:
    void Remove(const std::vector<bool>& gone);

    // Each entry comes after the entry that holds it.
    std::vector<Entry> _entries;
};
