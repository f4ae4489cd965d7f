#pragma once
// Where a converted template goes: one file per template or template instance
// in the run folder (the version folder's "client/workflow_template/" + the
// run's local start time "%Y%m%d%H%M%S" + "/"), templates in "WFTemplate/",
// instances in "WfTemplateIns/", named by the decimal 2024 object id + ".json".
// The content is the template element's record as it stands, members in the
// order they were added, internal keys included.
#include <cstdint>
#include <string>

class CEntity2024;
class CWfMetaTemplate;

namespace FlowDefClassId {
constexpr uint32_t Template = 2463;
constexpr uint32_t TemplateInstance = 2464;
}  // namespace FlowDefClassId

class CWfTemplateFile {
public:
    // `runFolder` ends with "/"; an instance is a record of class 2464.
    static std::string GetPath(const std::string& runFolder, const CEntity2024& record);
    // Writes the record (failures as CJsonObject::SaveToFile); returns the path.
    static std::string Save(const std::string& runFolder, const CEntity2024& record, const CWfMetaTemplate& element);
};
