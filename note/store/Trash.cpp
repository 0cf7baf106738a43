/*
 * Turns the trash file's bytes into a flat list of entries and back, and edits that list as
 * deletions come, go and meet another machine's. Nesting is held only as parent indices into the
 * list, and an entry's parent stands before it. That order lets the loops here settle a parent
 * before its children in a single forward pass. Whatever drops entries goes through Remove, which
 * renumbers the parents; whatever adds them appends at the end, which keeps the order.
 */
#include "note/store/Trash.h"

#include <algorithm>
#include <unordered_map>

#include "note/store/SettingsFile.h"

const char* const Trash::kFileName = "trash.txt";

namespace {
std::string Key(size_t i, const char* suffix)
{
    return "Tag" + std::to_string(i) + suffix;
}

// Keeps a text on one settings line. Only a blank at either end is marked, so " a b " becomes "\sa
// b\s"; a backslash is doubled so that Unescape can tell it from a mark.
std::string Escape(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case ' ':
            out += i == 0 || i + 1 == bytes.size() ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to pair with and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 's':
            out += ' ';
            break;
        // Covers the doubled backslash, and drops the backslash before a letter that is no mark.
        default:
            out += text[i];
        }
    }
    return out;
}

bool ParseTime(const std::string& text, std::int64_t* value)
{
    // At most 18 digits always fit in 64 bits, so stoll cannot overflow or throw. A sign or a
    // blank is refused too, and then `value` is left untouched: in Parse the time stays 0.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *value = std::stoll(text);
    return true;
}
} // namespace

Trash Trash::Parse(const std::string& bytes)
{
    const SettingsFile file = SettingsFile::Parse(bytes);
    const NoteCount count = SettingsFormat::CountNotes(file, {});
    const std::vector<NoteRecord> notes = SettingsFormat::ReadNotes(file, count);
    Trash trash;
    for (size_t k = 0; k < notes.size(); ++k) {
        // The number in the file can differ from the position in `notes`: with Tag0, Tag3 and Tag5
        // recovered, notes[1] has its other entries under "Tag3.".
        const size_t i = static_cast<size_t>(count.indices[k]);
        Entry e;
        e.note = notes[k];
        std::string value;
        // A note without an identity cannot be told from another.
        if (e.note.uid.empty())
            continue;
        if (file.Get(Key(i, ".deleted"), &value))
            ParseTime(value, &e.deleted);
        if (file.Get(Key(i, ".holder"), &value) && SettingsFormat::IsUid(value))
            e.holder = value;
        if (file.Get(Key(i, ".text"), &value))
            e.text = Unescape(value);
        trash._entries.push_back(std::move(e));
    }
    // Parents as indices among the entries kept, each before the entries it
    // holds; one that is not is a deletion of its own.
    std::vector<int> kept(notes.size(), -1);
    // Must skip the same notes as the loop above, so that `e` counts in step with the entries
    // pushed. With the second of three notes skipped, `kept` is {0, -1, 1}.
    for (size_t k = 0, e = 0; k < notes.size(); ++k)
        if (!notes[k].uid.empty())
            kept[k] = static_cast<int>(e++);
    for (size_t e = 0; e < trash._entries.size(); ++e) {
        int& parent = trash._entries[e].note.parent;
        parent = parent >= 0 ? kept[static_cast<size_t>(parent)] : -1;
        // Also cuts a note that names itself and any ring of parents, since a ring needs at least
        // one parent that does not come earlier.
        if (parent >= static_cast<int>(e))
            parent = -1;
    }
    return trash;
}

std::string Trash::Bytes() const
{
    SettingsFile file;
    std::vector<NoteRecord> notes;
    notes.reserve(_entries.size());
    for (const Entry& e : _entries)
        notes.push_back(e.note);
    // Numbers the notes by their place in the vector, the same `i` the loop below uses for the
    // trash's own entries.
    SettingsFormat::WriteNotes(file, notes);
    for (size_t i = 0; i < _entries.size(); ++i) {
        const Entry& e = _entries[i];
        file.Set(Key(i, ".deleted"), std::to_string(e.deleted));
        if (!e.holder.empty())
            file.Set(Key(i, ".holder"), e.holder);
        file.Set(Key(i, ".text"), Escape(e.text));
    }
    return file.Bytes();
}

bool Trash::Holds(const std::string& uid) const
{
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Entry& e) { return e.note.uid == uid; });
}

std::vector<size_t> Trash::Deletions() const
{
    // Of two deletions of the same second, the later one first.
    std::vector<size_t> deletions;
    // Walks backwards so that the stable sort leaves the higher index, added later, first among
    // equal times.
    for (size_t i = _entries.size(); i-- > 0;)
        if (_entries[i].note.parent < 0)
            deletions.push_back(i);
    std::stable_sort(deletions.begin(), deletions.end(),
                     [&](size_t a, size_t b) { return _entries[a].deleted > _entries[b].deleted; });
    return deletions;
}

std::vector<size_t> Trash::DeletionOfEach() const
{
    // Each entry comes after the entry that holds it.
    std::vector<size_t> top(_entries.size());
    for (size_t i = 0; i < _entries.size(); ++i) {
        const int parent = _entries[i].note.parent;
        // The parent's answer is final by now: parents {-1, 0, 1, -1} give {0, 0, 0, 3}.
        top[i] = parent >= 0 ? top[static_cast<size_t>(parent)] : i;
    }
    return top;
}

void Trash::Add(std::vector<Entry> group)
{
    if (group.empty())
        return;
    // Read before the loop moves the entries out of `group`.
    const std::int64_t when = group[0].deleted;
    // Where each note of the group lands, or -1 when it is left out (held
    // already, or held by a note left out).
    std::vector<int> at(group.size(), -1);
    for (size_t g = 0; g < group.size(); ++g) {
        Entry& e = group[g];
        const int parent = e.note.parent;
        const bool heldByKept =
            parent >= 0 && static_cast<size_t>(parent) < g && at[static_cast<size_t>(parent)] >= 0;
        // When group[0] is left out, everything under it fails `heldByKept` in turn, so nothing is
        // added. Holds also sees the entries just appended, which drops an identity repeated
        // within the group.
        if ((g > 0 && !heldByKept) || e.note.uid.empty() || Holds(e.note.uid))
            continue;
        e.note.parent = g == 0 ? -1 : at[static_cast<size_t>(parent)];
        at[g] = static_cast<int>(_entries.size());
        _entries.push_back(std::move(e));
    }
    Prune(when);
}

// `i` must be a valid index, but need not be a deletion of its own: with parents {-1, 0, 1, -1},
// Take(1) answers two entries with parents {-1, 0} and leaves two with parents {-1, -1}.
std::vector<Trash::Entry> Trash::Take(size_t i)
{
    std::vector<bool> taken(_entries.size(), false);
    std::vector<int> at(_entries.size(), -1);
    std::vector<Entry> group;
    taken[i] = true;
    for (size_t j = i; j < _entries.size(); ++j) {
        const int parent = _entries[j].note.parent;
        if (j > i && !(parent >= 0 && taken[static_cast<size_t>(parent)]))
            continue;
        taken[j] = true;
        at[j] = static_cast<int>(group.size());
        group.push_back(_entries[j]);
        group.back().note.parent = j == i ? -1 : at[static_cast<size_t>(parent)];
    }
    Remove(taken);
    return group;
}

void Trash::Merge(const Trash& other)
{
    std::unordered_map<std::string, int> here;
    for (size_t i = 0; i < _entries.size(); ++i)
        here.emplace(_entries[i].note.uid, static_cast<int>(i));
    // Where each of the other trash's entries is found here, whether it was held already or is
    // added now; parents are translated through it.
    std::vector<int> at(other._entries.size(), -1);
    for (size_t j = 0; j < other._entries.size(); ++j) {
        const Entry& e = other._entries[j];
        if (const auto found = here.find(e.note.uid); found != here.end()) {
            at[j] = found->second;
            // The same note deleted twice (there, and here as the deletion
            // arrived): the first deletion saw the note as it was.
            Entry& mine = _entries[static_cast<size_t>(found->second)];
            if (e.deleted < mine.deleted) {
                // The place in this list stays: the other's parent is an index into its own list.
                // On equal times nothing is changed.
                const int parent = mine.note.parent;
                mine.note = e.note;
                mine.note.parent = parent;
                mine.text = e.text;
                mine.holder = e.holder;
                mine.deleted = e.deleted;
            }
            continue;
        }
        Entry added = e;
        // If `other` holds B and then C inside B, and B is entry 1 here, C is added with parent 1.
        added.note.parent = e.note.parent >= 0 ? at[static_cast<size_t>(e.note.parent)] : -1;
        at[j] = static_cast<int>(_entries.size());
        here.emplace(added.note.uid, at[j]);
        _entries.push_back(std::move(added));
    }
}

void Trash::Forget(const std::set<std::string>& live)
{
    std::vector<bool> gone(_entries.size(), false);
    for (size_t i = 0; i < _entries.size(); ++i) {
        gone[i] = live.count(_entries[i].note.uid) > 0;
        int& parent = _entries[i].note.parent;
        if (parent >= 0 && gone[static_cast<size_t>(parent)]) {
            // Has to happen before Remove, which would also make this a deletion of its own but
            // without noting who held it.
            _entries[i].holder = _entries[static_cast<size_t>(parent)].note.uid;
            parent = -1;
        }
    }
    Remove(gone);
}

void Trash::Prune(std::int64_t now)
{
    if (_entries.size() <= kKeepCount)
        return;
    // Each entry's deletion, and how many notes each deletion holds.
    const std::vector<size_t> top = DeletionOfEach();
    std::vector<size_t> size(_entries.size(), 0);
    for (size_t i = 0; i < _entries.size(); ++i)
        ++size[top[i]];
    // The oldest deletions go while more than kKeepCount notes are left and
    // they are older than kKeepSeconds.
    std::vector<size_t> deletions = Deletions();
    std::vector<bool> goes(_entries.size(), false);
    size_t left = _entries.size();
    for (auto it = deletions.rbegin(); it != deletions.rend(); ++it) {
        // Stops at the first deletion that must stay, without trying newer, smaller ones: of 230
        // notes a deletion of 20 may go (210 left), but a next one of 15 would leave 195. `left`
        // still includes this deletion's notes, so the subtraction cannot wrap.
        if (_entries[*it].deleted >= now - kKeepSeconds || left - size[*it] < kKeepCount)
            break;
        goes[*it] = true;
        left -= size[*it];
    }
    for (size_t i = 0; i < _entries.size(); ++i)
        goes[i] = goes[top[i]];
    Remove(goes);
}

// `gone` needs one flag per entry. An entry kept while its parent goes gets -1: parents {-1, 0,
// -1, 2} without the first entry become {-1, -1, 1}.
void Trash::Remove(const std::vector<bool>& gone)
{
    std::vector<int> at(_entries.size(), -1);
    std::vector<Entry> kept;
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (gone[i])
            continue;
        at[i] = static_cast<int>(kept.size());
        kept.push_back(std::move(_entries[i]));
        int& parent = kept.back().note.parent;
        parent = parent >= 0 ? at[static_cast<size_t>(parent)] : -1;
    }
    _entries = std::move(kept);
}
