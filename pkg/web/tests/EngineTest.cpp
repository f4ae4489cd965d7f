#include "pkg/web/Context.h"
#include "pkg/web/Engine.h"
#include "pkg/web/tests/Serving.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <stdexcept>
#include <thread>

using webtest::Serving;

TEST(WebEngine, RoutesGroupsMiddlewaresAndRecovery)
{
    web::SetMode(web::Mode::Release);
    web::Engine engine;
    web::RouteGroup api = engine.Group("/api/upgrade");
    EXPECT_EQ(api.FullPath("version"), "/api/upgrade/version");
    EXPECT_EQ(api.FullPath("/func/check_rt"), "/api/upgrade/func/check_rt");
    api.GET("version", [](web::Context& c) { c.JSONText(200, "{\"v\":1}"); });
    api.POST("func/fail", [](web::Context&) { throw std::runtime_error("handler fault"); });
    engine.Use([](web::Context& c) {
        if (c.Path() != "/mw") return false;
        c.Data(200, "text/plain", "middleware");
        return true;
    });
    engine.NoRoute([](web::Context& c) { c.Data(200, "text/plain; charset=utf-8", "no route " + c.Method()); });

    Serving s(engine);
    ASSERT_TRUE(s.ready);
    httplib::Client cli("127.0.0.1", s.port);
    EXPECT_EQ(cli.Get("/api/upgrade/version")->body, "{\"v\":1}");
    auto head = cli.Head("/api/upgrade/version");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    EXPECT_EQ(cli.Get("/mw")->body, "middleware");
    // A wrong method or a near path is no route.
    EXPECT_EQ(cli.Post("/api/upgrade/version", "", "application/json")->body, "no route POST");
    EXPECT_EQ(cli.Get("/api/upgrade/version/")->body, "no route GET");
    EXPECT_EQ(cli.Delete("/x")->body, "no route DELETE");
    // A handler that fails answers 500 without a body; serving goes on.
    auto fault = cli.Post("/api/upgrade/func/fail", "", "application/json");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->status, 500);
    EXPECT_EQ(fault->body, "");
    EXPECT_EQ(cli.Get("/api/upgrade/version")->status, 200);
}

TEST(WebEngine, APortInUseMakesServingFail)
{
    web::Engine first;
    Serving s(first);
    ASSERT_TRUE(s.ready);
    web::Engine second;
    std::promise<errorhandler::Error> done;
    auto ended = done.get_future();
    std::thread t([&] { done.set_value(second.Run(s.port)); });
    bool failed = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!failed) second.Stop();  // it served on a taken port
    t.join();
    EXPECT_TRUE(failed);
    EXPECT_TRUE(ended.get());
}
