/*
 * Converts an "Application" node into a script element. CreateFromXmlNode sets the ids from "Id"
 * and derives the script key with GetScriptKey. It stores the key as "__script_key__", where
 * process and other events later read it, and replaces the content with the mapping entry's
 * "ScriptInfo". The script mapping must be set in the extend data before any script converts.
 */
#include "WfMetaScript.h"

#include "WfMetaFailure.h"
#include "WfMetaTemplateExtendData.h"
#include "kel/string.h"
#include "kel/xml.h"

CWfMetaScript::CWfMetaScript(JsonDocumentPtr document, JsonValuePtr value)
    : CWfMetaElement(std::move(document), std::move(value))
{
}

CWfMetaScript::~CWfMetaScript() = default;

void CWfMetaScript::CreateFromXmlNode(CWfMetaElement* parent,
                                      const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                                      const CXmlNode& node, bool isInstance)
{
    CWfMetaElement::CreateFromXmlNode(parent, extendData, node, isInstance);
    SetIdAndLegacyId(GetNodeAttribute(node, "Id"));
    const std::string key = GetScriptKey(node);
    SetStringValue("__script_key__", key);

    const std::shared_ptr<CJsonObject> mapping = GetExtendData()->GetScriptMappingInfo();
    const std::shared_ptr<CJsonObject> entry = TryGetJsonObject(*mapping, key);
    if (!entry) {
        WFMETA_FAIL("CWfMetaScript::CreateFromXmlNode", "script mapping info is not exist,key is " + key,
                    KELCode::GeneralFailure);
    }
    const std::shared_ptr<CJsonObject> info = GetJsonObject(*entry, "ScriptInfo");
    const std::shared_ptr<CJsonObject> content = GetContent();
    *content = *info;  // replaces every member the content held
    // Set after the copy, so the new id wins over any "id" that "ScriptInfo" carries.
    content->SetStringValue("id", GetRawId());
    FillCommonData();
}

void CWfMetaScript::SetElementType() { m_elementType = "script"; }

// Finds the first child named "Type"; its first child holds the file name and then the function
// name. For example, "Main.JS" and "Init" give "main.js_init". When there is no "Type", or a name
// is missing or empty, it fails with both names in the message.
std::string CWfMetaScript::GetScriptKey(const CXmlNode& node)
{
    CXmlNodeList children;
    node.GetChilds(children);
    CXmlNode type;
    bool typeFound = false;
    // The loop stops at the first match, and "type" then holds that node.
    for (int32_t i = 0; i < children.GetLength() && !typeFound; ++i)
        typeFound = children.GetNode(i, type) && CStringHelper::StringCompare(type.GetNodeName(), "Type", false) == 0;

    std::string fileName;
    std::string funcName;
    if (typeFound) {
        CXmlNodeList typeChildren;
        CXmlNode reference;
        if (!type.GetChilds(typeChildren) || !typeChildren.GetNode(0, reference))
            WFMETA_FAIL("CWfMetaScript::GetScriptKey", "Type child is empty", KELCode::GeneralFailure);
        CXmlNodeList names;
        CXmlNode name;
        reference.GetChilds(names);
        if (names.GetNode(0, name)) fileName = GetNodeText(name);
        if (names.GetNode(1, name)) funcName = GetNodeText(name);
    }
    if (fileName.empty() || funcName.empty()) {
        WFMETA_FAIL("CWfMetaScript::GetScriptKey", "fileName is " + fileName + "funcName is " + funcName,
                    KELCode::GeneralFailure);
    }
    CStringHelper::ToLower(fileName);
    CStringHelper::ToLower(funcName);
    return fileName + "_" + funcName;
}
