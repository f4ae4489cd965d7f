#pragma once
// The import of a template file or template-instance file, as the
// workflow-template step writes them, into "workflow_meta_element" and
// "workflow_meta_element_link".
//
// Typical use (one file per transaction of the configuration database):
//   auto tmpl = wfmeta::ReadImportTemplate(path);            // or DecodeImportTemplate(text)
//   if (tmpl.err) { ... the file is not a template file ... }
//   auto store = wfmeta::NewElementPersitenceWithConner(tx, logger);
//   errorhandler::Error err = wfmeta::ImportWfTemplate(tx, store, tmpl.value);   // ImportWfTemplateins for instances
//   err ? tx.Rollback() : tx.Commit();
//
// A template already stored is replaced by the file's with its version raised
// by 0.1; an instance already stored is refused (KELError 0xA408300C). When the
// first process of a template is stored under another template, every element
// and link of the file gets a new id. Everything that can be wrong with the
// file is found before the first row is written; a failing statement leaves
// what the import wrote to the caller's transaction, which the caller rolls
// back. Failures are logged with the program's logger (rt::GetLogger).
#include "pkg/errors/Error.h"
#include "pkg/wfmeta/Record.h"

#include <string>
#include <string_view>

namespace rdb {
class Conner;
}

namespace wfmeta {

class Persitencer;

// A link item of an element's content (items 1 and later).
struct ExportContent {
    std::string Objid;
    wfmeta::ElementType ElementType;
    std::string RolebObjid;
    AnyMap Linkcontent;
};

// The keys every element record of a template file has.
struct ImportElement {
    std::string Id;
    wfmeta::ElementType ElementType;
    std::string Name;
    std::string Desprition;  // "description"
    std::string Creator;
    std::string Lastmodifier;
    std::string Mark;
    Time CreationDate;
    Time LastmodifyDate;
    AnyMap UIInfo;
};

// Elements whose content is a list: item 0 is their own content, the others
// link items.
using ContentItems = List<AnyMap>;

template <class C>
struct WithContent : ImportElement {
    C Content;
};

// The records nested in a template's owned elements carry its owner type.
template <class C>
struct ImportOwned : WithContent<C> {
    int64_t OwnerType = 0;
};

using ExportActivity = WithContent<ContentItems>;

struct ExportTransition : ExportActivity {
    std::string FromActivityId;
    std::string ToActivityId;
};

using ImportParticipant = ImportOwned<Participant>;
using ImportScript = ImportOwned<Script>;

struct ImportProcess : ImportOwned<ContentItems> {
    List<ExportActivity> Activities;
    List<ExportTransition> Transitions;
};

struct ImportTemplate : ImportOwned<WFMeta> {
    std::string SourceTemplate;
    int64_t DefaultInstance = 0;
    List<ImportParticipant> Participants;
    List<ImportProcess> Processes;
    List<ImportScript> Scripts;
};

// Decodes a template file's text: unknown keys are ignored, absent keys stay
// zero; a value of the wrong type or a date that is not RFC 3339 fails.
errorhandler::Result<ImportTemplate> DecodeImportTemplate(std::string_view text);
// Reads and decodes the file.
errorhandler::Result<ImportTemplate> ReadImportTemplate(const std::string& path);

// Stores a template file's record; persitence runs on conner.
errorhandler::Error ImportWfTemplate(rdb::Conner& conner, Persitencer& persitence, const ImportTemplate& tmpl);
// Stores a template-instance file's record.
errorhandler::Error ImportWfTemplateins(rdb::Conner& conner, Persitencer& persitence, const ImportTemplate& tmpl);

// The stored version raised by 0.1 with one decimal ("1.0" -> "1.1",
// "1.9" -> "2.0"); a version that is not a number counts as 0.
std::string NextVersion(const std::string& stored);

}  // namespace wfmeta
