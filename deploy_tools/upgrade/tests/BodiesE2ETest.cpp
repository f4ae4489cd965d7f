// The built upgradepanel's handling of large request bodies: uploads streamed
// to disk with flat memory, cut uploads and refused archives that leave the
// previous one in place, and JSON bodies beyond the limit refused. Memory is the panel's peak resident
// size (VmHWM) as the kernel reports it.
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/upgrade/tests/PanelProcess.h"
#include "pkg/web/tests/FormPost.h"
#include "testsupport/EtcdServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <minizip/zip.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Incompressible bytes, the same for the same seed, made a mebibyte at a time.
class Noise {
public:
    explicit Noise(uint64_t seed) : m_state(seed | 1) {}
    void Next(std::string& block)
    {
        block.resize(kMiB);
        for (size_t i = 0; i < kMiB; i += 8) {
            m_state ^= m_state >> 12;
            m_state ^= m_state << 25;
            m_state ^= m_state >> 27;
            uint64_t v = m_state * 2685821657736338717ULL;
            std::memcpy(block.data() + i, &v, 8);
        }
    }

private:
    uint64_t m_state;
};

// A client configuration: a small language file and a stored (not compressed)
// file of noise of the given size in mebibytes.
void MakeArchive(const fs::path& zip, uint64_t noiseMiB, uint64_t seed, const std::string& lang)
{
    zipFile zf = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zf, "config/lang.json", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, lang.data(), static_cast<unsigned>(lang.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    ASSERT_EQ(zipOpenNewFileInZip64(zf, "data/noise.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1), ZIP_OK);
    Noise noise(seed);
    std::string block;
    for (uint64_t i = 0; i < noiseMiB; ++i) {
        noise.Next(block);
        ASSERT_EQ(zipWriteInFileInZip(zf, block.data(), static_cast<unsigned>(block.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// Whether the file holds exactly the noise of the seed.
bool HoldsNoise(const fs::path& file, uint64_t noiseMiB, uint64_t seed)
{
    if (!fs::exists(file) || fs::file_size(file) != noiseMiB * kMiB) return false;
    std::ifstream in(file, std::ios::binary);
    Noise noise(seed);
    std::string want, got(kMiB, '\0');
    for (uint64_t i = 0; i < noiseMiB; ++i) {
        noise.Next(want);
        if (!in.read(got.data(), static_cast<std::streamsize>(kMiB)) || got != want) return false;
    }
    return true;
}

webtest::FileUpload FromFile(const fs::path& zip, const std::string& name)
{
    auto in = std::make_shared<std::ifstream>(zip, std::ios::binary);
    return {"file_data", name, fs::file_size(zip), [in](uint64_t offset, char* out, size_t n) {
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(out, static_cast<std::streamsize>(n));
            }};
}

// The peak resident size of a process in KiB.
long PeakKiB(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

std::vector<std::string> TempFiles(const fs::path& folder)
{
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().rfind(".upload-", 0) == 0) names.push_back(e.path().filename().string());
    }
    return names;
}

struct Panel {
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    std::unique_ptr<paneltest::RunningPanel> panel;
    std::unique_ptr<httplib::Client> cli;
    int port = -1;

    Panel()
    {
        ws.UseEtcd(etcd);
        etcd.Put("/vorn/plm/upgrade/version", "V2.0");
        fs::create_directories(ws / "install/upgrade/upload_file");
        panel = std::make_unique<paneltest::RunningPanel>(paneltest::InstallProgram(ws.Root()), std::vector<std::string>{"-s"});
        port = panel->WaitServing();
        cli = std::make_unique<httplib::Client>("127.0.0.1", port);
        cli->set_read_timeout(300, 0);
    }
    int Pid() const { return panel->proc->Pid(); }
};

}  // namespace

TEST(PanelBodies, ALargeUploadStreamsWithFlatMemoryAndACutOneLeavesTheEarlierInPlace)
{
    Panel p;
    ASSERT_GT(p.port, 0) << p.panel->proc->Stdout() << p.panel->proc->Stderr();
    testsupport::TempDir made("bigzip");
    const fs::path big = made / "client.zip";
    MakeArchive(big, 300, 46, R"({"Lang": "zh-cn"})");
    ASSERT_GT(fs::file_size(big), 300 * kMiB);

    const fs::path saved = p.ws / "install/upgrade/upload_file/client.zip";
    const fs::path unpacked = p.ws / "install/upgrade/supported_version/V2.0/client/client_config";
    auto up = webtest::PostFile(*p.cli, "/api/upgrade/func/upload_client_config", FromFile(big, "client.zip"));
    ASSERT_TRUE(up) << httplib::to_string(up.error());
    EXPECT_EQ(up->status, 200) << up->body;
    EXPECT_LT(PeakKiB(p.Pid()), 100 * 1024);
    EXPECT_EQ(fs::file_size(saved), fs::file_size(big));
    EXPECT_EQ(testsupport::ReadFile(unpacked / "config/lang.json"), R"({"Lang": "zh-cn"})");
    EXPECT_TRUE(HoldsNoise(unpacked / "data/noise.bin", 300, 46));

    // A second archive under the same name, cut off midway, then one refused
    // for its name: the first upload stays as it was.
    const fs::path second = made / "second.zip";
    MakeArchive(second, 8, 7, R"({"Lang": "en-us"})");
    webtest::FileUpload cut = FromFile(second, "client.zip");
    cut.cutAt = 4 * kMiB;
    EXPECT_FALSE(webtest::PostFile(*p.cli, "/api/upgrade/func/upload_client_config", cut));
    auto refused = webtest::PostFile(*p.cli, "/api/upgrade/func/upload_client_config", FromFile(second, "dir/.."));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    // The panel notices the cut when it reads on; its temporary file then goes.
    for (int i = 0; i < 250 && !TempFiles(saved.parent_path()).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(TempFiles(saved.parent_path()), std::vector<std::string>{});
    EXPECT_EQ(fs::file_size(saved), fs::file_size(big));
    EXPECT_EQ(testsupport::ReadFile(unpacked / "config/lang.json"), R"({"Lang": "zh-cn"})");
    EXPECT_EQ(fs::file_size(unpacked / "data/noise.bin"), 300 * kMiB);

    // Received whole, the second archive replaces the first.
    auto whole = webtest::PostFile(*p.cli, "/api/upgrade/func/upload_client_config", FromFile(second, "client.zip"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200) << whole->body;
    EXPECT_EQ(fs::file_size(saved), fs::file_size(second));
    EXPECT_TRUE(HoldsNoise(unpacked / "data/noise.bin", 8, 7));
}

// Archives received whole but refused when unpacked (no zip, cut short, an
// entry outside its folder): the earlier upload's unpacked folder stays as it
// was, and no half-unpacked folder is left beside it.
TEST(PanelBodies, ARefusedArchiveLeavesTheEarlierUnpackedFolderAsItWas)
{
    Panel p;
    ASSERT_GT(p.port, 0) << p.panel->proc->Stdout() << p.panel->proc->Stderr();
    testsupport::TempDir made("zips");
    const fs::path good = made / "good.zip";
    MakeArchive(good, 1, 5, R"({"Lang": "zh-cn"})");
    const fs::path client = p.ws / "install/upgrade/supported_version/V2.0/client";
    auto up = webtest::PostFile(*p.cli, "/api/upgrade/func/upload_client_config", FromFile(good, "client.zip"));
    ASSERT_TRUE(up);
    ASSERT_EQ(up->status, 200) << up->body;

    const fs::path notZip = made / "not.zip";
    std::ofstream(notZip) << "not an archive";
    // A whole archive cut after its first entry: the second one cannot be read.
    const fs::path cut = made / "cut.zip";
    MakeArchive(cut, 2, 9, R"({"Lang": "en-us"})");
    fs::resize_file(cut, fs::file_size(cut) - kMiB);
    // A readable first entry, then one that would land outside the folder.
    const fs::path outside = made / "outside.zip";
    {
        zipFile zf = zipOpen64(outside.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zf, nullptr);
        zip_fileinfo info{};
        for (const char* name : {"config/lang.json", "../escaped.txt"}) {
            ASSERT_EQ(zipOpenNewFileInZip64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                            Z_DEFAULT_COMPRESSION, 0),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zf, "{}", 2), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
        }
        ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
    }
    for (const fs::path& archive : {notZip, cut, outside}) {
        SCOPED_TRACE(archive.filename().string());
        auto refused =
            webtest::PostFile(*p.cli, "/api/upgrade/func/upload_client_config", FromFile(archive, "client.zip"));
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->status, 200);
        EXPECT_EQ(testsupport::ReadFile(client / "client_config/config/lang.json"), R"({"Lang": "zh-cn"})");
        EXPECT_TRUE(HoldsNoise(client / "client_config/data/noise.bin", 1, 5));
        std::vector<std::string> entries;
        for (auto& e : fs::directory_iterator(client)) entries.push_back(e.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"client_config"});
        EXPECT_FALSE(fs::exists(client / "escaped.txt"));
    }
}

TEST(PanelBodies, AJsonBodyBeyondTheLimitIsRefusedAndServingGoesOn)
{
    Panel p;
    ASSERT_GT(p.port, 0) << p.panel->proc->Stdout() << p.panel->proc->Stderr();
    p.cli->set_keep_alive(true);
    long before = PeakKiB(p.Pid());

    std::string body = "{\"version\":\"" + std::string(17 * kMiB, 'v') + "\"}";
    auto r = p.cli->Put("/api/upgrade/version", body, "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 413);
    EXPECT_EQ(r->body, R"({"error":"http: request body too large"})");
    // The body was not kept on its way past.
    EXPECT_LT(PeakKiB(p.Pid()) - before, 8 * 1024);

    auto put = p.cli->Put("/api/upgrade/version", R"({"version":"V1.0"})", "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
    EXPECT_EQ(p.etcd.Get("/vorn/plm/upgrade/version"), "V1.0");
}
