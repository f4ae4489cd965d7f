#pragma once
// The process-configuration strategy of the configuration step: the process
// templates named by the new database's plan types ("plan_type":
// "process_template" {"name": [...]}, "process_editting_mode") are taken from
// the uploaded client configuration ("<version>/client/client_config/Cfg/
// <language>/GlobalCfg/AppCfg/ProcessManagement/PPM"):
//  1. UpgradeProcessTemplate: each template not in editing mode stores its
//     definition "<name>.xml" and the task files "<TemplateName>.txp" it
//     refers to in the vault, each under a "template_file" record
//     ("template_classification" "process_template"; a record of the same
//     name is reused);
//  2. UpgradeProcessMapping: each task template's column mapping
//     "<TemplateName>(cfg).xml" becomes the process card
//     "process_management"/"process_card"/<TemplateName>, classes and fields
//     renamed by "data/class/<class>.json", roles by
//     "plantype/process_role_mapping.json";
//  3. UpgradeProcessView: each template without a view gets
//     "process_management"/"process_template_view"/<name>, the empty object or
//     {"content": "plantype/default_template_view.json"}.
// A missing template folder or no template ends the step quietly. Each of the
// three logs what fails inside it and goes on with the next operation; the
// step then fails with the first such failure's code, so a rerun completes
// it (cards are rewritten, views written only where missing, records
// reused). A configuration service that cannot be found for the views ends
// the step at once. Names from records and definitions that are not plain
// file names are logged and skipped. Sets no result.
#include "UpgradeStrategy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CEntity;
class CObjectPersistenceMgr;

class CUpgradeProcessConfigStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeProcessConfigStrategy2024();
    CUpgradeProcessConfigStrategy2024(const CUpgradeProcessConfigStrategy2024& other);
    CUpgradeProcessConfigStrategy2024& operator=(const CUpgradeProcessConfigStrategy2024& other);
    ~CUpgradeProcessConfigStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    std::string GetTemplatePath(CMigrationState& migrationState);
    // Appends (template name, editing mode) of every plan type, in query order.
    void GetProcessTemplates(CHandlerContext& handlerContext);
    // Lower-cased 2024 role name -> new name, read once.
    void ReadClassRoleMapping(CMigrationState& migrationState);
    // The class's renames (lower-cased "from_property" -> "to_property") and its
    // new name, from "data/class/<class>.json"; cached per class name, also
    // when there is no file.
    void GetClassPropertyMap(CMigrationState& migrationState, const std::string& className,
                             std::map<std::string, std::string>& propertyMap, std::string& targetClass);
    // Lower-cases the name and takes its role mapping when there is one.
    void ConvertToMappingRole(std::string& name);

    void UpgradeProcessTemplate(CHandlerContext& handlerContext, CMigrationState& migrationState);
    void UpgradeProcessMapping(CHandlerContext& handlerContext, CMigrationState& migrationState);
    void UpgradeProcessView(CHandlerContext& handlerContext, CMigrationState& migrationState);

private:
    // The template's files: the definition, then one task file per "TEMPLATE".
    std::vector<std::pair<std::string, std::string>> TemplateFiles(const std::string& templateName);
    // One process card: the column mapping of a task template.
    std::shared_ptr<CJsonObject> ProcessCard(CMigrationState& migrationState, const std::string& path);
    // Notes the first failure that an operation caught; Invoke throws it at the end.
    void Remember(int32_t code, const std::string& text);
    // Inside a handler: logs `text` under the operation with the caught
    // failure's code, and remembers the failure.
    void Caught(const char* function, const char* text);

    std::string m_templatePath;
    std::vector<std::pair<std::string, bool>> m_processTemplates;
    std::set<std::string> m_templateNames;
    std::map<std::string, std::map<std::string, std::string>> m_classPropertyMaps;
    std::map<std::string, std::string> m_classTargets;
    std::map<std::string, std::string> m_roleMappings;
    int32_t m_failureCode = 0;
    std::string m_failureText;
};

// The template-file record of a file to store: made by the file factory
// within the open upload transaction of `transactionRecord`, saved once; null
// when the factory gives none.
std::shared_ptr<CEntity> CreateTemplateFileRecord(CHandlerContext& handlerContext,
                                                  const std::shared_ptr<CEntity>& transactionRecord,
                                                  const std::string& vaultFileName, uint32_t crc);
// Saves the records, whose files are now in the vault, in one batch.
void SaveRecordBatch(CObjectPersistenceMgr& persistence, const std::vector<std::shared_ptr<CEntity>>& records);
