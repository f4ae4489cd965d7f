#pragma once
// Compares the properties of one element (class, link or behaviour) of the
// uploaded (client) metadata with those of the same element in the shipped
// (original) 2024 metadata. Properties are matched by lower-cased internal name
// (the key of the element's property dictionary); a property only the original
// has is deleted, one only the client has is inserted, one both have with a
// differing attribute (CCheckProperty2024Helper) is updated. All three tests
// always run; output lists are appended to, never cleared; nothing is thrown on
// a difference. Check... answers true when nothing differs, Has... answers true
// when it found something.
#include <map>
#include <memory>
#include <string>
#include <vector>

class CJsonObject;
class CMetaProperty2024;

class CCheckProperty2024Interface {
public:
    using PropertyList = std::vector<std::shared_ptr<CMetaProperty2024>>;
    using PropertyDict = std::map<std::string, std::shared_ptr<CMetaProperty2024>>;

    // Record flavour: writes "deleted_properties" (original order),
    // "inserted_properties" (client order), both arrays of property forms, and
    // "updated_properties" (difference records in client order), each only when
    // not empty, replacing a member of the same name. An empty result pointer
    // first gets a new object.
    static bool CheckProperties(const PropertyList& clientList, const PropertyList& originalList,
                                const PropertyDict& clientDict, const PropertyDict& originalDict,
                                std::shared_ptr<CJsonObject>& result);
    // List flavour: the deleted and inserted properties, and the updated pairs
    // (client and original at the same position); differing attributes are logged.
    static bool CheckProperties(const PropertyList& clientList, const PropertyList& originalList,
                                const PropertyDict& clientDict, const PropertyDict& originalDict,
                                PropertyList& deleted, PropertyList& inserted, PropertyList& updatedClient,
                                PropertyList& updatedOriginal);

    // The properties of `list` whose name `dict` lacks: given (original list,
    // client dictionary) the deleted ones, given (client list, original
    // dictionary) the inserted ones.
    static bool HasDeletedProperties(const PropertyList& list, const PropertyDict& dict, PropertyList& found);
    static bool HasInsertedProperties(const PropertyList& list, const PropertyDict& dict, PropertyList& found);

    // Record flavour: sets "updated_properties" when a pair differs.
    static bool HasUpdatedProperties(const PropertyList& clientList, const PropertyDict& originalDict,
                                     std::shared_ptr<CJsonObject>& result);
    // Log flavour: appends each differing pair; each differing attribute is logged.
    static bool HasUpdatedProperties(const PropertyList& clientList, const PropertyDict& originalDict,
                                     PropertyList& updatedClient, PropertyList& updatedOriginal);

private:
    static bool HasChangedProperties(const PropertyList& list, const PropertyDict& dict, PropertyList& found);
    // Sets `key` to the forms of the list's properties; nothing for an empty list.
    static void GetPropertyChekResult(const std::string& key, const PropertyList& list,
                                      std::shared_ptr<CJsonObject>& result);
};
