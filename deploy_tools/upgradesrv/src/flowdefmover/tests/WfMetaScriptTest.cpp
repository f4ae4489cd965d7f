// "Application" nodes converted into script records through the script mapping
// (tests/fixtures/flowdef/Mapping.json).
#include "WfMetaTestKinds.h"

#include <gtest/gtest.h>

using namespace wfmetatest;
using testsupport::LogCapture;

namespace {

// An "Application" S1 whose "Type" holds one reference with the given names.
std::string Application(const std::string& fileName, const std::string& funcName, const std::string& before = "")
{
    // `before` lets a case put children ahead of Type. The Name attribute does not show up in the
    // expected records.
    return R"(<Application Id="S1" Name="ignored">)" + before + "<Type><ExternalReference><location>" + fileName +
           "</location><name>" + funcName + "</name></ExternalReference></Type></Application>";
}

// "content" is the mapping's ScriptInfo for check.js_onsubmit with the script's new id appended
// last. The placeholder "<raw>" replaces the generated id wherever it appears.
const std::string kCheckRecord = Compact(R"({
    "__raw_id__": "<raw>",
    "id": "<raw>",
    "__legacy_id__": "S1",
    "__script_key__": "check.js_onsubmit",
    "content": {
        "scriptid": "wf_check_submit",
        "display_name": {"zh-cn": "提交检查", "en-us": "Check on submit"},
        "description": {"en-us": "Checks the form before it is submitted"},
        "body_name": "workflow_checks",
        "procedure_name": "check_submit",
        "formal_parameters": [
            {"id": "p1", "mode": 1, "type": "string", "name": "form", "required": true,
             "description": {"en-us": "form name"}, "initial_value": ""}
        ],
        "id": "<raw>"
    },
    "element_type": "script",
    "__coupling_elements__": [],
    "__coupling_element_flag__": false,
    "creation_date": "<date>"
})");

// The mapping's own "id" gives way to the script's new id, in its place.
const std::string kNotifyRecord = Compact(R"({
    "__raw_id__": "<raw>",
    "id": "<raw>",
    "__legacy_id__": "S1",
    "__script_key__": "notify.js_send",
    "content": {
        "scriptid": "wf_notify",
        "id": "<raw>",
        "display_name": {"en-us": "Notify"},
        "description": {},
        "body_name": "workflow_notify",
        "procedure_name": "send",
        "formal_parameters": []
    },
    "element_type": "script",
    "__coupling_elements__": [],
    "__coupling_element_flag__": false,
    "creation_date": "<date>"
})");

// One application and its outcome. A converting case expects code 0 and an empty error.
struct Case {
    std::string label;
    std::string application;
    std::string record;  // "" when the conversion fails
    int32_t code;
    std::string error;
    std::string logged;  // the function that logs the failure, "" when unlogged
};

Case Converts(std::string label, std::string application, std::string record)
{
    return {std::move(label), std::move(application), std::move(record), 0, "", ""};
}

Case Fails(std::string label, std::string application, int32_t code, std::string error, std::string logged = "")
{
    return {std::move(label), std::move(application), "", code, std::move(error), std::move(logged)};
}

// The script key is the file name and function name, trimmed of line breaks and tabs, lower-cased
// and joined by "_". So "\n\t\tCheck.js\r\n" and "\tOnSubmit\r" give "check.js_onsubmit". A key
// without a mapping entry and an entry that is not an object log the same message. A missing or
// non-object ScriptInfo is thrown as a JSON error and not logged.
TEST(WfMetaScript, ApplicationsConvertThroughTheMapping)
{
    // The two functions that log failures in these cases.
    const std::string keyFunction = "CWfMetaScript::GetScriptKey";
    const std::string createFunction = "CWfMetaScript::CreateFromXmlNode";
    const std::vector<Case> cases = {
        Converts("small letters", Application("check.js", "onsubmit"), kCheckRecord),
        Converts("capitals", Application("Check.JS", "OnSubmit"), kCheckRecord),
        Converts("Type not the first child",
                 Application("Check.js", "OnSubmit", "<Description>d</Description><Other/>"), kCheckRecord),
        Converts("line breaks and tabs in the names", Application("\n\t\tCheck.js\r\n", "\tOnSubmit\r"),
                 kCheckRecord),
        Converts("ScriptInfo with its own id", Application("Notify.js", "Send"), kNotifyRecord),
        Fails("no Type", R"(<Application Id="S1"><Description>d</Description></Application>)",
              KELCode::GeneralFailure, "fileName is funcName is " + kGeneralFailure, keyFunction),
        Fails("no child at all", R"(<Application Id="S1"/>)", KELCode::GeneralFailure,
              "fileName is funcName is " + kGeneralFailure, keyFunction),
        Fails("Type without child", R"(<Application Id="S1"><Type/></Application>)", KELCode::GeneralFailure,
              "Type child is empty" + kGeneralFailure, keyFunction),
        Fails("no function name",
              R"(<Application Id="S1"><Type><Ref><location>a.js</location></Ref></Type></Application>)",
              KELCode::GeneralFailure, "fileName is a.jsfuncName is " + kGeneralFailure, keyFunction),
        Fails("no mapping entry", Application("Other.js", "Run"), KELCode::GeneralFailure,
              "script mapping info is not exist,key is other.js_run" + kGeneralFailure, createFunction),
        Fails("entry not an object", Application("broken.js", "textentry"), KELCode::GeneralFailure,
              "script mapping info is not exist,key is broken.js_textentry" + kGeneralFailure, createFunction),
        Fails("entry without ScriptInfo", Application("broken.js", "noinfo"), KELCode::JsonMemberNotExist,
              "json member [ScriptInfo] not exist!"),
        Fails("ScriptInfo not an object", Application("broken.js", "textinfo"), KELCode::JsonMemberTypeMismatch,
              "json member [ScriptInfo] is not Object!"),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh template and extend data, so scripts of one case never reach the
        // next.
        auto [element, extendData] = NewTemplate();
        LogCapture log;
        std::string error;
        // The lambda names the structured bindings in explicit init-captures, because C++17
        // lambdas cannot capture structured bindings directly.
        const int32_t code = testsupport::CodeOf([&, &element = element, &extendData = extendData] {
            // No parent element; the Package holds just the case's single application.
            element->CreateFromXmlNode(nullptr, extendData,
                                       RootOf("<Package><Applications>" + c.application + "</Applications></Package>"),
                                       false);
        }, &error);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(error, c.error);
        // A failing application leaves no script registered, and a converting one leaves exactly
        // one.
        const auto scripts = extendData->GetElements("script");
        if (c.record.empty()) {
            EXPECT_TRUE(scripts.empty());
        } else {
            ASSERT_EQ(scripts.size(), 1u);
            EXPECT_EQ(Masked(*scripts.begin()->second), c.record);
        }
        if (c.logged.empty()) {
            EXPECT_TRUE(log.WithKey("errormsg").empty());
        } else {
            EXPECT_TRUE(log.Has(c.logged, c.error));
        }
    }
}

TEST(WfMetaScript, MissingMappingAndRepeatedIdFail)
{
    LogCapture log;
    // Extend data with no script mapping set, so converting any application fails in
    // GetScriptMappingInfo.
    auto element = std::make_shared<CWfMetaTemplate>();
    auto withoutMapping = std::make_shared<CWfMetaTemplateExtendData>();
    EXPECT_EQ(testsupport::CodeOf([&] {
                  element->CreateFromXmlNode(nullptr, withoutMapping,
                                             RootOf("<Package><Applications>" + Application("check.js", "onsubmit") +
                                                    "</Applications></Package>"),
                                             false);
              }),
              KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTemplateExtendData::GetScriptMappingInfo", "script info is nullptr" + kGeneralFailure));

    // Two "Application" nodes with one "Id": the second is refused at registration.
    auto [twice, extendData] = NewTemplate();
    EXPECT_EQ(testsupport::CodeOf([&, &twice = twice, &extendData = extendData] {
                  twice->CreateFromXmlNode(nullptr, extendData,
                                           RootOf("<Package><Applications>" + Application("check.js", "onsubmit") +
                                                  Application("notify.js", "send") + "</Applications></Package>"),
                                           false);
              }),
              KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CWfMetaTemplateExtendData::AddElement", "script element S1 already exist" + kGeneralFailure));
    EXPECT_EQ(extendData->GetElements("script").size(), 1u);
}

}  // namespace
