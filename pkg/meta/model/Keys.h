#pragma once
// The keys and filters that the element store's queries take.
#include "pkg/meta/model/Json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace meta {

using State = std::string;
using Type = std::string;
using VisibilityType = std::string;
// The role side of a link query: "a", "b" or "either".
using DirectionType = std::string;
// "POSTGRESQL", "SQLSERVER", "ORACLE" or "DM".
using DatabaseType = std::string;

struct ElementKey {
    std::string State;
    int64_t OwnerType = 0;
    std::string Type;  // meta_type
    std::string InternalName;
};

struct ElementKeys {
    std::string State;
    int64_t OwnerType = 0;
    std::string Type;
    std::vector<std::string> InternalNames;
};

struct RelateElementKey {
    std::string State;
    int64_t OwnerType = 0;
    std::string TargetType;          // meta_type of the elements sought
    std::string SourceKey;           // the member of the sought elements that names the source
    std::string SourceInternalName;  // the source element's name
    std::string SOurceValueType;     // "" or "array": the member is a list of names
};

// Which parts of a key restrict a query.
struct QueryElementFilter {
    bool ByState = false;
    bool ByOwnerType = false;
    bool ByInternalName = false;
    bool IgnoreType = false;  // the kind does not restrict it
};

struct QueryRelatedElementFilter {
    bool ByState = false;
    std::string State;
    bool ByOwnerType = false;
    int64_t OwnerType = 0;
};

// The name and kind read from an element's JSON ("internal_name", "meta_type").
struct QueryMetaType {
    std::string EleName;
    std::string EleType;

    // Decodes the document as it comes, by the element decoding rules.
    JsonError Unmarshal(std::string_view data);
};

}  // namespace meta
