#pragma once
// Elements of the 2024 model kept in the order they were added, with an index by
// lower-cased name. Of two elements whose names differ only in letter case the
// first is kept; the second is not added at all.
#include "kel/string.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

template <typename T>
class CNameIndex2024 {
public:
    using Item = std::shared_ptr<T>;

    // Adds `item` under `name` unless that name (any letter case) is there; true
    // when it was added.
    bool Add(const std::string& name, const Item& item) { return AddKey(Key(name), item); }
    // As Add for a name already lower-cased.
    bool AddKey(std::string key, const Item& item)
    {
        // A class holds a few behaviours and a few dozen properties, the
        // dictionary thousands of classes: a few names are searched in place,
        // more through one open-addressed table of positions, neither with a
        // node per name.
        if (m_slots.empty() && m_keys.size() < kSearched) {
            if (Position(key) != npos) return false;
        } else {
            if ((m_keys.size() + 1) * 2 > m_slots.size()) Grow((m_keys.size() + 1) * 2);
            uint32_t& slot = m_slots[Probe(key)];
            if (slot != 0) return false;
            slot = static_cast<uint32_t>(m_keys.size() + 1);
        }
        m_items.push_back(item);
        m_keys.push_back(std::move(key));
        return true;
    }
    // Room for `count` items in all, so adding that many moves nothing.
    void Reserve(size_t count)
    {
        if (count <= m_items.size()) return;
        m_items.reserve(count);
        m_keys.reserve(count);
        if (count > kSearched && count * 2 > m_slots.size()) Grow(count * 2);
    }
    bool Contains(const std::string& name) const { return Position(Key(name)) != npos; }
    // Sets `item` only when the name (any letter case) is there.
    bool Find(const std::string& name, Item& item) const { return FindKey(Key(name), m_items.size(), item); }
    // As Find for a name already lower-cased, among the first `count` items only.
    bool FindKey(const std::string& key, size_t count, Item& item) const
    {
        const size_t position = Position(key);
        if (position == npos || position >= count) return false;
        item = m_items[position];
        return true;
    }
    // The position of a name already lower-cased; npos when it is not there.
    size_t PositionOfKey(const std::string& key) const { return Position(key); }
    static constexpr size_t npos = static_cast<size_t>(-1);
    const std::vector<Item>& Items() const { return m_items; }
    size_t Size() const { return m_items.size(); }
    // The lower-cased name of the item at `position`.
    const std::string& KeyAt(size_t position) const { return m_keys[position]; }
    // Lower-cased name to element.
    std::map<std::string, Item> Index() const
    {
        std::map<std::string, Item> index;
        for (size_t i = 0; i < m_keys.size(); ++i) index.emplace(m_keys[i], m_items[i]);
        return index;
    }

    static std::string Key(std::string name)
    {
        CStringHelper::ToLower(name);
        return name;
    }

private:
    static constexpr size_t kSearched = 8;  // names searched in place before a table is made

    // The slot that holds `key`, or the free slot where it would go.
    size_t Probe(std::string_view key) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = std::hash<std::string_view>()(key) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = m_slots[i];
            if (slot == 0 || m_keys[slot - 1] == key) return i;
        }
    }
    size_t Position(std::string_view key) const
    {
        if (m_slots.empty()) {
            for (size_t i = 0; i < m_keys.size(); ++i) {
                if (m_keys[i] == key) return i;
            }
            return npos;
        }
        const uint32_t slot = m_slots[Probe(key)];
        return slot == 0 ? npos : slot - 1;
    }
    // At least `slots` slots (and twice as many as now).
    void Grow(size_t slots)
    {
        size_t size = m_slots.empty() ? 16 : m_slots.size() * 2;
        while (size < slots) size *= 2;
        m_slots.assign(size, 0);
        for (size_t i = 0; i < m_keys.size(); ++i) m_slots[Probe(m_keys[i])] = static_cast<uint32_t>(i + 1);
    }

    std::vector<Item> m_items;
    std::vector<std::string> m_keys;  // lower-cased, by position
    std::vector<uint32_t> m_slots;    // position + 1 of the key hashed there; 0 for none; a power of two long
};
