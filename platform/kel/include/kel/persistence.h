#pragma once
// Writing business objects and links through the new model's metadata
// dictionary, on the handler context's connection inside its transaction (the
// writes of one call form one unit: nested in the caller's open transaction,
// or committed at its end when none is open). With a snapshot set on the
// context they write that snapshot's rows of the history tables.
//
// Typical use:
//   CTransaction tx(context.GetTransaction());
//   tx.BeginTrans();
//   CBatchPersistenceHelper batch(context);
//   batch.Init(true);
//   batch.AddObject(PERSIST_NEW_OBJECT, bom);       // object id drawn when it has none
//   batch.AddObject(PERSIST_UPDATE_OBJECT, part);   // writes the members the record holds
//   batch.AddObject(PERSIST_NEW_LINK, link);
//   batch.Execute();                                // multi-row statements, one unit
//   tx.CommitTrans();
//
// What is written: every member that is a property of the class, under the
// property's column, converted to its type (dates as "YYYY-MM-DD[ HH:MM:SS]"
// text or as date numbers, booleans as CDatabaseMgr::GetStoredBool gives);
// members that are not properties (the "__Persist__" marker among them) are not
// stored. A new object or link without "object_id" gets the next ids of its
// class's sequence "seq_id_" + class internal name, written back into the record.
// An update writes only the members the record holds, by its object id.
//
// Failures throw CKELException and leave nothing of the call written: an
// unknown class or link, an operation that does not fit the element (a new
// link of a class, ...), a value not of its property's type, a new link
// without its two ends, a refused statement.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CHandlerContext;
class CEntity;
class CLink;

// What AddObject does with an object.
enum PersistOperation : int32_t {
    PERSIST_NEW_OBJECT = 1,
    PERSIST_UPDATE_OBJECT = 4,
    PERSIST_NEW_LINK = 16,
    PERSIST_UPDATE_LINK = 64,
};

// The member in which callers keep an object's operation while they collect a
// batch; it is never stored.
inline constexpr const char* kPersistMarker = "__Persist__";

// A helper that works for a handler context.
class CSupportHandler {
public:
    explicit CSupportHandler(CHandlerContext& context);
    virtual ~CSupportHandler();
    CHandlerContext& GetHandlerContext() const { return m_context; }

private:
    CHandlerContext& m_context;
};

// Several writes in as few statements as the database takes: consecutive new
// objects (or links) of one class with the same members go into multi-row
// INSERTs; updates travel as batches of statements.
class CBatchPersistenceHelper {
public:
    explicit CBatchPersistenceHelper(CHandlerContext& context);
    ~CBatchPersistenceHelper();
    CBatchPersistenceHelper(const CBatchPersistenceHelper&) = delete;
    CBatchPersistenceHelper& operator=(const CBatchPersistenceHelper&) = delete;

    // Starts a new batch (what was added and not executed is dropped). The
    // flag is kept for callers that pass it; it changes nothing here.
    void Init(bool flag);
    // Queues a write (PersistOperation); an unknown operation or a null object throws.
    void AddObject(int32_t operation, const std::shared_ptr<CEntity>& object);
    // Writes everything queued, in order, and empties the queue. The same
    // record queued twice for an update is written once, as it is at Execute.
    void Execute();
    size_t GetCount() const { return m_entries.size(); }

private:
    struct Entry {
        int32_t operation;
        std::shared_ptr<CEntity> object;
    };
    CHandlerContext& m_context;
    std::vector<Entry> m_entries;
};

class CObjectPersistenceMgr : public CSupportHandler {
public:
    explicit CObjectPersistenceMgr(CHandlerContext& context);

    // Stores a new object, or a new link when its class is a link.
    void Store(CEntity& object);
    void Store(const std::shared_ptr<CEntity>& object);
    // Reads the stored object with the record's internal name and object id into
    // it (see CSimpleQuery::Restore); false when there is none.
    bool Restore(CEntity& object);
};

class CLinkFactory {
public:
    explicit CLinkFactory(CHandlerContext& context);

    // A new link of the class between the two objects (CLink::RawCreate); an end
    // object without an object id gets one of its class first, so the link can
    // name it before it is stored. False (and no link) when an end object is
    // missing; the flag is kept, it changes nothing here. Throws 0xA4C00051 for
    // a name that is no link.
    bool RawCreate(const std::string& linkName, const std::shared_ptr<CEntity>& roleA, const std::shared_ptr<CEntity>& roleB,
                   bool flag, std::shared_ptr<CLink>& link);

private:
    CHandlerContext& m_context;
};
