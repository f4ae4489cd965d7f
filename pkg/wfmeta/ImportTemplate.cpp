/*
 * Turns a decoded template or template-instance file into element and link records and writes them
 * through a Persitencer. ImportWfTemplate and ImportWfTemplateins drive an Importer in a fixed
 * order. First comes the template row, which decides whether a stored template is replaced. For
 * templates the next step decides whether ids are renewed. Then come every participant, script,
 * process, activity and transition, a JSON check of every record, and finally the writes. Records
 * collect in m_elements and m_links, and nothing reaches the database until Write, so a file error
 * leaves the tables untouched. The Visit functions and ReadJson tell the JSON codec which key
 * fills which member.
 */
#include "pkg/wfmeta/ImportTemplate.h"

#include "pkg/crypto/Uuid.h"
#include "pkg/meta/model/JsonCodec.h"
#include "pkg/rt/Logger.h"
#include "pkg/wfmeta/ContentMembers.h"
#include "pkg/wfmeta/ElementPersitence.h"
#include "pkg/wfmeta/OdbcQuery.h"
#include "pkg/wfmeta/RowValues.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace wfmeta {

using errorhandler::Error;
using errorhandler::KELError;
using errorhandler::Result;

// ---- Decoding a template file (in namespace wfmeta, where the codec finds it) ----

void WriteJson(meta::JsonWriter& w, const Time& t) { w.String(t.RFC3339()); }

// A null date leaves t as it was, so an absent or null date stays the zero Time. Any other
// non-string is a type mismatch. A string that does not parse as RFC 3339 fails the whole decode,
// naming the member.
void ReadJson(const meta::JsonNode& n, Time& t, meta::Decoding& d, std::string_view key)
{
    if (n.is_null()) return;
    if (!n.is_string()) return d.Mismatch(n, key, "time");
    const std::string& text = n.get_ref<const std::string&>();
    auto parsed = Time::ParseRFC3339(text);
    if (!parsed) return d.Fail("parsing time \"" + text + "\" of member \"" + std::string(key) + "\" as RFC 3339");
    t = *parsed;
}

// Each Visit pairs a JSON key with a member; derived kinds visit their base first, so the keys of
// ImportElement and "content" are read the same way for every record.
template <class F>
void Visit(ExportContent& c, F& f)
{
    f("objid", c.Objid);
    f("element_type", c.ElementType);
    f("roleb_objid", c.RolebObjid);
    f("linkcontent", c.Linkcontent);
}

template <class F>
void Visit(ImportElement& e, F& f)
{
    f("id", e.Id);
    f("element_type", e.ElementType);
    f("name", e.Name);
    f("description", e.Desprition);
    f("creator", e.Creator);
    f("lastmodifier", e.Lastmodifier);
    f("mark", e.Mark);
    f("creation_date", e.CreationDate);
    f("lastmodify_date", e.LastmodifyDate);
    f("ui_info", e.UIInfo);
}

template <class C, class F>
void Visit(WithContent<C>& e, F& f)
{
    Visit(static_cast<ImportElement&>(e), f);
    f("content", e.Content);
}

template <class C, class F>
void Visit(ImportOwned<C>& e, F& f)
{
    Visit(static_cast<WithContent<C>&>(e), f);
    f("owner_type", e.OwnerType);
}

// A transition has no "owner_type" key: it visits ExportActivity, not ImportOwned.
template <class F>
void Visit(ExportTransition& t, F& f)
{
    Visit(static_cast<ExportActivity&>(t), f);
    f("from_activity_id", t.FromActivityId);
    f("to_activity_id", t.ToActivityId);
}

template <class F>
void Visit(ImportProcess& p, F& f)
{
    // Processes carry "owner_type"; their activities and transitions, being plain WithContent
    // records, do not.
    Visit(static_cast<ImportOwned<ContentItems>&>(p), f);
    f("activities", p.Activities);
    f("transitions", p.Transitions);
}

template <class F>
void Visit(ImportTemplate& t, F& f)
{
    Visit(static_cast<ImportOwned<WFMeta>&>(t), f);
    f("source_template", t.SourceTemplate);
    f("default_instance", t.DefaultInstance);
    f("participants", t.Participants);
    f("processes", t.Processes);
    f("scripts", t.Scripts);
}

Result<ImportTemplate> DecodeImportTemplate(std::string_view text)
{
    ImportTemplate t;
    if (JsonError err = meta::Decode(text, t)) return Error::New("wfmeta: template file: " + err.Text());
    return t;
}

Result<ImportTemplate> ReadImportTemplate(const std::string& path)
{
    // The file is read in binary so the decoder gets its bytes unchanged; errno is taken right
    // after the failing open or read.
    std::ifstream in(path, std::ios::binary);
    if (!in) return errorhandler::SysError("open", path, errno);
    std::stringstream text;
    text << in.rdbuf();
    // Only bad() counts as a read failure; reaching end of file while copying rdbuf is expected.
    if (in.bad()) return errorhandler::SysError("read", path, errno);
    auto t = DecodeImportTemplate(text.str());
    if (t.err) return Error::Wrap(path, t.err);
    return t;
}

std::string NextVersion(const std::string& stored)
{
    double v = 0;
    std::string_view s = stored;
    // std::from_chars accepts no leading '+', so one is dropped here; a leading '-' still parses,
    // so "-1" gives "-0.9".
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Empty text, a number that does not parse or is out of range, or trailing characters ("1.0a")
    // all count as 0, so such a version becomes "0.1".
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) v = 0;
    char out[64];
    // One decimal, rounded: "2" gives 2.1 and prints as "2.1".
    std::snprintf(out, sizeof(out), "%.1f", v + 0.1);
    return out;
}

// ---- Building the rows ----

namespace {

logging::Logger& Log() { return rt::GetLogger(); }

// Logs once with the fixed message and hands back the same error, so callers can return it
// unchanged.
Error Failed(const char* message, Error err)
{
    Log().ErrErr(message, err);
    return err;
}

// The item written back to JSON and read as the document type.
template <class Doc>
Error Reread(const AnyMap& item, Doc& doc)
{
    // The loosely typed map is round-tripped through JSON text to fill the typed document. A map
    // that cannot be written fails as "Marshal error"; a value of the wrong type for Doc fails as
    // "Unmarshal failed".
    Encoded json = MarshalAnyMap(item);
    if (json.err) return Failed("Marshal error", Error::New(json.err.Text()));
    if (JsonError err = meta::Decode(json.data, doc)) return Failed("Unmarshal failed", Error::New(err.Text()));
    return {};
}

// Event items become an EventRecord with their link content; Relation items a RelationRecord with
// it; PlainRelation items a RelationRecord whose content stays default; None items are skipped.
enum class LinkKind { None, Event, Relation, PlainRelation };

// What a link item of each kind of element becomes.
LinkKind ProcessLink(const std::string& type)
{
    // Only these two kinds of process item are imported; any other element type is dropped.
    if (type == "process_event") return LinkKind::Event;
    if (type == "process_participant") return LinkKind::Relation;
    return LinkKind::None;
}
LinkKind ActivityLink(const std::string& type)
{
    if (type == "activity_event") return LinkKind::Event;
    // A "transition" item in an activity's content is dropped; every other non-event type becomes
    // a relation.
    if (type == "transition") return LinkKind::None;
    return LinkKind::Relation;
}
LinkKind TransitionLink(const std::string& type)
{
    // Every non-event item of a transition becomes a relation whose link content is not read.
    return type == "transition_event" ? LinkKind::Event : LinkKind::PlainRelation;
}

// The columns every row takes from the file record of its element (of the
// element holding it, for a link item).
template <class Columns>
Columns ColumnsOf(const ImportElement& e, const ImportTemplate& t, const std::string& id, std::string type)
{
    // Owner and owner type always come from the template, so all rows of one file share one owner.
    // Creator and dates come from e, which for a link item is the element holding it.
    Columns p;
    p.Objid = id;
    p.OwnerObjid = t.Id;
    p.OwnerType = t.OwnerType;
    p.ElementType = std::move(type);
    p.Creator = e.Creator;
    p.CreationDate = e.CreationDate;
    p.Lastmodifier = e.Lastmodifier;
    p.LastmodifyDate = e.LastmodifyDate;
    return p;
}

// An element's row, or a transition's: with the element's name, description and
// UI information.
template <class Columns>
Columns ElementColumns(const ImportElement& e, const ImportTemplate& t, const std::string& id, std::string type,
                       std::string mark)
{
    Columns p = ColumnsOf<Columns>(e, t, id, std::move(type));
    p.Name = e.Name;
    p.Description = e.Desprition;
    p.UIInfo = e.UIInfo;
    // The mark goes into the ID column, which OdbcQuery reads back from the mark column.
    p.ID = std::move(mark);
    return p;
}

// Holds one import's file, database handles and records built so far. NeedsNewIds reads m_replace,
// which ImportTemplateRow sets, and idOf reads m_ids, which RenewIds fills. The public methods
// therefore must run in the order ImportWfTemplate calls them.
class Importer {
public:
    Importer(rdb::Conner& conner, Persitencer& persitence, const ImportTemplate& tmpl)
        : m_query(NewQueryWithConner(conner, rt::GetLoggerPtr())), m_persitence(persitence), m_tmpl(tmpl)
    {
    }

    Error ImportTemplateRow();
    Error ImportInstanceRow();
    // Whether the first process is stored, other than as a part of the template
    // this import replaces: then every element gets a new id.
    Result<bool> NeedsNewIds();
    Error RenewIds();
    Error ImportElements();
    // Every record must be writable before anything is deleted or written.
    Error CheckRows();
    Error Write();

private:
    // Whether a row holds the template's id; its content text goes to content.
    Result<bool> isStored(std::string* content);
    void addTemplateRow(WFMeta content);
    Error importParticipant(const ImportParticipant& p);
    Error importScript(const ImportScript& s);
    Error importProcess(const ImportProcess& p);
    Error importActivity(const ExportActivity& a);
    Error importTransition(const ExportTransition& t);
    // The link records of items 1 and later of an element's content.
    Error importLinks(const ImportElement& holder, const std::string& holderId, const ContentItems& items,
                      LinkKind (*kindOf)(const std::string&));
    // A process or activity: its link items, then item 0 of its content as its
    // own; a renewed one takes its new id as its mark.
    template <class Record>
    Error importListed(const ImportElement& e, const ContentItems& items, const char* type,
                       LinkKind (*kindOf)(const std::string&));
    // Item 0 of the content, which must be there.
    Result<const AnyMap*> ownContent(const ImportElement& e, const ContentItems& items);

    // The element's id in the rows: its new one when ids are renewed.
    std::string idOf(const std::string& old) const
    {
        // With renewal, an id the file does not hold maps to the empty text: a transition whose
        // "from_activity_id" names no activity of the file gets an empty role A.
        if (!m_renew) return old;
        auto it = m_ids.find(old);
        return it == m_ids.end() ? std::string() : it->second;
    }
    // A reference to an element: renewed when it names one of the file.
    std::string referenceTo(const std::string& old) const
    {
        // Unlike idOf, an unknown id stays as written, so a link may point at an element outside
        // the file. Without renewal m_ids is empty and every reference stays.
        auto it = m_ids.find(old);
        return it == m_ids.end() ? old : it->second;
    }
    Result<std::string> linkId(const std::string& old) const
    {
        // Link items have no entry in m_ids; when renewing, each gets a fresh UUID, and drawing it
        // can fail.
        if (!m_renew) return old;
        return crypto::NewUUID();
    }

    OdbcQuery m_query;
    Persitencer& m_persitence;
    const ImportTemplate& m_tmpl;
    ElementList m_elements;
    LinkList m_links;
    std::unordered_map<std::string, std::string> m_ids;  // old id -> new id, when renewed
    bool m_renew = false;
    bool m_replace = false;  // the template is stored and is replaced
};

Result<bool> Importer::isStored(std::string* content)
{
    // Looks up the template's own id; a missing row is not an error but a null record.
    auto stored = m_query.QueryElementByObjid(m_tmpl.Id);
    if (stored.err) return Failed("QueryElementByObjid error", stored.err);
    // The stored content text is handed out only when asked for; ImportTemplateRow needs it for
    // the version.
    if (content) *content = std::move(stored.value.content);
    return stored.value.record != nullptr;
}

void Importer::addTemplateRow(WFMeta content)
{
    auto rec = NewWFMetaRecord();
    rec->Content = std::move(content);
    // The template is both element and owner here, so its row is owned by its own id and carries
    // its own mark.
    rec->Persistence = ElementColumns<PersistenceBase>(m_tmpl, m_tmpl, m_tmpl.Id, m_tmpl.ElementType, m_tmpl.Mark);
    rec->Persistence.SourceTemplate = m_tmpl.SourceTemplate;
    rec->Persistence.DefaultInstance = m_tmpl.DefaultInstance;
    m_elements.push_back(std::move(rec));
}

Error Importer::ImportTemplateRow()
{
    std::string storedContent;
    auto stored = isStored(&storedContent);
    if (stored.err) return stored.err;
    // A copy of the file's content, so the version and state changes do not touch the caller's
    // template.
    WFMeta content = m_tmpl.Content;
    if (stored.value) {
        WFMeta old;
        if (JsonError err = old.Unmarshal(storedContent)) return Failed("Unmarshal failed", Error::New(err.Text()));
        // The raised version comes from the stored text, not the file's: a stored "1.0" gives
        // "1.1" whatever the file says. A new template keeps its file version.
        content.Version = NextVersion(old.Version);
        m_replace = true;
    }
    // New and replacing templates alike are written with state 0 and used 1.
    content.State = 0;
    content.Used = 1;
    addTemplateRow(std::move(content));
    return {};
}

Error Importer::ImportInstanceRow()
{
    auto stored = isStored(nullptr);
    if (stored.err) return stored.err;
    // An existing row with the instance's id refuses the whole import before any record is built.
    if (stored.value) return KELError{0xA408300C, "templateins id is already exist " + m_tmpl.Id, 1, 0};
    // The instance content is stored as the file has it, without version, state or used changes.
    addTemplateRow(m_tmpl.Content);
    return {};
}

Result<bool> Importer::NeedsNewIds()
{
    // Only the first process is probed; a template with no processes keeps its file ids.
    if (m_tmpl.Processes.empty()) return false;
    auto stored = m_query.QueryElementByObjid(m_tmpl.Processes.front().Id);
    if (stored.err) return Failed("QueryElementByObjid error", stored.err);
    // A first process not yet stored keeps every file id.
    if (!stored.value.record) return false;
    // The replaced template's rows go before the new ones are written.
    return !(m_replace && stored.value.record->PersistenceColumns().OwnerObjid == m_tmpl.Id);
}

Error Importer::RenewIds()
{
    // Set before any id is drawn, so idOf and linkId switch to new ids for every record built
    // afterwards.
    m_renew = true;
    // Every element has its new id before any reference is rewritten, so a link
    // to an element further down the file is renewed too.
    auto renew = [&](const std::string& old) -> Error {
        auto id = crypto::NewUUID();
        if (id.err) return Failed("NewUUID error", id.err);
        // An id listed twice keeps the last UUID drawn for it.
        m_ids[old] = id.value;
        return {};
    };
    // The template's own id is never renewed, only those of participants, scripts, processes and
    // their activities and transitions.
    for (const auto& p : m_tmpl.Participants)
        if (Error err = renew(p.Id)) return err;
    for (const auto& s : m_tmpl.Scripts)
        if (Error err = renew(s.Id)) return err;
    for (const auto& p : m_tmpl.Processes) {
        if (Error err = renew(p.Id)) return err;
        for (const auto& a : p.Activities)
            if (Error err = renew(a.Id)) return err;
        for (const auto& t : p.Transitions)
            if (Error err = renew(t.Id)) return err;
    }
    return {};
}

Error Importer::ImportElements()
{
    // Participants, then scripts, then each process followed by its activities and transitions:
    // this fixes the order of records handed to BatchStore and BatchStoreLinks.
    for (const auto& p : m_tmpl.Participants)
        if (Error err = importParticipant(p)) return Failed("importParticipant error", err);
    for (const auto& s : m_tmpl.Scripts)
        if (Error err = importScript(s)) return Failed("importScript error", err);
    for (const auto& p : m_tmpl.Processes) {
        if (Error err = importProcess(p)) return Failed("importProcess error", err);
        for (const auto& a : p.Activities)
            if (Error err = importActivity(a)) return Failed("importActivity error", err);
        for (const auto& t : p.Transitions)
            if (Error err = importTransition(t)) return Failed("importTransition error", err);
    }
    return {};
}

Error Importer::importParticipant(const ImportParticipant& p)
{
    auto rec = NewParticipantRecord();
    // Participants get an empty mark, and of their content only entity and actors type are kept.
    rec->Persistence = ElementColumns<PersistenceBase>(p, m_tmpl, idOf(p.Id), "participant", "");
    rec->Content.Entity = p.Content.Entity;
    rec->Content.ActorsType = p.Content.ActorsType;
    m_elements.push_back(std::move(rec));
    return {};
}

Error Importer::importScript(const ImportScript& s)
{
    auto rec = NewScriptRecord();
    rec->Persistence = ElementColumns<PersistenceBase>(s, m_tmpl, idOf(s.Id), "script", "");
    rec->Content = s.Content;
    // A renewed script also carries its new id inside its content, so the two match.
    if (m_renew) rec->Content.ID = rec->Persistence.Objid;
    m_elements.push_back(std::move(rec));
    return {};
}

Result<const AnyMap*> Importer::ownContent(const ImportElement& e, const ContentItems& items)
{
    // An empty content list fails, logged as an unmarshal failure naming the element's type and
    // file id.
    if (items.empty())
        return Failed("Unmarshal failed",
                      Error::New("wfmeta: the " + e.ElementType + " \"" + e.Id + "\" has no content of its own"));
    // The pointer refers into the caller's list, which must outlive its use here.
    return &items.front();
}

Error Importer::importLinks(const ImportElement& holder, const std::string& holderId, const ContentItems& items,
                            LinkKind (*kindOf)(const std::string&))
{
    // Item 0 is the holder's own content, so links start at index 1; a list of one item gives no
    // links.
    for (size_t i = 1; i < items.size(); ++i) {
        ExportContent item;
        if (Error err = Reread(items[i], item)) return err;
        const LinkKind kind = kindOf(item.ElementType);
        // Dropped items were still reread, so a malformed item fails even when its type would be
        // skipped.
        if (kind == LinkKind::None) continue;
        std::shared_ptr<LinkRecorder> rec;
        if (kind == LinkKind::Event) {
            auto e = std::make_shared<EventRecord>();
            if (Error err = Reread(item.Linkcontent, e->Content)) return err;
            rec = e;
        } else {
            auto r = std::make_shared<RelationRecord>();
            // A PlainRelation keeps a default content, and the item's link content is never read.
            if (kind == LinkKind::Relation) {
                if (Error err = Reread(item.Linkcontent, r->Content)) return err;
            }
            rec = r;
        }
        // Without renewal the item's own objid is kept.
        auto id = linkId(item.Objid);
        if (id.err) return Failed("NewUUID error", id.err);
        PersistenceLink& l = rec->PersistenceLinks();
        // Creator and dates are the holder's; the item supplies only id, type and role B.
        l = ColumnsOf<PersistenceLink>(holder, m_tmpl, id.value, item.ElementType);
        l.RoleaObjId = holderId;
        l.RolebObjId = referenceTo(item.RolebObjid);
        m_links.push_back(std::move(rec));
    }
    return {};
}

template <class Record>
Error Importer::importListed(const ImportElement& e, const ContentItems& items, const char* type,
                             LinkKind (*kindOf)(const std::string&))
{
    // Computed once so the links' role A and the record's objid agree.
    const std::string id = idOf(e.Id);
    auto own = ownContent(e, items);
    if (own.err) return own.err;
    // Own content is checked before any link is added, so an element without content adds nothing.
    // Its links are pushed before its own record.
    if (Error err = importLinks(e, id, items, kindOf)) return err;
    auto rec = std::make_shared<Record>();
    if (Error err = Reread(*own.value, rec->Content)) return err;
    // A renewed element's mark equals its new objid; otherwise the file's mark is kept.
    rec->Persistence = ElementColumns<PersistenceBase>(e, m_tmpl, id, type, m_renew ? id : e.Mark);
    m_elements.push_back(std::move(rec));
    return {};
}

Error Importer::importProcess(const ImportProcess& p)
{
    return importListed<ProcessRecord>(p, p.Content, "process", ProcessLink);
}

Error Importer::importActivity(const ExportActivity& a)
{
    return importListed<ActivityRecord>(a, a.Content, "activity", ActivityLink);
}

Error Importer::importTransition(const ExportTransition& t)
{
    // Follows the importListed steps, but the record is a link whose roles A and B are the from
    // and to activities.
    const std::string id = idOf(t.Id);
    auto own = ownContent(t, t.Content);
    if (own.err) return own.err;
    if (Error err = importLinks(t, id, t.Content, TransitionLink)) return err;
    auto rec = std::make_shared<TransitionRecord>();
    if (Error err = Reread(*own.value, rec->Content)) return err;
    rec->Persistence = ElementColumns<PersistenceLink>(t, m_tmpl, id, "transition", m_renew ? id : t.Mark);
    rec->Persistence.RoleaObjId = idOf(t.FromActivityId);
    rec->Persistence.RolebObjId = idOf(t.ToActivityId);
    m_links.push_back(std::move(rec));
    return {};
}

Error Importer::CheckRows()
{
    // Each record is turned into row JSON here only to find failures, such as text that is not
    // UTF-8, before Write deletes anything. The results are dropped.
    for (const auto& e : m_elements)
        if (RowJson json = WriteRowJson(*e); json.err) return Failed("Marshal error", json.err);
    for (const auto& l : m_links)
        if (RowJson json = WriteRowJson(*l); json.err) return Failed("Marshal error", json.err);
    return {};
}

Error Importer::Write()
{
    // Replacing first deletes every element and link row owned by the template, including stored
    // rows whose ids NeedsNewIds let the file reuse.
    if (m_replace) {
        if (Error err = m_persitence.DeleteElementAll(m_tmpl.Id)) return Failed("DeleteElementAll failed", err);
        if (Error err = m_persitence.DeleteLinkAll(m_tmpl.Id)) return Failed("DeleteLinkAll failed", err);
    }
    // Elements are stored before links. A failure leaves the earlier writes to the caller's
    // transaction.
    if (Error err = m_persitence.BatchStore(m_elements)) return Failed("BatchStore error", err);
    if (Error err = m_persitence.BatchStoreLinks(m_links)) return Failed("BatchStoreLinks failed", err);
    return {};
}

}  // namespace

Error ImportWfTemplate(rdb::Conner& conner, Persitencer& persitence, const ImportTemplate& tmpl)
{
    Importer im(conner, persitence, tmpl);
    // Must run first: it sets the replace flag that NeedsNewIds reads.
    if (Error err = im.ImportTemplateRow()) return Failed("importWFMeta error", err);
    auto renew = im.NeedsNewIds();
    if (renew.err) return renew.err;
    // Ids are renewed before any record is built, since idOf reads m_ids while records are made.
    if (renew.value) {
        if (Error err = im.RenewIds()) return err;
    }
    if (Error err = im.ImportElements()) return err;
    if (Error err = im.CheckRows()) return err;
    return im.Write();
}

Error ImportWfTemplateins(rdb::Conner& conner, Persitencer& persitence, const ImportTemplate& tmpl)
{
    Importer im(conner, persitence, tmpl);
    // Instances neither renew ids nor replace rows, so Write only stores.
    if (Error err = im.ImportInstanceRow()) return Failed("importWFTemplateinsMeta error", err);
    if (Error err = im.ImportElements()) return err;
    if (Error err = im.CheckRows()) return err;
    return im.Write();
}

}  // namespace wfmeta
