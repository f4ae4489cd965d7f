#pragma once
// Serves a web engine on a free loopback port for the life of the object
// (the panel's tests that speak HTTP to it).
#include "pkg/web/Engine.h"
#include "testsupport/Process.h"

#include <thread>

namespace webtest {

struct Serving {
    explicit Serving(web::Engine& e) : engine(e), port(testsupport::FreePort())
    {
        thread = std::thread([this] { result = engine.Run(port); });
        ready = testsupport::WaitForPort(port, 10000);
    }
    ~Serving()
    {
        engine.Stop();
        thread.join();
    }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

    web::Engine& engine;
    int port;
    bool ready = false;
    errorhandler::Error result;  // what Run returned, once it has
    std::thread thread;
};

}  // namespace webtest
