#pragma once
// The custom properties of the code-management classes and links: fields that
// a customer added in the 2024 installation, as property (and lookup) element
// records queued on the run's store or update list. Nothing is written here.
//
// A record is queued for updating when the store holds an element of owner
// type 1, kind and name whose document differs; else for storing, unless this
// run queued that name already. Failures are logged with the field and
// returned; they stop the run.
#include "deploy_tools/pkg/upgrade/upgradecodemeta/ConfigFiles.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/RunState.h"
#include "pkg/meta/model/Record.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace upgradecodemeta {

// The lower-cased fields already handled for one class or link.
using SeenList = std::vector<std::string>;

// Whether one of the stored rows of the record's element already holds it as
// it is: the same owner type and state, and the same document. Writing it
// again would change nothing but its last modification.
bool StoredUnchanged(const meta::ElementRecorder& record, const meta::RecordList& stored);

// Whether an entry of the seen list, lower-cased, equals the field.
bool IsRepeatPropertyOfClass(const std::string& field, const SeenList& seen);

// A "Prop" of a module configuration that the class's mapping file does not
// map (mappedNames: its lower-cased "from_property" names) becomes a property
// of the lower-cased field, appended to propertyList.
Error GetCodeUpgradeCustomProp(RunState& run, SeenList& seen, const std::set<std::string>& mappedNames,
                               const Prop& prop, std::vector<std::string>& propertyList);

// A property of the uploaded class or link that the shipped definition lacks
// (fields compared without regard to case) becomes a property; DataType "11"
// also brings its lookup.
Error GetRequestUpgradeProp(RunState& run, SeenList& seen, const std::vector<ClassProperty>& shipped,
                            const ClassProperty& property, std::vector<std::string>& propertyList);

// The lookup of a type-"11" field, read from the uploaded class file named
// after the field, queued like the properties. None (and no error) when this
// run has queued it already. defaultIndex: the default value's position text
// on entry, the internal name of the item at that position on return. A field
// that is not a plain file name is refused.
Result<std::shared_ptr<meta::LookupRecord>> GetUpgradeEnumType(RunState& run, const std::string& field,
                                                              std::string& defaultIndex);

// A new record of the kind in state "release", owner type 1, visibility "public".
template <class Kind>
std::shared_ptr<meta::Record<Kind>> NewUpgradeRecord(std::shared_ptr<Kind> element)
{
    meta::PersistenceBase columns = meta::NewPersistenceBase(1);
    columns.State = meta::kStateRelease;
    element->Visibility = "public";
    return std::make_shared<meta::Record<Kind>>(std::move(columns), std::move(element));
}

}  // namespace upgradecodemeta
