#include "note/store/StoreMerge.h"

#include <glib.h>

#include <algorithm>
#include <deque>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

const std::string& MergeText::Bytes() const
{
    static const std::string none;
    return _bytes ? *_bytes : none;
}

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
    const auto& m = get(mine);
    const auto& t = get(theirs);
    using Value = std::decay_t<decltype(m)>;
    if (m == t)
        return Value(m);
    if (base && get(*base) == m)
        return Value(t);
    if (base && get(*base) == t)
        return Value(m);
    if (both)
        *both = true;
    return Value(std::max(m, t));
}

using Index = std::unordered_map<std::string_view, const MergeNote*>;

Index IndexOf(const MergeStore& store)
{
    Index index;
    for (const MergeNote& n : store)
        index.emplace(n.uid, &n);
    return index;
}

using Uids = std::vector<std::string_view>;

Uids UidsOf(const MergeStore& store)
{
    Uids uids;
    uids.reserve(store.size());
    for (const MergeNote& n : store)
        uids.push_back(n.uid);
    return uids;
}

using Merged = std::unordered_map<std::string_view, MergeNote>;

// The merged store's order, as the class comment says.
Uids Order(const MergeStore& base, const MergeStore& mine, const MergeStore& theirs,
           const Merged& merged)
{
    const Uids b = UidsOf(base), m = UidsOf(mine), t = UidsOf(theirs);
    const bool mineFirst = t == b ? true : (m == b ? false : m < t);
    const Uids& primary = mineFirst ? m : t;
    const Uids& other = mineFirst ? t : m;

    Uids order = primary;
    // A note the merge deleted gives its place to the last note.
    for (size_t i = 0; i < order.size();) {
        if (merged.count(order[i])) {
            ++i;
            continue;
        }
        order[i] = order.back();
        order.pop_back();
    }
    std::unordered_set<std::string_view> placed(order.begin(), order.end());
    for (std::string_view uid : other)
        if (merged.count(uid) && placed.insert(uid).second)
            order.push_back(uid);
    return order;
}

// Frees every note whose holder is gone, and breaks every ring of holders
// at the note with the greatest identity in it.
void MendHolders(Merged& notes)
{
    for (auto& [uid, note] : notes)
        if (!note.holder.empty() && (note.holder == uid || !notes.count(note.holder)))
            note.holder.clear();
    // Each note's chain of holders, walked once: a note met again on the
    // walk under way closes a ring.
    enum class Mark
    {
        Walking,
        Done
    };
    std::unordered_map<std::string_view, Mark> marks;
    for (auto& [key, note] : notes) {
        if (note.holder.empty() || marks.count(key))
            continue;
        std::vector<std::string_view> chain;
        for (std::string_view at = key; !at.empty();) {
            const auto mark = marks.find(at);
            if (mark != marks.end()) {
                if (mark->second == Mark::Walking) {
                    // A ring: from where it closes on.
                    const auto from = std::find(chain.begin(), chain.end(), at);
                    notes.at(*std::max_element(from, chain.end())).holder.clear();
                }
                break;
            }
            marks.emplace(at, Mark::Walking);
            chain.push_back(at);
            // The holder by the map's own key, which a cleared holder does
            // not change.
            const std::string& holder = notes.at(at).holder;
            at = holder.empty() ? std::string_view() : notes.find(holder)->first;
        }
        for (std::string_view walked : chain)
            marks[walked] = Mark::Done;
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
            n.text = snapshot.texts[i];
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
        snapshot.texts.push_back(n.text.Shared() ? n.text.Shared()
                                                 : std::make_shared<const std::string>());
    }
    return snapshot;
}

MergeOutcome StoreMerge::Merge(const MergeStore& base, const MergeStore& mine,
                               const MergeStore& theirs)
{
    const Index b = IndexOf(base), m = IndexOf(mine), t = IndexOf(theirs);
    MergeOutcome out;
    Merged merged;
    merged.reserve(mine.size() + theirs.size());
    // The identities of split notes, which no side holds yet.
    std::deque<std::string> splitUids;
    // Every identity of either side, each once.
    Uids uids = UidsOf(mine);
    for (const MergeNote& n : theirs)
        if (!m.count(n.uid))
            uids.push_back(n.uid);

    const auto holderOf = [](const MergeNote& n) -> const std::string& { return n.holder; };
    const auto textOf = [](const MergeNote& n) -> const MergeText& { return n.text; };
    for (std::string_view uid : uids) {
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
                out.kept.emplace_back(uid);
            }
            continue;
        }
        MergeNote note = *here;
        std::tie(note.record.x, note.record.y, note.record.w, note.record.h) =
            Pick(was, *here, *there, PlaceOf);
        std::tie(note.record.open, note.record.clipHeight) = Pick(was, *here, *there, FoldingOf);
        note.record.show =
            Pick(was, *here, *there, [](const MergeNote& n) { return n.record.show; });
        note.record.stayOnTop =
            Pick(was, *here, *there, [](const MergeNote& n) { return n.record.stayOnTop; });
        note.holder = Pick(was, *here, *there, holderOf);
        bool split = false;
        note.text = Pick(was, *here, *there, textOf, &split);
        if (!split) {
            merged.emplace(uid, std::move(note));
            continue;
        }
        // Both texts stay: the note keeps the one that sorts first, a note
        // beside it takes the other.
        const MergeText& first = std::min(here->text, there->text);
        const MergeText& second = std::max(here->text, there->text);
        MergeNote beside = note;
        beside.uid = SplitUid(std::string(uid), second.Bytes());
        beside.text = second;
        beside.record.x = std::min(note.record.x + note.record.w + 8, SettingsFormat::kMaxCoord);
        note.text = first;
        out.splits.emplace_back(uid, beside.uid);
        merged.emplace(uid, std::move(note));
        splitUids.push_back(beside.uid);
        merged.emplace(splitUids.back(), std::move(beside));
    }
    MendHolders(merged);

    Uids order = Order(base, mine, theirs, merged);
    // A note that took a text away comes after the others, in the order of
    // the notes it was split from (the same on both sides).
    std::unordered_map<std::string_view, size_t> position;
    for (size_t i = 0; i < order.size(); ++i)
        position.emplace(order[i], i);
    std::vector<std::pair<size_t, std::string_view>> besides;
    for (const auto& [uid, beside] : out.splits)
        if (!position.count(beside))
            besides.emplace_back(position.at(uid), merged.find(beside)->first);
    std::sort(besides.begin(), besides.end());
    for (const auto& [at, beside] : besides)
        order.push_back(beside);
    out.notes.reserve(order.size());
    for (std::string_view uid : order)
        out.notes.push_back(std::move(merged.at(uid)));
    return out;
}
