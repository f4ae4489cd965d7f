#pragma once
// The REST API of the panel under "/api/upgrade".
#include <string>
#include <vector>

namespace web {
class Engine;
class Context;
}  // namespace web

namespace upgrade_api {

// Creates the group "/api/upgrade" and registers every route, in the table's order.
void SetServiceRouter(web::Engine& engine);

struct RouteEntry {
    const char* method;
    const char* relativePath;  // as registered
    void (*handler)(web::Context&);
    // Runs the strategy runner or (re)starts the server engine: such routes
    // run one at a time, process-wide; a start while one runs is refused with
    // 500 "action is in excution, please try it later" and changes nothing.
    bool exclusive = false;
};
// The route table.
const std::vector<RouteEntry>& RouteTable();

}  // namespace upgrade_api
