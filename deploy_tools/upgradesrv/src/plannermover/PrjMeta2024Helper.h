#pragma once
// Look-ups in the run's 2024 model that the project strategies share.
#include <string>

class CMigrationState;

class CPrjMeta2024Helper {
public:
    // The 2024 table of the link (name in any letter case). A link the model
    // does not know fails with 0xA4C00051, as the 2024 model reports it.
    static std::string GetLinkTable(CMigrationState& migrationState, const std::string& linkName);
};
