/*
 * Reads class_mapping.json from the version's upgrade configuration folder. Each key that the
 * uploaded 2024 model knows becomes one entry, holding its 2024 class id and the new model's
 * internal name for the mapped class.
 */
#include "ClassMappingFile.h"

#include "NewMetaDictionary.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/json.h"
#include "kel/meta.h"

std::vector<ClassMappingEntry> ReadClassMappingFile(CMigrationState& migrationState)
{
    // The 2024 model is loaded before the file so that ExistClass can test each name.
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    CJsonObject mapping;
    mapping.CreateFromFile(migrationState.GetVersionUpgradeCfgPath() + "/class_mapping.json");
    std::vector<std::string> names;
    mapping.GetAllKey(names);

    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    std::vector<ClassMappingEntry> entries;
    for (const std::string& name : names) {
        std::shared_ptr<CMetaClass2024> fromClass;
        // fromClass is filled only when ExistClass finds the name; unknown names are skipped
        // without a record.
        if (!meta->ExistClass(name, fromClass)) continue;
        // The file's value names the new class, but the stored name is the one QueryClass returns,
        // not the file's spelling.
        entries.push_back(
            {name, fromClass->GetClassId(), newMeta->QueryClass(mapping.GetStringValue(name))->GetInternalName()});
    }
    return entries;
}
