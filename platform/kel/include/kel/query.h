#pragma once
// Queries of stored business objects through the new model's metadata
// dictionary (class -> table, property -> column), on the handler context's
// connection to the business database.
#include <string>

class CHandlerContext;
class CEntity;

class CSimpleQuery {
public:
    explicit CSimpleQuery(CHandlerContext& context);

    // Reads the stored object with the entity's identity (its class
    // "internal_name" and "object_id") into the entity: every property of the
    // class whose column holds a value is set under the property's name
    // (a NULL column leaves the member as it was). True when the object was
    // found, false when there is none. Throws when the handler context is not
    // initialised, the class is unknown to the dictionary or a table or column
    // name from the metadata is not a plain identifier.
    bool Restore(CEntity& entity);

private:
    CHandlerContext& m_context;
};
