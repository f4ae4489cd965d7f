#pragma once
// Elements of the 2024 model kept in the order they were added, with an index by
// lower-cased name. Of two elements whose names differ only in letter case the
// first is kept; the second is not added at all.
#include "kel/string.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

template <typename T>
class CNameIndex2024 {
public:
    using Item = std::shared_ptr<T>;

    // Adds `item` under `name` unless that name (any letter case) is there; true
    // when it was added.
    bool Add(const std::string& name, const Item& item)
    {
        if (!m_index.emplace(Key(name), item).second) return false;
        m_items.push_back(item);
        return true;
    }
    bool Contains(const std::string& name) const { return m_index.count(Key(name)) != 0; }
    // Sets `item` only when the name (any letter case) is there.
    bool Find(const std::string& name, Item& item) const
    {
        const auto it = m_index.find(Key(name));
        if (it == m_index.end()) return false;
        item = it->second;
        return true;
    }
    const std::vector<Item>& Items() const { return m_items; }
    // Lower-cased name to element.
    const std::map<std::string, Item>& Index() const { return m_index; }

private:
    static std::string Key(std::string name)
    {
        CStringHelper::ToLower(name);
        return name;
    }

    std::vector<Item> m_items;
    std::map<std::string, Item> m_index;
};
