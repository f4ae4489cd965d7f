/*
 * Builds a converted template's file path from its class and object id, and writes the element
 * there.
 */
#include "WfTemplateFile.h"

#include "Entity2024.h"
#include "WfMetaTemplate.h"

std::string CWfTemplateFile::GetPath(const std::string& runFolder, const CEntity2024& record)
{
    // Any class other than 2464 goes to "WFTemplate/". For example, object 17 becomes runFolder +
    // "WFTemplate/17.json".
    const char* const folder = record.GetClassID() == FlowDefClassId::TemplateInstance ? "WfTemplateIns/" : "WFTemplate/";
    return runFolder + folder + record.GetObjIDString() + ".json";
}

std::string CWfTemplateFile::Save(const std::string& runFolder, const CEntity2024& record,
                                  const CWfMetaTemplate& element)
{
    const std::string path = GetPath(runFolder, record);
    element.SaveToFile(path);
    return path;
}
