#pragma once
// Shared by the element tests: a conversion started as the run starts one,
// XML from text, the fixtures of tests/fixtures/flowdef, and the masking of
// the per-run values of a record.
#include "Entity2024.h"
#include "WfMetaActivity.h"
#include "WfMetaElement.h"
#include "WfMetaFailure.h"
#include "WfMetaParticipant.h"
#include "WfMetaProcess.h"
#include "WfMetaScript.h"
#include "WfMetaTemplate.h"
#include "WfMetaTemplateExtendData.h"
#include "WfMetaTransition.h"
#include "WfTemplateFileTransfer.h"
#include "kel/string.h"
#include "kel/xml.h"
#include "testsupport/KelTest.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace wfmetatest {

inline std::string Fixture(const std::string& name) { return std::string(UPGRADE_FIXTURES_DIR) + "/flowdef/" + name; }

// What the text of a failure under the platform's generic code ends with.
inline const std::string kGeneralFailure = "<hr=0xA4C00001>";

inline CXmlNode RootOf(const std::string& xml)
{
    CXmlReader reader;
    reader.LoadFromString(xml);
    CXmlNode root;
    reader.GetRootNode(root);
    return root;
}

inline std::shared_ptr<CJsonObject> JsonOf(const std::string& text)
{
    auto json = std::make_shared<CJsonObject>();
    json->CreateFrom(text);
    return json;
}

inline CXmlNode RootOfFile(const std::string& path) { return RootOf(testsupport::ReadFile(path)); }

inline std::shared_ptr<CJsonObject> JsonOfFile(const std::string& path) { return JsonOf(testsupport::ReadFile(path)); }

// A JSON text in the compact form ToJson writes, members in their order.
inline std::string Compact(const std::string& text) { return JsonOf(text)->ToJson(); }

inline bool SameName(const CXmlNode& node, const char* name) { return CWfMetaElement::IsNamed(node, name); }

inline std::vector<CXmlNode> Children(const CXmlNode& node) { return CWfMetaElement::GetChildNodes(node); }

// The record as compact JSON with its new id written "<raw>" and its
// "creation_date" written "<date>" (both differ on every run).
inline std::string Masked(const CWfMetaElement& element)
{
    std::string text = element.ToJson();
    const std::string rawId = element.GetRawId();
    if (!rawId.empty()) CStringHelper::ReplaceStringNoCase(text, "\"" + rawId + "\"", "\"<raw>\"");
    const std::string date = element.GetStringValue("creation_date");
    if (!date.empty()) CStringHelper::ReplaceStringNoCase(text, "\"" + date + "\"", "\"<date>\"");
    return text;
}

// What the run hands every conversion: the fixture's middle tables and
// script mapping.
inline void SetRunInputs(CWfMetaTemplateExtendData& extendData)
{
    extendData.SetMidTable("organization", JsonOfFile(Fixture("midtable_organization.json")));
    extendData.SetMidTable("role", JsonOfFile(Fixture("midtable_role.json")));
    extendData.SetScriptMappingInfo(JsonOfFile(Fixture("Mapping.json")));
}

// Starts a conversion as the run does: a new template element and a new
// extend data that knows it, the run's inputs, and a template record of class
// 2463, object id 501.
inline std::pair<std::shared_ptr<CWfMetaTemplate>, std::shared_ptr<CWfMetaTemplateExtendData>> NewTemplate()
{
    auto element = std::make_shared<CWfMetaTemplate>();
    auto extendData = std::make_shared<CWfMetaTemplateExtendData>();
    extendData->SetTemplate(element);
    auto owner = std::make_shared<CEntity2024>();
    owner->SetClassID(2463);
    owner->SetObjID(501);
    extendData->SetEntityOwner(owner);
    SetRunInputs(*extendData);
    return {element, extendData};
}

// A template converted from its root node and registered, as the file
// transfer does (without the second pass).
struct Converted {
    std::shared_ptr<CWfMetaTemplate> element;
    std::shared_ptr<CWfMetaTemplateExtendData> extendData;
};

inline Converted Convert(const CXmlNode& root, bool isInstance)
{
    auto [element, extendData] = NewTemplate();
    element->CreateFromXmlNode(nullptr, extendData, root, isInstance);
    extendData->AddElement(element);
    return {element, extendData};
}

// The fixture definition with `element` in place of the comment `placeholder`.
inline std::string DefinitionWith(const std::string& fixture, const std::string& placeholder,
                                  const std::string& element)
{
    std::string xml = testsupport::ReadFile(Fixture(fixture));
    CStringHelper::ReplaceStringNoCase(xml, placeholder, element);
    return xml;
}

// A conversion that may fail, and what it threw.
struct Attempt {
    Converted converted;
    bool failed = false;
    int32_t code = 0;   // of a CKELException
    std::string error;  // text of what was thrown
};

// Converts and registers the template as the file transfer does, then, unless
// told otherwise, runs `beforeSecondPass` and the second pass.
inline Attempt TryConvert(const std::string& xml, bool secondPass = true,
                          const std::function<void(const Converted&)>& beforeSecondPass = nullptr)
{
    Attempt attempt;
    auto [element, extendData] = NewTemplate();
    attempt.converted = {element, extendData};
    try {
        element->CreateFromXmlNode(nullptr, extendData, RootOf(xml), false);
        extendData->AddElement(element);
        if (beforeSecondPass) beforeSecondPass(attempt.converted);
        if (secondPass) extendData->FillAllCouplingData();
    } catch (const CKELException& e) {
        attempt.failed = true;
        attempt.code = e.GetCode();
        attempt.error = e.GetDescription();
    } catch (const std::exception& e) {
        attempt.failed = true;
        attempt.error = e.what();
    }
    return attempt;
}

// A failed conversion: one the kind detects (`function` names who logged it)
// carries the code's "<hr=...>" ending in its text and its log record; others
// (code 0 for the standard conversion errors) are not logged.
inline void ExpectFailure(const Attempt& attempt, const testsupport::LogCapture& log, int32_t code,
                          const std::string& error, const std::string& function)
{
    EXPECT_TRUE(attempt.failed);
    EXPECT_EQ(attempt.code, code);
    if (function.empty()) {
        EXPECT_EQ(attempt.error, error);
        EXPECT_TRUE(log.WithKey("errormsg").empty());
    } else {
        EXPECT_EQ(attempt.error, error + KELHrText(code));
        EXPECT_TRUE(log.Has(function, error + KELHrText(code)));
    }
}

// The old id an element is known by in masked texts: activities and
// transitions with their process's ("P1/A1"), the template as "template".
inline std::string LabelOf(const CWfMetaElement& element)
{
    if (element.GetElementType() == "template" || element.GetElementType() == "templateins") return "template";
    const CWfMetaElement* parent = element.GetParent();
    if (parent && parent->GetElementType() == "process") return parent->GetLegacyId() + "/" + element.GetLegacyId();
    return element.GetLegacyId();
}

// A record's text with every new id that the extend data registered written
// "<" + prefix + type + ":" + label + ">" ("<activity:P1/A1>"), then, when
// `last`, the other UUID texts (link ids) "<objid>" and every "creation_date"
// "<date>".
inline std::string MaskIds(std::string text, const CWfMetaTemplateExtendData& extendData,
                           const std::string& prefix = "", bool last = true)
{
    for (const char* type : {"template", "templateins", "participant", "script", "process", "activity", "transition"}) {
        for (const auto& [key, element] : extendData.GetElements(type)) {
            const std::string type = element->GetElementType() == "templateins" ? "template" : element->GetElementType();
            CStringHelper::ReplaceStringNoCase(text, "\"" + element->GetRawId() + "\"",
                                               "\"<" + prefix + type + ":" + LabelOf(*element) + ">\"");
        }
    }
    if (!last) return text;
    text = std::regex_replace(text, std::regex(R"("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")"),
                              R"("<objid>")");
    return std::regex_replace(text, std::regex(R"("creation_date":"[^"]*")"), R"("creation_date":"<date>")");
}

// A template file's record, compact, with the ids of its conversion masked
// (and those of the source template's, for an instance).
inline std::string MaskedFile(const std::string& path, const CWfMetaTemplateExtendData& own,
                              const CWfMetaTemplateExtendData* source = nullptr)
{
    const std::string text = JsonOfFile(path)->ToJson();
    if (!source) return MaskIds(text, own);
    return MaskIds(MaskIds(text, own, "", false), *source, "source ");
}

// Compares with the golden file of tests/fixtures/flowdef/golden;
// FLOWDEF_UPDATE_GOLDEN=1 rewrites it.
inline void ExpectGolden(const std::string& masked, const std::string& golden)
{
    const std::string file = Fixture("golden/" + golden);
    if (std::getenv("FLOWDEF_UPDATE_GOLDEN")) JsonOf(masked)->SaveToFile(file);
    EXPECT_EQ(masked, JsonOfFile(file)->ToJson()) << golden;
}

// A 2024 record of an uploaded definition.
inline std::shared_ptr<CEntity2024> UploadRecord(uint32_t classId, uint32_t objId, const std::string& folder,
                                                 const std::string& file)
{
    auto record = std::make_shared<CEntity2024>();
    record->SetClassID(classId);
    record->SetObjID(objId);
    record->SetStringValue("folder_name", folder);
    record->SetStringValue("file_name", file);
    return record;
}

// One record's conversion by the file transfer, started as the run starts
// one: the run's inputs and the classification file at `classification`.
struct FileConversion {
    std::shared_ptr<CEntity2024> record;
    std::shared_ptr<CWfMetaTemplate> element;
    std::shared_ptr<CWfMetaTemplateExtendData> extendData;
    CKELStatus status;
};

inline FileConversion TransferRecord(CWfTemplateFileTransfer& transfer, const std::shared_ptr<CEntity2024>& record,
                                     const std::string& classification)
{
    FileConversion c{record, std::make_shared<CWfMetaTemplate>(), std::make_shared<CWfMetaTemplateExtendData>(), {}};
    c.extendData->SetTemplate(c.element);
    c.extendData->SetEntityOwner(record);
    SetRunInputs(*c.extendData);
    c.extendData->SetClassificationInfo(JsonOfFile(classification));
    c.status = transfer.Transfer(record, c.extendData, c.element);
    return c;
}

}  // namespace wfmetatest
