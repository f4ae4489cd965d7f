#pragma once
// The persistence service: stores a new object, and links whose role B it is,
// in the business database (tables and columns from the metadata dictionary,
// object ids from the sequences "seq_id_<class>"), in one transaction.
#include "Exchange.h"

#include <functional>
#include <memory>

class CDBConnection;
class CMetaDictionary;

namespace platformservices {

class PersistenceService {
public:
    PersistenceService(std::function<std::shared_ptr<CDBConnection>()> businessDatabase,
                       std::function<std::shared_ptr<CMetaDictionary>()> dictionary);
    // segments[0..1] are "api", "persistence".
    Answer Handle(const Exchange& exchange);

private:
    std::function<std::shared_ptr<CDBConnection>()> m_businessDatabase;
    std::function<std::shared_ptr<CMetaDictionary>()> m_dictionary;
};

}  // namespace platformservices
