/*
 * Turns fields that the uploaded 2024 configuration adds beyond the mapping files or the shipped
 * definitions into property and lookup element records, and queues each on the run's store or
 * update list through QueueRecord. Both property builders lower-case the field and drop it when
 * the class's seen list or the exclusion (mapped names or shipped properties) already holds it.
 * They then derive type and length, append the field to the caller's propertyList and translate
 * its labels through transformMultilanguage. A type-"11" request field first builds its lookup
 * from the class file named after it, which also turns the default's position into an item name.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/CustomProps.h"

#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/Translate.h"
#include "pkg/log/Logger.h"
#include "pkg/meta/Errors.h"

#include <charconv>

namespace upgradecodemeta {

using setupkit::utils::ToLower;

namespace {

// Length of a string property when the configuration gives none.
constexpr int64_t kDefaultStringLength = 128;

// A decimal whole number with an optional sign, nothing else.
Result<int64_t> Atoi(const std::string& text)
{
    // One leading '+' is skipped because from_chars accepts only '-'. For example "+64" gives 64,
    // while "", "+", "12a" or a number beyond the int64 range give the invalid-syntax error.
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || ptr != e) {
        return Error::New("strconv.Atoi: parsing \"" + text + "\": invalid syntax");
    }
    return v;
}

// Queues the record: for updating when the store holds an element of owner
// type 1 with the kind and name, else for storing unless this run queued it.
Error QueueRecord(RunState& run, std::shared_ptr<meta::ElementRecorder> record, const std::string& type,
                  const std::string& name)
{
    // Filters by owner type 1, kind and name but not by state, so a customised row in any state
    // counts as present; ErrNotFound only means absent.
    auto found = run.querier.QueryElementRecord({"", 1, type, name},
                                                {.ByState = false, .ByOwnerType = true, .ByInternalName = true});
    if (found.err && !errorhandler::ErrorIs(found.err, meta::ErrNotFound())) {
        run.log.ErrErr("querier.QueryElementRecord " + name, found.err);
        return found.err;
    }
    // A stored element whose document matches is left alone and is not registered. An absent one
    // is queued once per run and registered, so later classes skip it.
    if (!found.err && !found.value.empty()) {
        if (!StoredUnchanged(*record, found.value)) run.updateList.push_back(std::move(record));
    } else if (!run.isUpgraded(name, type)) {
        run.storeList.push_back(std::move(record));
        run.addUpgraded(name, type);
    }
    return {};
}

// The translation of a label, logged as "transformMultilanguage <label> to <language>" on failure.
Result<meta::TextMap> Translate(RunState& run, const std::string& label)
{
    auto names = transformMultilanguage(run.language, label);
    if (names.err) run.log.ErrErr("transformMultilanguage " + label + " to " + run.language, names.err);
    return names;
}

// The field's first sighting for this class: recorded in the seen list.
bool FirstSighting(const std::string& lowerField, SeenList& seen)
{
    // Seen entries are already lower-case here. The field is recorded before the mapped or shipped
    // checks, so an excluded field still blocks later duplicates.
    if (IsRepeatPropertyOfClass(lowerField, seen)) return false;
    seen.push_back(lowerField);
    return true;
}

// The last character of the default value that is not "0".
std::string DefaultIndexOf(const std::string& defaultval)
{
    // Scans backwards past trailing zeros: "0300" gives "3" and "12" gives "2". "" and "000" give
    // "", which matches no item position.
    for (size_t i = defaultval.size(); i-- > 0;) {
        if (defaultval[i] != '0') return std::string(1, defaultval[i]);
    }
    return {};
}

}  // namespace

bool StoredUnchanged(const meta::ElementRecorder& record, const meta::RecordList& stored)
{
    const meta::PersistenceBase& columns = record.PersistenceColumns();
    const meta::Encoded document = record.MarshalMeta();
    // A record that cannot be marshalled counts as changed, so the caller queues it for updating.
    if (document.err) return false;
    // Null rows and rows of another owner type or state are skipped, and a row whose own
    // marshalling fails never matches.
    for (const auto& row : stored) {
        if (!row || row->PersistenceColumns().OwnerType != columns.OwnerType ||
            row->PersistenceColumns().State != columns.State)
            continue;
        const meta::Encoded held = row->MarshalMeta();
        if (!held.err && held.data == document.data) return true;
    }
    return false;
}

bool IsRepeatPropertyOfClass(const std::string& field, const SeenList& seen)
{
    for (const std::string& s : seen) {
        if (ToLower(s) == field) return true;
    }
    return false;
}

Error GetCodeUpgradeCustomProp(RunState& run, SeenList& seen, const std::set<std::string>& mappedNames,
                               const Prop& prop, std::vector<std::string>& propertyList)
{
    const std::string f = ToLower(prop.field);
    if (!FirstSighting(f, seen)) return {};
    if (mappedNames.count(f)) return {};

    auto property = meta::NewProperty();
    property->InternalName = f;
    property->Field = f;
    // Window types 10, 42 and 99 become datatime with length 0. Any other type is a string of 128
    // characters, or of field_len when set: "30" gives 30, while "abc" stops the run.
    if (prop.wndtype == 10 || prop.wndtype == 42 || prop.wndtype == 99) {
        property->DataType = "datatime";
        property->Length = 0;
    } else {
        property->DataType = "string";
        property->Length = kDefaultStringLength;
        if (!prop.field_len.empty()) {
            auto length = Atoi(prop.field_len);
            if (length.err) {
                run.log.ErrErr("Error converting string to int:" + prop.field_len, length.err);
                return length.err;
            }
            property->Length = length.value;
        }
    }
    // The field is listed before translation, so a translation failure leaves it in propertyList
    // without a queued record.
    propertyList.push_back(f);

    auto names = transformMultilanguage(run.language, prop.name);
    if (names.err) {
        run.log.ErrErr("transformMultilanguage " + prop.name + " to \tdisplayName", names.err);
        return names.err;
    }
    property->DisplayName = names.value;
    property->Description = names.value;
    return QueueRecord(run, NewUpgradeRecord(std::move(property)), meta::kProperty, f);
}

Error GetRequestUpgradeProp(RunState& run, SeenList& seen, const std::vector<ClassProperty>& shipped,
                            const ClassProperty& cp, std::vector<std::string>& propertyList)
{
    const std::string f = ToLower(cp.field);
    if (!FirstSighting(f, seen)) return {};
    for (const ClassProperty& s : shipped) {
        if (ToLower(s.field) == f) return {};
    }

    auto property = meta::NewProperty();
    property->InternalName = f;
    property->Field = f;
    const std::string& type = cp.dataType.type;
    // Data type codes: "3" is int8, "8" datatime, "11" lookup, and anything else string. Only
    // string gets the default length, but an explicit length replaces it for every type.
    property->DataType = type == "3" ? "int8" : type == "8" ? "datatime" : type == "11" ? "lookup" : "string";
    property->Length = property->DataType == "string" ? kDefaultStringLength : 0;
    if (!cp.dataType.length.empty()) {
        auto length = Atoi(cp.dataType.length);
        if (length.err) {
            run.log.ErrErr("Error converting string to int:" + cp.dataType.length, length.err);
            return length.err;
        }
        property->Length = length.value;
    }
    propertyList.push_back(f);

    if (type == "11") {
        // Example: defaultval "0200" gives "2", and GetUpgradeEnumType rewrites d to the internal
        // name of the second lookup item. If no item sits at that position, d keeps the digit.
        std::string d = DefaultIndexOf(cp.dataType.defaultval);
        auto lookup = GetUpgradeEnumType(run, cp.field, d);
        if (lookup.err) {
            run.log.ErrErr("GetUpgradeEnumType " + cp.field, lookup.err);
            return lookup.err;
        }
        // A lookup this run queued already leaves the default empty.
        if (lookup.value) property->DefaultVal = d;
    } else {
        property->DefaultVal = cp.dataType.defaultval;
    }

    auto names = Translate(run, cp.displayname);
    if (names.err) return names.err;
    property->DisplayName = names.value;
    return QueueRecord(run, NewUpgradeRecord(std::move(property)), meta::kProperty, f);
}

Result<std::shared_ptr<meta::LookupRecord>> GetUpgradeEnumType(RunState& run, const std::string& field,
                                                              std::string& defaultIndex)
{
    // The run's register compares names without case, so "Foo_lookup" and "foo_lookup" are one
    // lookup.
    const std::string name = field + "_lookup";
    if (run.isUpgraded(name, meta::kLookup)) return std::shared_ptr<meta::LookupRecord>();

    // The field comes from the uploaded configuration: it names one file of the
    // class folder, never a path elsewhere.
    if (!setupkit::filesystem::IsPlainName(field)) {
        Error err = Error::New("the field \"" + field + "\" cannot name a lookup class file");
        run.log.ErrErr("GetUpgradeEnumType", err);
        return err;
    }
    const std::string path = run.ClientMetaFolder() + "Class/" + field + ".xml";
    auto file = readConfigFile(path, run.log);
    if (file.err) return file.err;
    auto cls = parseClassMeta(file.value.text);
    if (cls.err) {
        run.log.ErrErr("Unmarshal error, file: " + file.value.text, cls.err);
        return cls.err;
    }

    auto lookup = meta::NewLookup();
    lookup->InternalName = name;
    auto displayName = Translate(run, cls.value.displayname);
    if (displayName.err) return displayName.err;
    auto description = Translate(run, cls.value.description);
    if (description.err) return description.err;
    lookup->DisplayName = displayName.value;
    lookup->Description = description.value;
    size_t position = 0;
    for (const LookUp& item : cls.value.lookup) {
        ++position;
        meta::Element e;
        // This field's first two positions get fixed names and any later one an empty name. Other
        // fields name items <field>_<index>, for example "Scope_2" for index "2".
        if (field == "MEMRequestScope") {
            e.InternalName = position == 1 ? "public_material" : position == 2 ? "private_material" : "";
        } else {
            e.InternalName = field + "_" + item.index;
        }
        auto value = Translate(run, item.value);
        if (value.err) return value.err;
        auto itemDescription = Translate(run, item.description);
        if (itemDescription.err) return itemDescription.err;
        e.DisplayName = value.value;
        e.Description = itemDescription.value;
        if (std::to_string(position) == defaultIndex) defaultIndex = e.InternalName;
        lookup->Items.push_back(std::move(e));
    }

    // The record is returned whether it was queued for storing, for updating, or, when unchanged,
    // not at all.
    auto record = NewUpgradeRecord(std::move(lookup));
    if (Error err = QueueRecord(run, record, meta::kLookup, name)) return err;
    return record;
}

}  // namespace upgradecodemeta

