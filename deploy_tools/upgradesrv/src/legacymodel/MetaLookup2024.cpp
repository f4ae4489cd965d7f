/*
 * Stores lookup items in three maps keyed for the two lookups: index to value, index to
 * description, and lower-cased value to index. emplace never replaces an existing key, so the
 * three maps can disagree when a value repeats under another index.
 */
#include "MetaLookup2024.h"

#include "MetaSupport2024.h"

CMetaLookup2024::~CMetaLookup2024() = default;

void CMetaLookup2024::SetLookupItem(int32_t index, const std::string& value, const std::string& description)
{
    m_values.emplace(index, value);
    // Both value lookups go through LowerKey. Example: after (1, "Open") then (2, "OPEN"), index 2
    // still has its own value, but GetLookupIndex("open") gives 1.
    m_indexByValue.emplace(meta2024::LowerKey(value), index);
    m_descriptions.emplace(index, description);
}

// Only m_values is consulted; an index counts as present once any item used it.
bool CMetaLookup2024::ExistLookupItem(int32_t index) const { return m_values.count(index) != 0; }

bool CMetaLookup2024::ExistLookupItem(const std::string& value) const
{
    return m_indexByValue.count(meta2024::LowerKey(value)) != 0;
}

bool CMetaLookup2024::GetLookupValue(int32_t index, std::string& value) const
{
    const auto it = m_values.find(index);
    if (it == m_values.end()) return false;
    value = it->second;
    return true;
}

bool CMetaLookup2024::GetLookupItem(int32_t index, std::string& value, std::string& description) const
{
    const auto it = m_values.find(index);
    if (it == m_values.end()) return false;
    value = it->second;
    const auto d = m_descriptions.find(index);
    if (d != m_descriptions.end()) description = d->second;
    return true;
}

bool CMetaLookup2024::GetLookupIndex(const std::string& value, int32_t& index) const
{
    // Set before the search so that a caller ignoring the result still sees -1 on a miss.
    index = -1;
    const auto it = m_indexByValue.find(meta2024::LowerKey(value));
    if (it == m_indexByValue.end()) return false;
    index = it->second;
    return true;
}
