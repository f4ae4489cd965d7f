#pragma once
// A 2024 lookup: an enumeration class whose items map an index to a value text
// and a description.
#include <cstdint>
#include <map>
#include <string>

class CMetaLookup2024 {
public:
    CMetaLookup2024() = default;
    CMetaLookup2024(const CMetaLookup2024&) = default;
    CMetaLookup2024& operator=(const CMetaLookup2024&) = default;
    virtual ~CMetaLookup2024();

    int32_t GetClassId() const { return m_classId; }
    void SetClassId(int32_t classId) { m_classId = classId; }
    std::string GetInternalName() const { return m_internalName; }
    void SetInternalName(const std::string& name) { m_internalName = name; }

    // Adds an item; the first value and description of an index and the first
    // index of a value (any letter case) are kept.
    void SetLookupItem(int32_t index, const std::string& value, const std::string& description);
    bool ExistLookupItem(int32_t index) const;
    bool ExistLookupItem(const std::string& value) const;
    // The out-arguments are left as they were when the index is absent.
    bool GetLookupValue(int32_t index, std::string& value) const;
    bool GetLookupItem(int32_t index, std::string& value, std::string& description) const;
    // Sets `index` to -1 first; the value is matched without regard to letter case.
    bool GetLookupIndex(const std::string& value, int32_t& index) const;
    // Replaces the content of `items` with the index-to-value entries.
    void GetAllLooupItem(std::map<int32_t, std::string>& items) const { items = m_values; }

private:
    int32_t m_classId = 0;
    std::string m_internalName;
    std::map<int32_t, std::string> m_values;
    std::map<int32_t, std::string> m_descriptions;
    std::map<std::string, int32_t> m_indexByValue;
};
