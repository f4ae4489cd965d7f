#pragma once
// The version folder's "class_mapping.json", which names the new class of each
// 2024 class: {"Part": "part", "Document": "document", ...}.
//
//   for (const ClassMappingEntry& e : ReadClassMappingFile(migrationState)) ...
//
// The entries come in the file's member order, duplicates included (each
// reader keeps the first of what it counts as one); names the uploaded 2024
// model does not know are passed over. The new class is named as the new
// model spells it. A file that cannot be read throws as the platform's JSON
// object reports; a new class the new model does not know throws 0xA4C00050.
#include <cstdint>
#include <string>
#include <vector>

class CMigrationState;

struct ClassMappingEntry {
    std::string fromClass;  // the 2024 class as the file writes it
    uint32_t classId = 0;   // its 2024 class id
    std::string toClass;    // the new class's internal name
};

std::vector<ClassMappingEntry> ReadClassMappingFile(CMigrationState& migrationState);
