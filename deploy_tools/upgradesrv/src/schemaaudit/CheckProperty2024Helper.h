#pragma once
// Compares one property of the uploaded (client) metadata with the property of
// the same name in the shipped (original) 2024 metadata, attribute by attribute:
// data type, length, precision, maximum, minimum, default value, in this order,
// every one of them every time. Texts are compared without regard to letter
// case and never parsed ("100" and "100.0" differ; "" equals only ""); no other
// attribute is compared. Both flavours answer true when nothing differs and
// throw nothing on a difference:
//   - CheckProperty(records) appends one difference record per differing
//     attribute: {"updated_field", "client_property", "original_property"};
//   - CheckProperty() writes one error record per differing attribute (maximum
//     and minimum together), code 0xA4520003 in the text.
// The helper refers to both properties; they must outlive it.
#include <memory>
#include <string>
#include <vector>

class CJsonObject;
class CMetaProperty2024;

class CCheckProperty2024Helper {
public:
    CCheckProperty2024Helper(const CMetaProperty2024& clientProperty, const CMetaProperty2024& originalProperty);
    // A copy shares the JSON forms made so far.
    CCheckProperty2024Helper(const CCheckProperty2024Helper&) = default;
    ~CCheckProperty2024Helper();

    bool CheckProperty(std::vector<std::shared_ptr<CJsonObject>>& records);
    bool CheckProperty();

private:
    bool CheckPropertyType() const;
    bool CheckPropertyLength() const;
    bool CheckPrecision() const;
    bool CheckMaxValue() const;
    bool CheckMinValue() const;
    bool CheckMaxMinValue() const;
    bool CheckDefaultValue() const;
    // One difference record; the two properties are converted at the first one.
    std::shared_ptr<CJsonObject> GetPropertyCheckResult(const std::string& field);

    std::shared_ptr<CJsonObject> m_clientPropertyJson;
    std::shared_ptr<CJsonObject> m_originalPropertyJson;
    const CMetaProperty2024& m_clientProperty;
    const CMetaProperty2024& m_originalProperty;
};
