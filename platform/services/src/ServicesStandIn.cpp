/*
 * Runs a loopback HTTP server that answers platform service requests through the configuration,
 * vault, metadata, persistence and workflow-metadata services, and records every request. The
 * constructor builds the services, Start binds and runs the server loop on its own thread, and
 * Stop ends it. Each request goes Serve → Dispatch → the service chosen by the second path
 * segment, then Record. Record keeps the request in memory and may also append it to a file. The
 * recorded list and the record file are shared with callers' threads under recordMutex.
 */
#include "platformservices/ServicesStandIn.h"

#include "ConfigService.h"
#include "Exchange.h"
#include "MetaService.h"
#include "PersistenceService.h"
#include "VaultService.h"
#include "WorkflowMetaService.h"

#include "kel/exception.h"
#include "kel/http.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/string.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platformservices {
namespace {

// Every path, also one whose decoded form holds a line break.
const char* const kAnyPath = R"([\s\S]*)";
// Dispatch only tests that this header is present and non-empty; its value is not checked.
const char* const kAuthHeader = "X-VORN-ServerAuth";

// The raw path's segments, each percent-decoded; false for a broken escape.
bool Segments(const std::string& target, std::vector<std::string>& segments)
{
    const std::string path = target.substr(0, target.find('?'));
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    // The <= makes a trailing '/' give a last empty segment: "/api/config/" gives
    // {"api","config",""}, and "" or "/" gives {""}.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string decoded;
        // Splitting comes before decoding, so an encoded slash stays inside its segment: "A%2FB"
        // becomes the one segment "A/B".
        if (!CHttpRequest::DecodePathSegment(path.substr(start, end - start), decoded)) return false;
        segments.push_back(std::move(decoded));
        start = end + 1;
    }
    return true;
}

}  // namespace

struct ServicesStandIn::Impl {
    explicit Impl(Settings s) : settings(std::move(s)) {}

    Answer Dispatch(const httplib::Request& request);
    void Serve(const httplib::Request& request, httplib::Response& response);
    void Record(const httplib::Request& request, int status);

    Settings settings;
    std::unique_ptr<ConfigService> config;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<MetaService> meta;
    std::unique_ptr<PersistenceService> persistence;
    std::unique_ptr<WorkflowMetaService> workflowMeta;

    httplib::Server server;
    std::thread thread;
    // Set when the server loop returns, so Start stops waiting even when the loop ends without
    // ever running.
    std::atomic<bool> loopEnded{false};
    std::string host;
    int port = 0;

    // Guards requests and recordFile, which the server thread writes and callers read.
    mutable std::mutex recordMutex;
    std::vector<RecordedRequest> requests;
    std::string recordFile;
};

Answer ServicesStandIn::Impl::Dispatch(const httplib::Request& request)
{
    // Checked before the path, so a request without the header answers 401 whatever its path.
    if (request.get_header_value(kAuthHeader).empty()) return ErrorAnswer(401, "no server authorisation");
    Exchange exchange;
    exchange.method = request.method;
    exchange.body = request.body;
    if (!Segments(request.target, exchange.segments)) return ErrorAnswer(400, "a broken escape in the path");
    const std::vector<std::string>& s = exchange.segments;
    if (s.size() < 2 || s[0] != "api") return ErrorAnswer(404, "no such resource");
    try {
        if (s[1] == "config") return config->Handle(exchange);
        // A prefix match: "vault_main" goes to the vault service, which takes "main" as the
        // instance name.
        if (s[1].compare(0, 6, "vault_") == 0) return vault->Handle(exchange);
        if (s[1] == "meta") return meta->Handle(exchange);
        if (s[1] == "persistence") return persistence->Handle(exchange);
        if (s[1] == "workflow_meta") return workflowMeta->Handle(exchange);
    } catch (const std::exception& e) {
        // Database failures of the meta and persistence services.
        return ErrorAnswer(500, e.what());
    }
    return ErrorAnswer(404, "no such service");
}

void ServicesStandIn::Impl::Serve(const httplib::Request& request, httplib::Response& response)
{
    Answer answer = Dispatch(request);
    response.status = answer.status;
    if (answer.stream) {
        std::shared_ptr<std::istream> in = answer.stream;
        // The stream is sent in chunks. The lambda holds a shared_ptr, so the opened file lives as
        // long as the server still needs it.
        response.set_content_provider(static_cast<size_t>(answer.streamSize), answer.contentType,
                                      [in](size_t offset, size_t length, httplib::DataSink& sink) {
                                          char buffer[65536];
                                          // clear() resets the eof or fail state left by an
                                          // earlier chunk, which would otherwise make the seek
                                          // fail. Each chunk reads at most 64 KiB from the offset
                                          // the server asks for.
                                          in->clear();
                                          in->seekg(static_cast<std::streamoff>(offset));
                                          in->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof(buffer))));
                                          const std::streamsize got = in->gcount();
                                          // Returning false when nothing was read or the write
                                          // failed ends the response.
                                          return got > 0 && sink.write(buffer, static_cast<size_t>(got));
                                      });
    } else {
        response.set_content(answer.body, answer.contentType.c_str());
    }
    Record(request, answer.status);
}

void ServicesStandIn::Impl::Record(const httplib::Request& request, int status)
{
    RecordedRequest r;
    r.method = request.method;
    r.target = request.target;
    for (const auto& [name, value] : request.headers) r.headers.emplace_back(name, value);
    // Only the first kRecordedBodyBytes of the body are kept; bodyTruncated tells whether more was
    // sent.
    r.bodyTruncated = request.body.size() > kRecordedBodyBytes;
    r.body = request.body.substr(0, kRecordedBodyBytes);
    r.status = status;

    // One lock covers the file append and the list, so the lines in the file keep the order of the
    // list.
    std::lock_guard<std::mutex> lock(recordMutex);
    if (!recordFile.empty()) {
        nlohmann::ordered_json line = {{"method", r.method}, {"target", r.target}, {"status", r.status}};
        nlohmann::ordered_json headers = nlohmann::ordered_json::object();
        for (const auto& [name, value] : r.headers)
            headers[name] = CStringHelper::StringCompare(name, kAuthHeader, false) == 0 ? "***" : value;
        line["headers"] = headers;
        line["body"] = r.body;
        line["body_truncated"] = r.bodyTruncated;
        const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // The file is opened per request with O_APPEND, so each line goes to the end, and a new
        // file gets mode 0600. If the open fails, the file is skipped silently but the request is
        // still kept in memory.
        const int fd = ::open(recordFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            for (size_t done = 0; done < text.size();) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                // An interrupted write is retried; any other error, or a zero-byte write, abandons
                // the rest of the line.
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(fd);
        }
    }
    requests.push_back(std::move(r));
}

ServicesStandIn::ServicesStandIn(Settings settings) : m_impl(std::make_unique<Impl>(std::move(settings)))
{
    Impl& impl = *m_impl;
    const std::filesystem::path store = impl.settings.storeFolder;
    std::vector<std::string> instanceNames;
    for (const VaultInstance& i : impl.settings.vaultInstances) instanceNames.push_back(i.name);
    // The configuration service needs only the instance names; the vault service gets the full
    // instances with their disks.
    impl.config = std::make_unique<ConfigService>(store / "config", instanceNames);
    impl.vault = std::make_unique<VaultService>(store / "vault", impl.settings.vaultInstances);
    impl.meta = std::make_unique<MetaService>(impl.settings.configDatabase);
    auto dictionary = impl.settings.dictionary;
    // Without a given dictionary but with a configuration database, each call loads a fresh
    // CMetaDictionary from that database. With neither, persistence answers 503.
    if (!dictionary && impl.settings.configDatabase) {
        auto configDatabase = impl.settings.configDatabase;
        dictionary = [configDatabase]() {
            auto loaded = std::make_shared<CMetaDictionary>();
            loaded->Load(configDatabase());
            return loaded;
        };
    }
    impl.persistence = std::make_unique<PersistenceService>(impl.settings.businessDatabase, dictionary);
    impl.workflowMeta = std::make_unique<WorkflowMetaService>(store / "workflow_meta");

    // All routes share one handler; the real routing happens in Dispatch.
    auto serve = [&impl](const httplib::Request& request, httplib::Response& response) { impl.Serve(request, response); };
    impl.server.Get(kAnyPath, serve);
    impl.server.Put(kAnyPath, serve);
    impl.server.Post(kAnyPath, serve);
    impl.server.Delete(kAnyPath, serve);
    impl.server.Patch(kAnyPath, serve);
}

ServicesStandIn::~ServicesStandIn() { Stop(); }

void ServicesStandIn::Start(const std::string& host, int port)
{
    Impl& impl = *m_impl;
    if (impl.thread.joinable()) throw CKELException(KELCode::GeneralFailure, "the platform services already run");
    if (!IsLoopbackHost(host))
        throw CKELException(KELCode::GeneralFailure, "the platform services listen on a loopback address only, not " + host);
    std::error_code ec;
    std::filesystem::create_directories(impl.settings.storeFolder, ec);
    if (impl.settings.storeFolder.empty() || ec)
        throw CKELException(KELCode::FileError, "cannot make the platform services' store folder [" +
                                                    impl.settings.storeFolder + "]");
    // Port 0 lets the system choose a port, which bind_to_any_port returns. A failed bind gives a
    // non-positive value and throws.
    const int bound = port == 0 ? impl.server.bind_to_any_port(host) : (impl.server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        throw CKELException(KELCode::GeneralFailure,
                            "the platform services cannot listen on " + host + ":" + std::to_string(port));
    impl.host = host;
    impl.port = bound;
    // The socket listens from here on. The loop must be running before Start
    // returns: a stop that comes earlier would not reach it.
    impl.loopEnded = false;
    impl.thread = std::thread([&impl]() {
        impl.server.listen_after_bind();
        impl.loopEnded = true;
    });
    while (!impl.server.is_running() && !impl.loopEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CLog::Print(__FILE__, __LINE__, "ServicesStandIn::Start", "infomsg", KELLogLevel::Info,
                "platform services listening on " + BaseAddress() + " store=" + impl.settings.storeFolder);
}

void ServicesStandIn::Stop()
{
    Impl& impl = *m_impl;
    // Without a joinable thread this does nothing, so a second Stop, or the destructor after Stop,
    // has no effect.
    if (!impl.thread.joinable()) return;
    impl.server.stop();
    impl.thread.join();
}

int ServicesStandIn::Port() const { return m_impl->port; }

std::string ServicesStandIn::BaseAddress() const
{
    const std::string& host = m_impl->host;
    return "http://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
           std::to_string(m_impl->port);
}

std::vector<RecordedRequest> ServicesStandIn::Requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->recordMutex);
    // Returns a copy taken under the lock, so callers can read it while requests keep arriving.
    return m_impl->requests;
}

void ServicesStandIn::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_impl->recordMutex);
    // Only the in-memory list is cleared; lines already in the record file stay.
    m_impl->requests.clear();
}

void ServicesStandIn::SetRecordFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_impl->recordMutex);
    // An empty path turns file recording off; the change applies from the next recorded request.
    m_impl->recordFile = path;
}

}  // namespace platformservices
