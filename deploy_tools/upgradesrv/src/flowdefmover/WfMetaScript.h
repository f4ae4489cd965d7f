#pragma once
// An "Application" of an old workflow definition as a script element. Its key
// is the lower-cased script file and function names of its "Type" child joined
// by "_" ("check.js_onsubmit"); the entry of that key in the script mapping
// (Mapping.json) gives the new script definition, whose "ScriptInfo" becomes
// the element's "content" with "id" set to the element's new id.
//
// Mapping.json: {"<key>": {"ScriptInfo": {...}, "oldParameter2NewParameter":
// [{"old", "new", "oldType", "newType"}], "actual_parameters": [...],
// "available_transition": n}, ...}; the events of activities, processes and
// transitions read the other members through "__script_key__".
//
// A missing entry and a "Type" without usable names are logged and thrown with
// the generic failure code; an entry without an object "ScriptInfo" fails as
// the platform JSON does.
#include "WfMetaElement.h"

class CWfMetaScript : public CWfMetaElement {
public:
    CWfMetaScript(JsonDocumentPtr document, JsonValuePtr value);
    ~CWfMetaScript() override;

    void CreateFromXmlNode(CWfMetaElement* parent, const std::shared_ptr<CWfMetaTemplateExtendData>& extendData,
                           const CXmlNode& node, bool isInstance) override;
    void SetElementType() override;

    // The script key of an "Application" node.
    static std::string GetScriptKey(const CXmlNode& node);
};
