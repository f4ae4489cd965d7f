/*
 * Sorts an element's properties into deleted, inserted and updated by looking each one up by
 * lower-cased name in the other side's dictionary. The record flavour gathers JSON under one
 * result object in the order deleted, inserted, updated. The list flavour fills caller lists and
 * leaves the attribute messages to CCheckProperty2024Helper's log flavour. For example, original A
 * and B against client b and C gives A deleted, C inserted, and b compared with B.
 */
#include "CheckProperty2024Interface.h"

#include "CheckProperty2024Helper.h"
#include "Meta2024ToJsonConverter.h"
#include "MetaProperty2024.h"
#include "ResultObject.h"
#include "kel/string.h"

namespace {

using PropertyList = CCheckProperty2024Interface::PropertyList;
using PropertyDict = CCheckProperty2024Interface::PropertyDict;

// The property of `property`'s name in `dict`, or empty.
std::shared_ptr<CMetaProperty2024> Counterpart(const CMetaProperty2024& property, const PropertyDict& dict)
{
    // The name is lower-cased before the lookup, so dictionary keys must be lower-case too. A key
    // in any other case is never found, and its property counts as deleted or inserted.
    std::string key = property.GetInternalName();
    CStringHelper::ToLower(key);
    const auto it = dict.find(key);
    return it == dict.end() ? nullptr : it->second;
}

}  // namespace

bool CCheckProperty2024Interface::CheckProperties(const PropertyList& clientList, const PropertyList& originalList,
                                                  const PropertyDict& clientDict, const PropertyDict& originalDict,
                                                  std::shared_ptr<CJsonObject>& result)
{
    // Called first so that result points to an object before any member is set.
    ResultObject(result);
    PropertyList deleted;
    const bool anyDeleted = HasDeletedProperties(originalList, clientDict, deleted);
    if (anyDeleted) GetPropertyChekResult("deleted_properties", deleted, result);
    PropertyList inserted;
    const bool anyInserted = HasInsertedProperties(clientList, originalDict, inserted);
    if (anyInserted) GetPropertyChekResult("inserted_properties", inserted, result);
    // All three tests run regardless of earlier findings, so one call fills every member that
    // applies.
    const bool anyUpdated = HasUpdatedProperties(clientList, originalDict, result);
    return !anyDeleted && !anyInserted && !anyUpdated;
}

bool CCheckProperty2024Interface::CheckProperties(const PropertyList& clientList, const PropertyList& originalList,
                                                  const PropertyDict& clientDict, const PropertyDict& originalDict,
                                                  PropertyList& deleted, PropertyList& inserted,
                                                  PropertyList& updatedClient, PropertyList& updatedOriginal)
{
    const bool anyDeleted = HasDeletedProperties(originalList, clientDict, deleted);
    const bool anyInserted = HasInsertedProperties(clientList, originalDict, inserted);
    const bool anyUpdated = HasUpdatedProperties(clientList, originalDict, updatedClient, updatedOriginal);
    return !anyDeleted && !anyInserted && !anyUpdated;
}

bool CCheckProperty2024Interface::HasDeletedProperties(const PropertyList& list, const PropertyDict& dict,
                                                       PropertyList& found)
{
    // Has the same body as HasInsertedProperties. Which kind it finds depends only on the
    // arguments, here the original list with the client dictionary.
    return HasChangedProperties(list, dict, found);
}

bool CCheckProperty2024Interface::HasInsertedProperties(const PropertyList& list, const PropertyDict& dict,
                                                        PropertyList& found)
{
    return HasChangedProperties(list, dict, found);
}

bool CCheckProperty2024Interface::HasChangedProperties(const PropertyList& list, const PropertyDict& dict,
                                                       PropertyList& found)
{
    bool any = false;
    for (const auto& property : list) {
        // A property is kept when its name is missing from the dictionary. A same-named entry
        // listed twice is appended twice.
        if (Counterpart(*property, dict)) continue;
        found.push_back(property);
        any = true;
    }
    return any;
}

bool CCheckProperty2024Interface::HasUpdatedProperties(const PropertyList& clientList,
                                                       const PropertyDict& originalDict,
                                                       std::shared_ptr<CJsonObject>& result)
{
    std::vector<std::shared_ptr<CJsonObject>> records;
    bool any = false;
    for (const auto& client : clientList) {
        const auto original = Counterpart(*client, originalDict);
        if (!original) continue;  // inserted, not updated
        // Records of every differing pair go into one vector, so "updated_properties" is written
        // once with all of them, in client order.
        if (!CCheckProperty2024Helper(*client, *original).CheckProperty(records)) any = true;
    }
    if (any) SetJsonObjectList(ResultObject(result), "updated_properties", records);
    return any;
}

bool CCheckProperty2024Interface::HasUpdatedProperties(const PropertyList& clientList,
                                                       const PropertyDict& originalDict, PropertyList& updatedClient,
                                                       PropertyList& updatedOriginal)
{
    bool any = false;
    for (const auto& client : clientList) {
        const auto original = Counterpart(*client, originalDict);
        // The null test comes first, so the helper is never built over a missing original. A
        // differing pair logs its attributes inside CheckProperty().
        if (!original || CCheckProperty2024Helper(*client, *original).CheckProperty()) continue;
        updatedClient.push_back(client);
        updatedOriginal.push_back(original);
        any = true;
    }
    return any;
}

void CCheckProperty2024Interface::GetPropertyChekResult(const std::string& key, const PropertyList& list,
                                                        std::shared_ptr<CJsonObject>& result)
{
    std::vector<std::shared_ptr<CJsonObject>> forms;
    for (const auto& property : list) {
        std::shared_ptr<CJsonObject> form;
        CMeta2024ToJsonConverter::ConversionProperty2024ToJson(*property, form);
        forms.push_back(form);
    }
    // Each property gets a fresh form; an empty list leaves result untouched.
    if (!forms.empty()) SetJsonObjectList(ResultObject(result), key, forms);
}
