#include "note/store/StoreMerge.h"

#include <glib.h>

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

// The fields a merge takes from one side or the other, each as a value that
// compares as a whole.
auto PlaceOf(const MergeNote& n)
{
    return std::make_tuple(n.record.x, n.record.y, n.record.w, n.record.h);
}
auto FoldingOf(const MergeNote& n)
{
    return std::make_tuple(n.record.open, n.record.clipHeight);
}

bool SameNote(const MergeNote& a, const MergeNote& b)
{
    return PlaceOf(a) == PlaceOf(b) && FoldingOf(a) == FoldingOf(b) &&
           a.record.show == b.record.show && a.record.stayOnTop == b.record.stayOnTop &&
           a.holder == b.holder && a.text == b.text;
}

// One field of three: the side that changed it, or, changed on both sides to
// two values, the greater (`both` tells).
template <class Get>
auto Pick(const MergeNote* base, const MergeNote& mine, const MergeNote& theirs, Get get,
          bool* both = nullptr)
{
    const auto m = get(mine), t = get(theirs);
    if (m == t)
        return m;
    if (base && get(*base) == m)
        return t;
    if (base && get(*base) == t)
        return m;
    if (both)
        *both = true;
    return std::max(m, t);
}

using Index = std::unordered_map<std::string, const MergeNote*>;

Index IndexOf(const MergeStore& store)
{
    Index index;
    for (const MergeNote& n : store)
        index.emplace(n.uid, &n);
    return index;
}

std::vector<std::string> UidsOf(const MergeStore& store)
{
    std::vector<std::string> uids;
    uids.reserve(store.size());
    for (const MergeNote& n : store)
        uids.push_back(n.uid);
    return uids;
}

// The merged store's order, as the class comment says.
std::vector<std::string> Order(const MergeStore& base, const MergeStore& mine,
                               const MergeStore& theirs,
                               const std::unordered_map<std::string, MergeNote>& merged)
{
    const std::vector<std::string> b = UidsOf(base), m = UidsOf(mine), t = UidsOf(theirs);
    const bool mineFirst = t == b ? true : (m == b ? false : m < t);
    const std::vector<std::string>& primary = mineFirst ? m : t;
    const std::vector<std::string>& other = mineFirst ? t : m;

    std::vector<std::string> order = primary;
    // A note the merge deleted gives its place to the last note.
    for (size_t i = 0; i < order.size();) {
        if (merged.count(order[i])) {
            ++i;
            continue;
        }
        order[i] = order.back();
        order.pop_back();
    }
    std::unordered_set<std::string> placed(order.begin(), order.end());
    for (const std::string& uid : other)
        if (merged.count(uid) && placed.insert(uid).second)
            order.push_back(uid);
    return order;
}

// Frees every note whose holder is gone, and breaks every ring of holders
// at the note with the greatest identity in it.
void MendHolders(std::unordered_map<std::string, MergeNote>& notes)
{
    for (auto& [uid, note] : notes)
        if (!note.holder.empty() && (note.holder == uid || !notes.count(note.holder)))
            note.holder.clear();
    for (auto& [uid, note] : notes) {
        std::vector<std::string> chain{uid};
        std::unordered_set<std::string> seen{uid};
        for (std::string up = note.holder; !up.empty(); up = notes.at(up).holder) {
            if (!seen.insert(up).second) {
                // A ring: from where it closes on.
                const auto from = std::find(chain.begin(), chain.end(), up);
                notes.at(*std::max_element(from, chain.end())).holder.clear();
                break;
            }
            chain.push_back(up);
        }
    }
}

} // namespace

std::string StoreMerge::SplitUid(const std::string& uid, const std::string& text)
{
    const std::string seed = uid + '\n' + text;
    gchar* digest = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(seed.data()), seed.size());
    std::string split(digest, 32);
    g_free(digest);
    return split;
}

MergeStore StoreMerge::FromSnapshot(const StoreSnapshot& snapshot)
{
    MergeStore store(snapshot.notes.size());
    for (size_t i = 0; i < store.size(); ++i) {
        const NoteRecord& r = snapshot.notes[i];
        MergeNote& n = store[i];
        n.uid = r.uid;
        n.record = r;
        if (r.parent >= 0 && static_cast<size_t>(r.parent) < snapshot.notes.size())
            n.holder = snapshot.notes[static_cast<size_t>(r.parent)].uid;
        if (i < snapshot.texts.size() && snapshot.texts[i])
            n.text = *snapshot.texts[i];
    }
    return store;
}

StoreSnapshot StoreMerge::ToSnapshot(const MergeStore& store)
{
    StoreSnapshot snapshot;
    std::unordered_map<std::string, int> indexOf;
    for (size_t i = 0; i < store.size(); ++i)
        indexOf.emplace(store[i].uid, static_cast<int>(i));
    for (const MergeNote& n : store) {
        NoteRecord r = n.record;
        r.uid = n.uid;
        const auto holder = indexOf.find(n.holder);
        r.parent = n.holder.empty() || holder == indexOf.end() ? -1 : holder->second;
        snapshot.notes.push_back(r);
        snapshot.texts.push_back(std::make_shared<const std::string>(n.text));
    }
    return snapshot;
}

MergeOutcome StoreMerge::Merge(const MergeStore& base, const MergeStore& mine,
                               const MergeStore& theirs)
{
    const Index b = IndexOf(base), m = IndexOf(mine), t = IndexOf(theirs);
    MergeOutcome out;
    std::unordered_map<std::string, MergeNote> merged;
    // Every identity of either side, each once.
    std::vector<std::string> uids = UidsOf(mine);
    for (const MergeNote& n : theirs)
        if (!m.count(n.uid))
            uids.push_back(n.uid);

    for (const std::string& uid : uids) {
        const auto inBase = b.find(uid), inMine = m.find(uid), inTheirs = t.find(uid);
        const MergeNote* was = inBase == b.end() ? nullptr : inBase->second;
        const MergeNote* here = inMine == m.end() ? nullptr : inMine->second;
        const MergeNote* there = inTheirs == t.end() ? nullptr : inTheirs->second;
        if (!here || !there) {
            // On one side only: new there, or deleted on the other side,
            // which only a change on this side outweighs.
            const MergeNote* only = here ? here : there;
            if (!was) {
                merged.emplace(uid, *only);
            } else if (!SameNote(*was, *only)) {
                merged.emplace(uid, *only);
                out.kept.push_back(uid);
            }
            continue;
        }
        MergeNote note = *here;
        const auto place = Pick(was, *here, *there, PlaceOf);
        std::tie(note.record.x, note.record.y, note.record.w, note.record.h) = place;
        std::tie(note.record.open, note.record.clipHeight) = Pick(was, *here, *there, FoldingOf);
        note.record.show =
            Pick(was, *here, *there, [](const MergeNote& n) { return n.record.show; });
        note.record.stayOnTop =
            Pick(was, *here, *there, [](const MergeNote& n) { return n.record.stayOnTop; });
        note.holder = Pick(was, *here, *there, [](const MergeNote& n) { return n.holder; });
        bool split = false;
        Pick(
            was, *here, *there, [](const MergeNote& n) { return n.text; }, &split);
        if (!split) {
            note.text = Pick(was, *here, *there, [](const MergeNote& n) { return n.text; });
            merged.emplace(uid, std::move(note));
            continue;
        }
        // Both texts stay: the note keeps the one that sorts first, a note
        // beside it takes the other.
        const std::string& first = std::min(here->text, there->text);
        const std::string& second = std::max(here->text, there->text);
        MergeNote beside = note;
        beside.uid = SplitUid(uid, second);
        beside.text = second;
        beside.record.x = std::min(note.record.x + note.record.w + 8, SettingsFormat::kMaxCoord);
        note.text = first;
        out.splits.emplace_back(uid, beside.uid);
        merged.emplace(uid, std::move(note));
        merged.emplace(beside.uid, std::move(beside));
    }
    MendHolders(merged);

    std::vector<std::string> order = Order(base, mine, theirs, merged);
    // A note that took a text away comes after the others, in the order of
    // the notes it was split from (the same on both sides).
    std::unordered_map<std::string, size_t> position;
    for (size_t i = 0; i < order.size(); ++i)
        position.emplace(order[i], i);
    std::vector<std::pair<size_t, std::string>> besides;
    for (const auto& [uid, beside] : out.splits)
        if (!position.count(beside))
            besides.emplace_back(position.at(uid), beside);
    std::sort(besides.begin(), besides.end());
    for (const auto& [at, beside] : besides)
        order.push_back(beside);
    for (const std::string& uid : order)
        out.notes.push_back(merged.at(uid));
    return out;
}
