/*
 * Turns records into the values that the element and link statements bind. WriteRowJson marshals
 * content and UI information once, so one RowJson can feed an insert or an update. Each
 * InsertValues or UpdateValues overload lists its values in the exact column order of its
 * statement, so changing either side alone misbinds columns.
 */
#include "pkg/wfmeta/RowValues.h"

namespace wfmeta {

namespace {

// Every row of this package is stored with owner type 1.
constexpr int64_t kStoredOwnerType = 1;

template <class Recorder>
RowJson Write(const Recorder& record, const AnyMap& uiInfo)
{
    RowJson out;
    Encoded content = record.MarshalContent();
    // Content is tried first. If it fails, the function returns at once with contentFailed set; a
    // UI failure leaves contentFailed false.
    if (content.err) {
        out.err = errorhandler::Error::New(content.err.Text());
        out.contentFailed = true;
        return out;
    }
    Encoded ui = MarshalAnyMap(uiInfo);
    if (ui.err) {
        out.err = errorhandler::Error::New(ui.err.Text());
        return out;
    }
    out.content = std::move(content.data);
    out.uiInfo = std::move(ui.data);
    return out;
}

}  // namespace

RowJson WriteRowJson(const ElementRecorder& record) { return Write(record, record.PersistenceColumns().UIInfo); }

RowJson WriteRowJson(const LinkRecorder& record) { return Write(record, record.PersistenceLinks().UIInfo); }

rdb::Args InsertValues(const PersistenceBase& p, const RowJson& json)
{
    // Dates bind as Text(), without their offset, and the owner type binds as 1 whatever the
    // record holds.
    return {p.Objid,       p.OwnerObjid,       kStoredOwnerType, p.ElementType,         p.SourceTemplate,
            p.Name,        p.Description,      p.Creator,        p.CreationDate.Text(), p.Lastmodifier,
            p.LastmodifyDate.Text(), json.content, json.uiInfo,  p.DefaultInstance,     p.ID};
}

rdb::Args InsertValues(const PersistenceLink& p, const RowJson& json)
{
    return {p.Objid,       p.OwnerObjid,  kStoredOwnerType,     p.ElementType,  p.RoleaObjId,
            p.RolebObjId,  p.Name,        p.Description,        p.Creator,      p.CreationDate.Text(),
            p.Lastmodifier, p.LastmodifyDate.Text(), json.content, json.uiInfo, p.ID};
}

rdb::Args UpdateValues(const PersistenceBase& p, const RowJson& json)
{
    return {p.Name, p.Description, p.Lastmodifier, p.LastmodifyDate.Text(), json.content, json.uiInfo, p.Objid};
}

rdb::Args UpdateValues(const PersistenceLink& p, const RowJson& json, bool withRoleB)
{
    // With withRoleB, the first value is roleb_object_id, matching kLinkUpdate; without it, the
    // list matches kLinkUpdateWithoutRoleB.
    rdb::Args args;
    if (withRoleB) args.emplace_back(p.RolebObjId);
    for (auto v : {p.Name, p.Description, p.Lastmodifier, p.LastmodifyDate.Text(), json.content, json.uiInfo, p.Objid})
        args.emplace_back(std::move(v));
    return args;
}

}  // namespace wfmeta
