#pragma once
// What the events of activities, processes and transitions share when they
// translate an old script call's actual parameters to the new script's: the
// script's entry in the script mapping (Mapping.json), read once, the old
// parameters of the event, and the steps every kind takes alike. The kinds
// differ in the rest, so each keeps it in its own unit: what a position the
// entry leaves open does, how two pairs writing one new position combine,
// and which "available_transition" the event link gets.
//
// Typical use (one event):
//     CWfMetaEventMapping mapping(scriptKey, *entry);
//     std::vector<std::string> oldValues = CWfMetaEventMapping::ReadOldParameters(list);
//     std::vector<std::string> newValues = mapping.GetActualParameters();
//     for (const auto& pair : mapping.GetPairs()) { ... the kind's rules ... }
//
// Positions ("old", "new", "available_transition") count from 1. Reading the
// entry fails as the platform JSON does, without a log record:
// "oldParameter2NewParameter" missing (0xA4C0003E) or not an array of objects
// (0xA4C00004), a pair without integer "old" and "new" likewise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CJsonObject;
class CXmlNode;

class CWfMetaEventMapping {
public:
    // One item of "oldParameter2NewParameter".
    struct Pair {
        int32_t oldPosition = 0;
        int32_t newPosition = 0;
        std::string oldType;  // "" when absent
        std::string newType;
    };

    CWfMetaEventMapping(std::string scriptKey, const CJsonObject& entry);

    const std::string& GetScriptKey() const { return m_scriptKey; }
    const std::vector<Pair>& GetPairs() const { return m_pairs; }
    // "actual_parameters": the new script's parameters with their defaults;
    // empty when the entry has none.
    const std::vector<std::string>& GetActualParameters() const { return m_actualParameters; }
    // "available_transition" and whether the entry has it.
    std::pair<bool, int32_t> GetAvailableTransition() const { return m_availableTransition; }

    // The texts (GetNodeText) of every child of the event's parameter list,
    // in document order, whatever their names.
    static std::vector<std::string> ReadOldParameters(const CXmlNode& list);
    // "STRING" and "BOOL", letter case ignored.
    static bool IsStringType(const std::string& type);
    static bool IsBoolType(const std::string& type);
    // Drops the first and the last character (the quotes around an old
    // string) in place; a value of two characters becomes empty. False, and
    // the value unchanged, when it has fewer than two.
    static bool StripQuotes(std::string& value);
    // "true" for "1", "false" for "0", nullptr for any other value.
    static const char* BoolText(const std::string& value);
    // 1 <= position <= count.
    static bool InRange(int32_t position, size_t count);

    // The translation processes and transitions share: the pairs in order; a
    // "STRING" old value loses its quotes in place (later pairs see the
    // shorter value; an empty one stays empty when `emptyStringKept`), a
    // "BOOL" new value becomes "true" or "false" for "1" or "0" and keeps its
    // default otherwise, any other new value is a copy of the old one. A
    // position outside its list, or quotes to remove from fewer than two
    // characters, fails under `function`. Returns the new parameters.
    std::vector<std::string> TranslateInOrder(std::vector<std::string>& oldValues, bool emptyStringKept,
                                              const char* function) const;
    // The old value at the entry's "available_transition" without its quotes;
    // fails under `function` as above.
    std::string UnquotedAvailableTransition(const std::vector<std::string>& oldValues, const char* function) const;

    // Failure texts for mapping data that cannot be applied, naming the
    // member ("old", "new", "available_transition"), the position and the
    // script key.
    std::string PositionOutOfRangeText(const std::string& member, int32_t position) const;
    std::string ValueTooShortText(const std::string& member, int32_t position) const;

private:
    std::string m_scriptKey;
    std::vector<Pair> m_pairs;
    std::vector<std::string> m_actualParameters;
    std::pair<bool, int32_t> m_availableTransition;
};
