#pragma once
// The members of a metadata check result for one element type: the type's
// record under `type`, with the element lists `inserted`, `updated` and
// `deleted` in it. The check driver (CSchemaAuditHelper) writes them and the
// step reads them back for its report, so both take them from here.
struct CheckResultKeys {
    const char* type;
    const char* inserted;
    const char* updated;
    const char* deleted;
};

inline constexpr CheckResultKeys kClassResultKeys{"class", "inserted_classes", "updated_classes", "deleted_classes"};
inline constexpr CheckResultKeys kLinkResultKeys{"link", "inserted_links", "updated_links", "deleted_links"};
inline constexpr CheckResultKeys kBehaviorResultKeys{"behavior", "inserted_behaviors", "updated_behaviors",
                                                     "deleted_behaviors"};
