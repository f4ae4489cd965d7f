#pragma once
// Elements of the 2024 model kept in the order they were added, with an index by
// lower-cased name. Of two elements whose names differ only in letter case the
// first is kept; the second is not added at all.
#include "kel/string.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

template <typename T>
class CNameIndex2024 {
public:
    using Item = std::shared_ptr<T>;

    CNameIndex2024() = default;
    CNameIndex2024(const CNameIndex2024& other) : m_items(other.m_items), m_index(other.m_index) { LinkKeys(); }
    CNameIndex2024& operator=(const CNameIndex2024& other)
    {
        if (this != &other) {
            m_items = other.m_items;
            m_index = other.m_index;
            LinkKeys();
        }
        return *this;
    }
    // A moved map keeps its nodes, so the key pointers stay right.
    CNameIndex2024(CNameIndex2024&&) noexcept = default;
    CNameIndex2024& operator=(CNameIndex2024&&) noexcept = default;

    // Adds `item` under `name` unless that name (any letter case) is there; true
    // when it was added.
    bool Add(const std::string& name, const Item& item) { return AddKey(Key(name), item); }
    // As Add for a name already lower-cased.
    bool AddKey(std::string key, const Item& item)
    {
        const auto [it, added] = m_index.emplace(std::move(key), m_items.size());
        if (!added) return false;
        m_items.push_back(item);
        m_keys.push_back(&it->first);
        return true;
    }
    bool Contains(const std::string& name) const { return m_index.count(Key(name)) != 0; }
    // Sets `item` only when the name (any letter case) is there.
    bool Find(const std::string& name, Item& item) const { return FindKey(Key(name), m_items.size(), item); }
    // As Find for a name already lower-cased, among the first `count` items only.
    bool FindKey(const std::string& key, size_t count, Item& item) const
    {
        const auto it = m_index.find(key);
        if (it == m_index.end() || it->second >= count) return false;
        item = m_items[it->second];
        return true;
    }
    const std::vector<Item>& Items() const { return m_items; }
    size_t Size() const { return m_items.size(); }
    // The lower-cased name of the item at `position`.
    const std::string& KeyAt(size_t position) const { return *m_keys[position]; }
    // Lower-cased name to element.
    std::map<std::string, Item> Index() const
    {
        std::map<std::string, Item> index;
        for (const auto& [key, position] : m_index) index.emplace_hint(index.end(), key, m_items[position]);
        return index;
    }

    static std::string Key(std::string name)
    {
        CStringHelper::ToLower(name);
        return name;
    }

private:
    void LinkKeys()
    {
        m_keys.assign(m_items.size(), nullptr);
        for (const auto& entry : m_index) m_keys[entry.second] = &entry.first;
    }

    std::vector<Item> m_items;
    std::map<std::string, size_t> m_index;  // lower-cased name to position in m_items
    std::vector<const std::string*> m_keys;  // position to its key in m_index
};
