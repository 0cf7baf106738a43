// The registry of live notes: their order, and the nesting depths that the
// order is sorted by. A plain class so that it can be driven without windows;
// T is any type with `T* GetParent() const` and `int GetLevel() const`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

template <class T> class TagRegistry
{
public:
    using const_iterator = typename std::vector<T*>::const_iterator;

    void Append(T* item)
    {
        _items.push_back(item);
        _members.insert(item);
    }

    // Removes the first entry that holds `item`; the others keep their order.
    bool Remove(const T* item)
    {
        auto it = std::find(_items.begin(), _items.end(), item);
        if (it == _items.end())
            return false;
        _items.erase(it);
        _members.erase(_members.find(item));
        return true;
    }

    // Asked for every note of thousands (is this pointer still a note?):
    // without a walk of the order.
    bool Contains(const T* item) const { return _members.count(item) > 0; }
    std::size_t GetCount() const { return _items.size(); }
    bool IsEmpty() const { return _items.empty(); }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }

    // Ascending nesting depth. Notes of equal depth keep their relative order,
    // so repeated sorts do not shuffle the store's order.
    void SortByLevel()
    {
        std::stable_sort(_items.begin(), _items.end(),
                         [](const T* a, const T* b) { return Compare(a, b) < 0; });
    }

    // -1, 0 or 1 as the depth of `a` is lower than, equal to or higher than
    // the depth of `b`.
    static int Compare(const T* a, const T* b)
    {
        const int la = a->GetLevel();
        const int lb = b->GetLevel();
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }

    // True when `ancestor` is `item` itself or holds it at any depth.
    static bool IsSelfOrAncestor(const T* ancestor, const T* item)
    {
        for (const T* p = item; p; p = p->GetParent())
            if (p == ancestor)
                return true;
        return false;
    }

private:
    std::vector<T*> _items;
    // Every entry once for each time it is registered.
    std::unordered_multiset<const T*> _members;
};
