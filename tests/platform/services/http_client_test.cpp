// The HTTP client against a server inside the test process on 127.0.0.1: statuses, the body cap,
// time-outs, refused and malformed answers, polled requests, the probe and the transfer rules.
#include "platform/services/http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/main_thread_queue.h"
#include "platform/services/services.h"
#include "support/harness.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "support/services_fixture.h"

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;

// Time-outs of the tests: short, so a client that waits for the server shows at once.
HttpSettings ShortTimeouts() {
    // The body cap here applies to polled requests, which take it from the settings; a blocking
    // Get is given its own cap as an argument.
    HttpSettings s;
    s.connectTimeoutMs = 300;
    s.totalTimeoutMs = 300;
    s.maxBodyBytes = 1000;
    return s;
}
// Well under what the silent server waits (5 s), well over the 300 ms time-out.
constexpr auto kFailBound = std::chrono::milliseconds(2000);

using test::ClosedPort;
using test::LocalServer;
using test::Pattern;
using test::RefusedUrl;

// The framework builds a new fixture for each test, so each one has its own server and hit
// counters that no earlier test has touched. The fatal check in SetUp keeps a test body from
// running against a server that did not start.
class ServicesHttp : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_TRUE(server.Ok());
    }

    // Frames until the request is done (the service pump advances it), at most ~3 s.
    static bool PumpUntilDone(test::World& world, const HttpRequest& r) {
        // The 3 s limit is longer than kFailBound, so a request that ends too late is still seen
        // to finish and is then caught by the caller's time check. The short sleep gives the
        // server's side time to answer between frames.
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (!r.IsDone() && Clock::now() < end) {
            world.RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return r.IsDone();
    }

    LocalServer server;
};

TEST_F(ServicesHttp, BlockingGetReportsTheStatusAndFollowsNoRedirect) {
    struct Case {
        const char* path;
        int status;
        bool succeeded;
        const char* body;
    };
    // The rows sit on both sides of the success range: 299 still succeeds and 300 does not. The
    // 301 and 302 rows must come back as themselves, with their own body, because the client hands
    // a redirect to the caller.
    const Case cases[] = {
        {"/status/200", 200, true, "status 200"},   {"/status/204", 204, true, ""},
        {"/status/299", 299, true, "status 299"},
        {"/status/300", 300, false, "status 300"},  {"/status/301", 301, false, "status 301"},
        {"/status/302", 302, false, "status 302"},  {"/status/404", 404, false, "status 404"},
        {"/status/500", 500, false, "status 500"},
    };
    CurlHttpClient client(ShortTimeouts());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResponse r = client.Get(server.Url(c.path), 1000);
        ASSERT_TRUE(r.status.has_value()) << r.error;
        EXPECT_EQ(*r.status, c.status);
        EXPECT_EQ(r.Succeeded(), c.succeeded);
        EXPECT_EQ(r.body, c.body);
    }
    // The statuses above show what the caller receives; this count also shows that the redirect's
    // target was not requested along the way.
    EXPECT_EQ(server.targetHits.load(), 0) << "a redirect was followed";
}

TEST_F(ServicesHttp, RefusedAndSilentServersFailWithinTheTimeOut) {
    CurlHttpClient client(ShortTimeouts());
    // Failing to connect and waiting for a server that does not finish must look the same to the
    // caller: no status, a filled error text, and a return within the bound. A missing status is
    // how a transport failure differs from an HTTP error such as 404.
    for (const std::string& url : {RefusedUrl(), server.Url("/silent"), server.Url("/stall-body")}) {
        SCOPED_TRACE(url);
        const auto start = Clock::now();
        HttpResponse r = client.Get(url, 1000);
        EXPECT_LT(Clock::now() - start, kFailBound);
        EXPECT_FALSE(r.status.has_value()) << "status " << r.status.value_or(0);
        EXPECT_FALSE(r.Succeeded());
        EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(ServicesHttp, MalformedAnswersAreErrorsNotCrashes) {
    // An answer has to be complete to count. The second one starts with a valid 200 line but
    // promises 100 bytes and delivers 11, and the expected result has no status at all, so a
    // caller cannot take the partial body for a success.
    const char* answers[] = {
        "this is not http\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part",  // cut short
        "HTTP/1.1 2x0 OK\r\n\r\n",
        "HTTP/1.1 199 Early\r\nContent-Length: 2\r\n\r\nhi",  // an interim status and nothing final
        "",
    };
    CurlHttpClient client(ShortTimeouts());
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        // The same server is used in each pass, so the raw answer must be replaced before the
        // request is sent.
        server.SetRaw(answer);
        HttpResponse r = client.Get(server.Url("/raw"), 1000);
        EXPECT_FALSE(r.Succeeded());
        EXPECT_FALSE(r.status.has_value());
    }
}

TEST_F(ServicesHttp, BodyIsCutAtTheCapAndA2xxStillSucceeds) {
    struct Case {
        size_t size;
        size_t cap;
    };
    // The sizes step across the cap: 79 and 80 bytes fit into 80, while 81 is one too many. A cap
    // of 0 with 10 bytes gives an empty body and still a success. The value 16384 is the default
    // maxBodyBytes checked in the settings test.
    const Case cases[] = {{0, 0}, {10, 0}, {79, 80}, {80, 80}, {81, 80}, {100000, 80}, {16384, 16384}, {16385, 16384}};
    CurlHttpClient client(ShortTimeouts());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, cap " + std::to_string(c.cap));
        HttpResponse r = client.Get(server.Url("/bytes/" + std::to_string(c.size)), c.cap);
        ASSERT_TRUE(r.Succeeded()) << r.error;
        // With 81 bytes and a cap of 80 the expected body is Pattern(80). The comparison relies on
        // a shorter pattern being the beginning of a longer one, so it also shows that the front
        // of the body is kept.
        EXPECT_EQ(r.body, Pattern(std::min(c.size, c.cap)));
    }
    // Over the cap without a 2xx there is no answer to keep.
    HttpResponse r = client.Get(server.Url("/bytes/5000/status/404"), 80);
    EXPECT_FALSE(r.status.has_value());
    EXPECT_FALSE(r.Succeeded());
    // Under the cap a 404 keeps its status and body.
    r = client.Get(server.Url("/bytes/50/status/404"), 80);
    // Comparing the optional directly with 404 also covers the missing case, since an empty
    // optional is not equal to any number.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, Pattern(50));
}

TEST_F(ServicesHttp, OnlyHttpAndHttpsUrlsAreFetched) {
    test::TempDir dir;
    // The file really exists, so a client that accepted the file scheme would return its text and
    // fail the empty body check below.
    dir.Write("secret.txt", "local file text");
    CurlHttpClient client(ShortTimeouts());
    // The division operator joins the folder and the file name first, then the scheme is put in
    // front. The other schemes point at the live server's port, so an attempt to use them would
    // show up in its connection count.
    const std::string urls[] = {
        "file://" + dir / "secret.txt",
        "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/",
        "gopher://127.0.0.1:" + std::to_string(server.Port()) + "/",
        "dict://127.0.0.1:" + std::to_string(server.Port()) + "/",
        "not a url at all",
        "",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        HttpResponse r = client.Get(url, 1000);
        EXPECT_FALSE(r.status.has_value());
        EXPECT_EQ(r.body, "");
    }
    // Refused before any connection: the server's port never heard from them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.connections.load(), 0);
}

TEST_F(ServicesHttp, LoopbackNeverGoesThroughAProxy) {
    // A proxy that refuses everything: a request that went through it would fail.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(ClosedPort());
    // The name http_proxy is in lower case because curl ignores the upper-case form for plain
    // http. Clearing both no_proxy spellings next means the loopback exemption has to come from
    // the client and not from the environment.
    const char* names[] = {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"};
    for (const char* n : names) setenv(n, proxy.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    CurlHttpClient client(ShortTimeouts());
    HttpResponse r = client.Get(server.Url("/status/200"), 100);
    // Environment variables belong to the whole process, so they are removed before the result is
    // checked and cannot redirect requests of later tests.
    for (const char* n : names) unsetenv(n);
    EXPECT_EQ(r.status, 200) << r.error;
}

// Start puts a request in flight and returns a handle; the transfer then moves only when a frame
// runs the service pump, which finds the client through InstallHttp. The five requests cover
// success, HTTP error, refusal, time-out and a cut body side by side.
TEST_F(ServicesHttp, PolledRequestAdvancesOnlyInTheServicePump) {
    test::World world;
    CurlHttpClient client(ShortTimeouts());
    Services::InstallHttp(&client);

    auto ok = client.Start(server.Url("/bytes/300"));
    auto notFound = client.Start(server.Url("/status/404"));
    auto refused = client.Start(RefusedUrl());
    auto silent = client.Start(server.Url("/silent"));
    auto big = client.Start(server.Url("/bytes/5000"));  // over the settings' cap of 1000
    // No frame, no progress: nothing runs the transfers behind the game's back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // While a request is in flight both error flags are false and the body is empty, so callers
    // must look at IsDone before they read anything into the other answers.
    for (const auto* r : {&ok, &notFound, &refused, &silent, &big}) {
        EXPECT_FALSE((*r)->IsDone());
        EXPECT_FALSE((*r)->IsNetworkError());
        EXPECT_FALSE((*r)->IsHttpError());
        EXPECT_EQ((*r)->BodyText(), "");
    }
    EXPECT_EQ(client.InFlight(), 5u);

    const auto start = Clock::now();
    // The waits come one after another, but the frames run for one request advance the others as
    // well. That is why a single bound, and not the sum of the time-outs, holds for the whole
    // group.
    for (const auto* r : {&ok, &notFound, &refused, &silent, &big}) ASSERT_TRUE(PumpUntilDone(world, **r)) << (*r)->Url();
    EXPECT_LT(Clock::now() - start, kFailBound);
    EXPECT_EQ(client.InFlight(), 0u);

    EXPECT_TRUE(ok->Succeeded());
    EXPECT_FALSE(ok->IsNetworkError());
    EXPECT_FALSE(ok->IsHttpError());
    EXPECT_EQ(ok->BodyText(), Pattern(300));

    EXPECT_TRUE(notFound->IsHttpError());
    EXPECT_FALSE(notFound->IsNetworkError());
    EXPECT_EQ(notFound->Status(), 404);

    // Network error and HTTP error exclude each other: without an answer there is no status,
    // whereas the 404 above has a status and is not a network error.
    for (const auto* r : {&refused, &silent}) {
        EXPECT_TRUE((*r)->IsNetworkError());
        EXPECT_FALSE((*r)->IsHttpError());
        EXPECT_FALSE((*r)->Status().has_value());
    }

    // The polled cap is the 1000 from ShortTimeouts: 5000 bytes were served, the first 1000 are
    // kept, and the request still counts as a success.
    EXPECT_TRUE(big->Succeeded());
    EXPECT_EQ(big->BodyText(), Pattern(1000));
}

TEST_F(ServicesHttp, DroppedRequestsAreAbandonedAndShutDownEndsTheRest) {
    test::World world;
    // Declared outside the block so that the handle outlives the client; the request made here is
    // a filler that Start's result replaces.
    auto kept = std::make_shared<HttpRequest>("");
    {
        CurlHttpClient client(ShortTimeouts());
        Services::InstallHttp(&client);
        // Nobody holds the returned handle, so after the two frames below only the kept request is
        // still counted as in flight.
        client.Start(server.Url("/silent"));  // dropped at once
        kept = client.Start(server.Url("/silent"));
        world.RunFrames(2);
        EXPECT_EQ(client.InFlight(), 1u);
        // Services is given the client by address, so it must let go before the client is
        // destroyed at the end of the block. The kept request is then expected to be finished as a
        // network error, so code polling it does not wait for ever.
        Services::InstallHttp(nullptr);
    }
    EXPECT_TRUE(kept->IsDone());
    EXPECT_TRUE(kept->IsNetworkError());
}

TEST_F(ServicesHttp, ProbeIsTrueOnlyFor2xx) {
    struct Case {
        std::string url;
        bool reachable;
    };
    const Case cases[] = {
        {server.Url("/status/200"), true},   {server.Url("/status/204"), true},  {server.Url("/status/299"), true},
        {server.Url("/bytes/100000"), true},  // stopped after 80 characters: still a 2xx
        {server.Url("/status/301"), false},  {server.Url("/status/404"), false}, {server.Url("/status/500"), false},
        {RefusedUrl(), false},                {server.Url("/silent"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The probe address is part of the settings handed to the constructor, so each case needs
        // a client of its own.
        HttpSettings s = ShortTimeouts();
        s.probeUrl = c.url;
        CurlHttpClient client(s);
        const auto start = Clock::now();
        EXPECT_EQ(client.Probe(), c.reachable);
        EXPECT_LT(Clock::now() - start, kFailBound);
    }
    EXPECT_EQ(server.targetHits.load(), 0);
}

TEST_F(ServicesHttp, EmptyProbeUrlAsksNothing) {
    test::World world;  // project without a probe URL
    CurlHttpClient client;
    EXPECT_EQ(client.Settings().probeUrl, "");
    EXPECT_FALSE(client.Probe());
    // Probe also returns false when a fetch fails; the transfer count is what shows that no
    // request was begun.
    EXPECT_EQ(client.TransfersBegun(), 0u);
}

TEST_F(ServicesHttp, SettingsComeFromTheProjectWithSafeFallbacks) {
    test::World world;
    // This is a reference into the live project, so the assignments below change what the next
    // FromProject call reads.
    nlohmann::json& settings = test::AssetsOf(world.engine).MutableProject().MutableSettings();
    HttpSettings defaults = HttpSettings::FromProject();
    EXPECT_EQ(defaults.connectTimeoutMs, 2000);
    EXPECT_EQ(defaults.totalTimeoutMs, 3000);
    EXPECT_EQ(defaults.maxBodyBytes, 16384u);
    EXPECT_EQ(defaults.probeUrl, "");

    settings["http"] = {{"connectTimeoutMs", 250}, {"totalTimeoutMs", 400}, {"maxBodyBytes", 64},
                        {"probeUrl", server.Url("/status/204")}};
    HttpSettings s = HttpSettings::FromProject();
    EXPECT_EQ(s.connectTimeoutMs, 250);
    EXPECT_EQ(s.totalTimeoutMs, 400);
    EXPECT_EQ(s.maxBodyBytes, 64u);
    // The test installs no client of its own, so Services supplies one, and it has to use the
    // probe address just written to the project.
    EXPECT_TRUE(Services::Http().Probe());

    // A zero time-out would mean "wait for ever" to curl: never taken.
    test::LogCapture log;
    // The assignment replaces the whole http object, including the probe address. The bad values
    // are a zero, a negative number and a wrong type, and each falls back to its own default
    // without affecting the others.
    settings["http"] = {{"connectTimeoutMs", 0}, {"totalTimeoutMs", -5}, {"maxBodyBytes", "big"}};
    s = HttpSettings::FromProject();
    EXPECT_EQ(s.connectTimeoutMs, 2000);
    EXPECT_EQ(s.totalTimeoutMs, 3000);
    EXPECT_EQ(s.maxBodyBytes, 16384u);
    EXPECT_GE(log.Count(LogLevel::Warning), 2);
}

}  // namespace
}  // namespace eng
