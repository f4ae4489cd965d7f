#pragma once
// The metadata service: the released property-set elements of the configuration
// database's "meta_element" table.
#include "Exchange.h"

#include <functional>
#include <memory>

class CDBConnection;

namespace platformservices {

class MetaService {
public:
    explicit MetaService(std::function<std::shared_ptr<CDBConnection>()> configDatabase);
    // segments[0..1] are "api", "meta".
    Answer Handle(const Exchange& exchange);

private:
    std::function<std::shared_ptr<CDBConnection>()> m_configDatabase;
};

}  // namespace platformservices
