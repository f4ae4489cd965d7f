/*
 * Tests CLzmaHelper::UnCompressFile on files packed by the xz program, which has to be runnable.
 * The first test restores the .lzma form, plain .xz, .xz with a SHA-256 check and two concatenated
 * .xz streams, and compares the bytes. The second test feeds broken sources, each in a fresh
 * folder. It checks that the call fails, leaves no target or temporary file, and logs the failure.
 * It then checks a target that was already there, a missing source, and a source named as its own
 * target.
 */
#include "densepack/LzmaHelper.h"

#include "testsupport/KelTest.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Bytes that compress: text with a repeating pattern and every byte value.
std::string SampleBytes()
{
    std::string bytes;
    // The repeating lines make the data compress; the 256 single bytes at the end check that every
    // byte value survives the round trip.
    for (int i = 0; i < 50000; ++i) bytes += "line " + std::to_string(i % 97) + " of a vault file\n";
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// Compresses `source` with the xz program into `source` + suffix.
std::string Compress(const std::filesystem::path& source, const std::vector<std::string>& options, const char* suffix)
{
    // --keep leaves the source for the next case, and --force overwrites a packed file left by an
    // earlier call.
    std::vector<std::string> argv = {"xz", "--keep", "--force"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(source.string());
    testsupport::RunResult r = testsupport::Run(argv);
    // EXPECT rather than ASSERT because gtest's ASSERT needs a void function; a failed run shows
    // up later as a failed restore or read.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return source.string() + suffix;
}

// Counts the entries directly in the folder, to spot a temporary file left behind.
size_t FileCount(const std::filesystem::path& folder)
{
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}

}  // namespace

TEST(LzmaHelper, RestoresLzmaAndXzFilesByteForByte)
{
    TempDir dir;
    const std::string bytes = SampleBytes();
    WriteFile(dir / "plain.dwg", bytes);
    struct Case {
        const char* label;
        std::vector<std::string> options;
        const char* suffix;
    };
    const std::vector<Case> cases = {
        {"the .lzma form", {"--format=lzma"}, ".lzma"},
        {"the .xz form", {}, ".xz"},
        {"xz with a SHA-256 check", {"--check=sha256"}, ".xz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string packed = Compress(dir / "plain.dwg", c.options, c.suffix);
        const std::string target = (dir / "restored.dwg").string();
        // Removes the previous case's result so that each case restores into a new target.
        std::filesystem::remove(target);
        ASSERT_TRUE(CLzmaHelper::UnCompressFile(packed, target));
        EXPECT_EQ(ReadFile(target), bytes);
    }

    // Two .xz streams one after the other restore as their concatenation.
    const std::string first = ReadFile(Compress(dir / "plain.dwg", {}, ".xz"));
    // Two whole .xz streams back to back exercise the concatenated decoding.
    WriteFile(dir / "twice.xz", first + first);
    ASSERT_TRUE(CLzmaHelper::UnCompressFile((dir / "twice.xz").string(), (dir / "twice.dwg").string()));
    EXPECT_EQ(ReadFile(dir / "twice.dwg"), bytes + bytes);
}

TEST(LzmaHelper, ABrokenSourceFailsAndLeavesNoTarget)
{
    TempDir dir;
    WriteFile(dir / "plain.dwg", SampleBytes());
    const std::string lzma = ReadFile(Compress(dir / "plain.dwg", {"--format=lzma"}, ".lzma"));
    const std::string xz = ReadFile(Compress(dir / "plain.dwg", {}, ".xz"));
    std::string corrupt = xz;
    // Flipping bits in the middle byte damages the compressed data while the header at the front
    // stays intact.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    struct Case {
        const char* label;
        std::string content;
    };
    // Each case hits a different failure: a .lzma file cut in half, an .xz file missing the last
    // ten bytes of its footer, a flipped byte, text with no header, an empty file, and a complete
    // .lzma stream followed by extra bytes.
    const std::vector<Case> cases = {
        {"a truncated .lzma file", lzma.substr(0, lzma.size() / 2)},
        {"a truncated .xz file", xz.substr(0, xz.size() - 10)},
        {"a corrupt .xz file", corrupt},
        {"not compressed at all", "plain text that is no stream"},
        {"an empty file", ""},
        {"data after the stream", lzma + "trailing bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder per case, so a count of one file proves that only the source is there.
        TempDir work;
        WriteFile(work / "source", c.content);
        // Captures the log so that the failure record can be checked.
        testsupport::LogCapture log;
        EXPECT_FALSE(CLzmaHelper::UnCompressFile((work / "source").string(), (work / "target").string()));
        EXPECT_FALSE(std::filesystem::exists(work / "target"));
        EXPECT_EQ(FileCount(work.Path()), 1u);  // no temporary file left beside it
        EXPECT_TRUE(log.HasPrefix("CLzmaHelper::UnCompressFile", "lzma restore failed. source:"));
    }

    // A target that was there stays as it was; a missing source or the source as
    // its own target fail without touching anything.
    WriteFile(dir / "kept", "earlier content");
    // A cut .lzma file whose restore fails while a target is already there.
    WriteFile(dir / "truncated.lzma", lzma.substr(0, 100));
    EXPECT_FALSE(CLzmaHelper::UnCompressFile((dir / "truncated.lzma").string(), (dir / "kept").string()));
    EXPECT_EQ(ReadFile(dir / "kept"), "earlier content");
    EXPECT_FALSE(CLzmaHelper::UnCompressFile((dir / "absent.lzma").string(), (dir / "new").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
    WriteFile(dir / "self.lzma", lzma);
    // Source and target are the same file, so the call must refuse before a restore could be
    // renamed over the source.
    EXPECT_FALSE(CLzmaHelper::UnCompressFile((dir / "self.lzma").string(), (dir / "self.lzma").string()));
    EXPECT_EQ(ReadFile(dir / "self.lzma"), lzma);
}
