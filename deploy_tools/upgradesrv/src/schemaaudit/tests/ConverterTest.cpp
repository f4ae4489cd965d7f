// The JSON forms of the 2024 elements, byte for byte.
#include "MetaCheckFixture.h"
#include "Meta2024ToJsonConverter.h"
#include "MetaBehavior2024.h"
#include "MetaClass2024.h"
#include "MetaLink2024.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024.h"
#include "kel/json.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Starts from an empty pointer, so each conversion has to make its own object. If it does not, the
// failure is reported and an empty string is returned instead of dereferencing null.
std::string Converted(const std::function<void(std::shared_ptr<CJsonObject>&)>& convert)
{
    std::shared_ptr<CJsonObject> json;
    convert(json);
    EXPECT_NE(json, nullptr) << "an empty pointer gets a new object";
    return json ? json->ToJson() : std::string();
}

// Looks the property up by name through GetProperty's out parameter and flags a failed lookup with
// the name. "weight" below is expected back as "Weight", so the lookup ignores case.
std::shared_ptr<CMetaProperty2024> Property(const std::shared_ptr<CMetaClass2024>& c, const std::string& name)
{
    std::shared_ptr<CMetaProperty2024> p;
    EXPECT_TRUE(c->GetProperty(name, p)) << name;
    return p;
}

}  // namespace

TEST(Meta2024ToJsonConverter, EveryMemberInItsOrderEvenWhenEmpty)
{
    const auto part = Uploaded().GetClass("Part");
    // Maximal values, 65535 for precision and 4294967295 for length, check that both are written
    // as unsigned numbers without wrapping.
    CMetaProperty2024 wide;
    wide.SetInternalName("Ratio");
    wide.SetPrecision(65535);
    wide.SetLength(4294967295u);
    // Falls back to an empty method if Workflow has no "a", so a missing fixture method shows as a
    // mismatch rather than a null dereference.
    auto method = std::make_shared<CMetaMethod2024>();
    for (const auto& m : Uploaded().GetBehavior("Workflow")->GetMethods()) {
        if (m->GetInternalName() == "a") method = m;
    }
    struct Case {
        const char* label;
        std::function<void(std::shared_ptr<CJsonObject>&)> convert;
        std::string json;
    };
    // Each case converts into an empty pointer through Converted and compares the whole text, so
    // member order and empty members count.
    const std::vector<Case> cases = {
        {"behaviour",
         [](auto& j) { CMeta2024ToJsonConverter::ConversionBehavior2024ToJson(*Uploaded().GetBehavior("Workflow"), j); },
         "{" + NameMembers("Workflow", "Approval flow") + "}"},
        {"method", [&](auto& j) { CMeta2024ToJsonConverter::ConversionMethod2024ToJson(*method, j); },
         "{" + NameMembers("a", "Step a") + "}"},
        {"class", [&](auto& j) { CMeta2024ToJsonConverter::ConversionClass2024ToJson(*part, j); },
         "{" + ClassMembers("Part", "Part", 1001, "T_PART") + "}"},
        // The link's own id and table; its roles are not written.
        {"link", [](auto& j) { CMeta2024ToJsonConverter::ConversionLink2024ToJson(*Uploaded().GetLink("BOM"), j); },
         "{" + ClassMembers("BOM", "BOM line", 2012, "T_BOMLINE") + "}"},
        {"string property without default or lookup",
         [](auto& j) {
             CMeta2024ToJsonConverter::ConversionProperty2024ToJson(*Property(Uploaded().GetClass("Item"), "Code"), j);
         },
         PropertyForm{"Code", "Item code", "ITEM_CODE", "string", 64, "", 0, "", "", ""}.Json()},
        {"every attribute set",
         [&](auto& j) { CMeta2024ToJsonConverter::ConversionProperty2024ToJson(*Property(part, "weight"), j); },
         PropertyForm{"Weight", "Weight", "WEIGHT", "float64", 10, "0", 2, "999", "1", ""}.Json()},
        {"lookup property",
         [&](auto& j) { CMeta2024ToJsonConverter::ConversionProperty2024ToJson(*Property(part, "Status"), j); },
         PropertyForm{"Status", "Status", "STATUS", "lookup", 0, "", 0, "", "", "PartStatus"}.Json()},
        {"precision widened, length unsigned",
         [&](auto& j) { CMeta2024ToJsonConverter::ConversionProperty2024ToJson(wide, j); },
         PropertyForm{"Ratio", "", "", "", 4294967295u, "", 65535, "", "", ""}.Json()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Converted(c.convert), c.json);
    }
}

TEST(Meta2024ToJsonConverter, AnExistingObjectKeepsItsOtherMembers)
{
    // A behaviour written into a result that holds method arrays already.
    auto json = std::make_shared<CJsonObject>();
    json->CreateFrom(R"({"inserted_methods":[{"internal_name":"a","display_name":"Step a"}]})");
    // A copy of the pointer, used to check that the converter writes into the existing object
    // instead of replacing it.
    const std::shared_ptr<CJsonObject> same = json;
    CMeta2024ToJsonConverter::ConversionBehavior2024ToJson(*Uploaded().GetBehavior("Lifecycle"), json);
    EXPECT_EQ(json, same) << "written into the object the pointer holds";
    EXPECT_EQ(json->ToJson(), R"({"inserted_methods":[{"internal_name":"a","display_name":"Step a"}],)" +
                                  NameMembers("Lifecycle", "Lifecycle") + "}");

    // A member of the same name is replaced where it stands.
    json->CreateFrom(R"({"display_name":"old","class_id":7,"note":"kept"})");
    // display_name and class_id keep their places with new values and note stays. internal_name
    // and table_name, absent before, are added at the end.
    CMeta2024ToJsonConverter::ConversionClass2024ToJson(*Shipped().GetClass("Drawing"), json);
    EXPECT_EQ(json->ToJson(),
              R"({"display_name":"Drawing","class_id":1004,"note":"kept","internal_name":"Drawing","table_name":"T_DRAWING"})");
}
