// File compression into one LZ4 frame and its restore, on real files, checked
// against liblz4's own decoder and the lz4 command-line tool.
#include "Lz4Helper.h"

#include "testsupport/KelTest.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <lz4frame.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::LogCapture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Text-like data that compresses, with random stretches that do not.
std::string MakeData(size_t size, unsigned seed)
{
    // The output is the same for the same seed. About one step in eight appends up to 200 random
    // bytes; the others append one of eight short words. Both kinds of step stop exactly at size,
    // so the last word may be cut.
    std::mt19937 rng(seed);
    std::string out;
    out.reserve(size);
    static const char* words[] = {"part ", "drawing ", "vault ", "revision ", "BOM ", "0001 ", "\n", "\t"};
    while (out.size() < size) {
        if (rng() % 8 == 0) {
            for (int i = 0; i < 200 && out.size() < size; ++i) out.push_back(static_cast<char>(rng() & 0xFF));
        } else {
            const char* w = words[rng() % 8];
            for (const char* p = w; *p && out.size() < size; ++p) out.push_back(*p);
        }
    }
    return out;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    // Random bytes for a given seed. liblz4 can hardly shrink them, so their frames are about as
    // large as the input.
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(rng() & 0xFF);
    return out;
}

// Decodes with liblz4 directly and reports how many frames the file holds and
// whether the last one ends exactly at the file's end.
struct FrameScan {
    // frames counts the frames begun, and endsAtEnd records whether the last completed frame ended
    // at the last byte. content holds every decoded byte in order.
    int frames = 0;
    bool endsAtEnd = false;
    std::string content;
};

FrameScan ScanFrames(const std::string& data)
{
    FrameScan scan;
    LZ4F_dctx* dctx = nullptr;
    EXPECT_FALSE(LZ4F_isError(LZ4F_createDecompressionContext(&dctx, LZ4F_VERSION)));
    // 4 MB is the largest block size, so one call can always deliver a whole decoded block.
    std::vector<char> out(1 << 22);
    size_t pos = 0;
    bool inFrame = false;
    while (pos < data.size()) {
        // A new frame is counted whenever input is left after the previous end mark. Bytes
        // trailing a frame would therefore count as a second frame.
        if (!inFrame) {
            ++scan.frames;
            inFrame = true;
        }
        size_t dstSize = out.size();
        size_t srcSize = data.size() - pos;
        const size_t rc = LZ4F_decompress(dctx, out.data(), &dstSize, data.data() + pos, &srcSize, nullptr);
        if (LZ4F_isError(rc)) {
            ADD_FAILURE() << "liblz4 refused the frame: " << LZ4F_getErrorName(rc);
            break;
        }
        scan.content.append(out.data(), dstSize);
        pos += srcSize;
        // rc 0 marks the end of a frame, after which the context is ready for another frame.
        if (rc == 0) {
            inFrame = false;
            scan.endsAtEnd = (pos == data.size());
        }
    }
    LZ4F_freeDecompressionContext(dctx);
    return scan;
}

testsupport::RunResult Lz4Tool(std::vector<std::string> args)
{
    // The lz4 program name goes first, followed by the given arguments.
    args.insert(args.begin(), "lz4");
    return testsupport::Run(args);
}

}  // namespace

// Round trip of sizes around the 16384-byte chunk and a multi-megabyte file:
// the compressed file is exactly one frame with the fixed descriptor, liblz4 and
// the lz4 tool restore it, and our restore gives the bytes back.
TEST(Lz4Helper, RoundTripIsOneFrameAndRestoresByteForByte)
{
    // The sizes are one below the chunk size, at it and one above it, exactly two chunks, and a
    // file of many chunks that spans several 256 KB blocks. Each size also seeds its own data.
    const size_t sizes[] = {1, 100, 16383, 16384, 16385, 32768, 5 * 1024 * 1024 + 123};
    TempDir dir;
    for (size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::string data = MakeData(size, static_cast<unsigned>(size));
        // Each round reuses the same paths, so later rounds also compress and restore onto
        // existing files.
        const fs::path src = dir / "src.bin", packed = dir / "packed.lz4", restored = dir / "restored.bin";
        WriteFile(src, data);

        ASSERT_TRUE(CLz4Helper::CompressFile(src.string(), packed.string()));
        const std::string frame = ReadFile(packed);
        // 11 bytes is the smallest frame possible: 4 magic bytes, FLG, BD and the header checksum,
        // then the 4-byte end mark.
        ASSERT_GE(frame.size(), 11u);
        // Magic number, then FLG (version 01, linked blocks, no checksums, no
        // content size) and BD (block size id 5).
        EXPECT_EQ(frame.substr(0, 4), std::string("\x04\x22\x4D\x18", 4));
        EXPECT_EQ(static_cast<unsigned char>(frame[4]), 0x40);
        EXPECT_EQ(static_cast<unsigned char>(frame[5]), 0x50);
        // With no content checksum, the frame's last four bytes are its zero end mark.
        EXPECT_EQ(frame.substr(frame.size() - 4), std::string(4, '\0'));

        const FrameScan scan = ScanFrames(frame);
        EXPECT_EQ(scan.frames, 1);
        EXPECT_TRUE(scan.endsAtEnd);
        EXPECT_TRUE(scan.content == data);

        const fs::path byTool = dir / "bytool.bin";
        // -f lets the tool overwrite the output of earlier rounds. A nonzero exit fails the test
        // and prints the tool's error output.
        auto r = Lz4Tool({"-d", "-q", "-f", packed.string(), byTool.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(ReadFile(byTool) == data);

        ASSERT_TRUE(CLz4Helper::UnCompressFile(packed.string(), restored.string()));
        EXPECT_TRUE(ReadFile(restored) == data);
    }
}

TEST(Lz4Helper, EmptySourceGivesEmptyDestinationBothWays)
{
    TempDir dir;
    WriteFile(dir / "empty", "");
    // An empty source writes no frame at all, so the packed file is empty. Restoring that empty
    // file skips the end-mark check and gives an empty file back.
    ASSERT_TRUE(CLz4Helper::CompressFile((dir / "empty").string(), (dir / "packed").string()));
    EXPECT_TRUE(fs::exists(dir / "packed"));
    EXPECT_EQ(fs::file_size(dir / "packed"), 0u);
    ASSERT_TRUE(CLz4Helper::UnCompressFile((dir / "packed").string(), (dir / "restored").string()));
    EXPECT_TRUE(fs::exists(dir / "restored"));
    EXPECT_EQ(fs::file_size(dir / "restored"), 0u);
}

// Frames of another producer: other block sizes, independent blocks, block and
// content checksums, a recorded content size.
TEST(Lz4Helper, RestoresFramesWrittenByTheLz4Tool)
{
    // Block size ids 4 to 7, linked blocks (-BD), block checksums (-BX), a recorded content size,
    // level 9 and a frame without content checksum, tried alone or in a few mixes.
    const std::vector<std::vector<std::string>> options = {
        {"-B4"}, {"-B5", "-BD"}, {"-B6"}, {"-B7"}, {"-B4", "-BX"}, {"-B7", "-BD", "-BX"},
        {"--content-size"}, {"-9"}, {"--no-frame-crc"},
    };
    TempDir dir;
    // 3 MB + 7 bytes spans several blocks at ids 4 to 6 and fits in one block at id 7.
    const std::string data = MakeData(3 * 1024 * 1024 + 7, 42);
    WriteFile(dir / "src.bin", data);
    for (const auto& opts : options) {
        std::string name;
        for (const auto& o : opts) name += o + " ";
        SCOPED_TRACE("lz4 " + name);
        std::vector<std::string> args = {"-q", "-f"};
        args.insert(args.end(), opts.begin(), opts.end());
        args.push_back((dir / "src.bin").string());
        args.push_back((dir / "tool.lz4").string());
        auto r = Lz4Tool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(CLz4Helper::UnCompressFile((dir / "tool.lz4").string(), (dir / "out.bin").string()));
        EXPECT_TRUE(ReadFile(dir / "out.bin") == data);
    }
}

// A frame cut short anywhere, a checksum that does not match and a file that is
// no frame at all: the restore fails, logs why, and leaves no destination.
TEST(Lz4Helper, DamagedFramesFailAndLeaveNoDestination)
{
    TempDir dir;
    // With random data the frame is about as long as the source, so the cut positions below fall
    // inside block data.
    const std::string data = RandomBytes(300000, 7);
    WriteFile(dir / "src.bin", data);
    ASSERT_TRUE(CLz4Helper::CompressFile((dir / "src.bin").string(), (dir / "good.lz4").string()));
    const std::string good = ReadFile(dir / "good.lz4");

    auto r = Lz4Tool({"-q", "-f", "-BX", (dir / "src.bin").string(), (dir / "sum.lz4").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string badSum = ReadFile(dir / "sum.lz4");
    // The tool's frame carries block checksums, so one altered byte in its middle makes
    // LZ4F_decompress report an error, which is the record this case expects.
    badSum[badSum.size() / 2] = static_cast<char>(badSum[badSum.size() / 2] ^ 0x5A);

    struct Case {
        std::string name;
        std::string bytes;
        std::string expectedFunction;
        std::string expectedPrefix;
    };
    const std::string dec = "CLz4DecompressionContext::Decompress";
    const std::string file = "CLz4DecompressionContext::DecompressFile";
    // Cuts that keep at least the 7-byte header get past getFrameInfo and fail only after
    // draining, on the missing end mark. Five bytes are too few for a header, and plain text has
    // no magic number, so both fail in getFrameInfo.
    const std::vector<Case> cases = {
        {"without end mark", good.substr(0, good.size() - 4), file, "the frame ends before its end mark."},
        {"cut after one chunk", good.substr(0, 16384 + 10), file, "the frame ends before its end mark."},
        {"cut inside the first chunk", good.substr(0, 5000), file, "the frame ends before its end mark."},
        {"header only", good.substr(0, 7), file, "the frame ends before its end mark."},
        {"shorter than a header", good.substr(0, 5), dec, "LZ4F_getFrameInfo failed.errorcode:"},
        {"not a frame", std::string("plain text, not compressed at all"), dec, "LZ4F_getFrameInfo failed.errorcode:"},
        {"block checksum mismatch", badSum, dec, "LZ4F_decompress failed.errorcode:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "bad.lz4", c.bytes);
        // The destination exists beforehand, so the test also checks that a failed restore deletes
        // a file that was already there.
        WriteFile(dir / "out.bin", "old content");
        LogCapture log;
        EXPECT_FALSE(CLz4Helper::UnCompressFile((dir / "bad.lz4").string(), (dir / "out.bin").string()));
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
        EXPECT_TRUE(log.HasPrefix(c.expectedFunction, c.expectedPrefix));
        EXPECT_TRUE(log.Has("CLz4Helper::UnCompressFile", "decompressContext.DecompressFile failed. sourcefile=" +
                                                              (dir / "bad.lz4").string() +
                                                              " destfile=" + (dir / "out.bin").string()));
    }
}

TEST(Lz4Helper, MissingSourceFailsWithItsRecordsAndKeepsTheDestination)
{
    TempDir dir;
    const std::string src = (dir / "missing.bin").string(), dst = (dir / "dest.bin").string();
    WriteFile(dst, "keep me");
    {
        LogCapture log;
        // The source check comes before the destination is touched. The old content therefore
        // stays, and exactly two records are written: the context's and the helper's.
        EXPECT_FALSE(CLz4Helper::CompressFile(src, dst));
        EXPECT_TRUE(log.Has("CLz4CompressionContext::CompressFile", "source file not exist.file=" + src));
        EXPECT_TRUE(log.Has("CLz4Helper::CompressFile",
                            "compressContext.CompressFile failed. sourcefile=" + src + " destfile=" + dst));
        EXPECT_EQ(log.Records().size(), 2u);
    }
    {
        LogCapture log;
        EXPECT_FALSE(CLz4Helper::UnCompressFile(src, dst));
        EXPECT_TRUE(log.Has("CLz4DecompressionContext::DecompressFile", "source file not exist.file=" + src));
        EXPECT_TRUE(log.Has("CLz4Helper::UnCompressFile",
                            "decompressContext.DecompressFile failed. sourcefile=" + src + " destfile=" + dst));
        EXPECT_EQ(log.Records().size(), 2u);
    }
    EXPECT_EQ(ReadFile(dst), "keep me");
}

TEST(Lz4Helper, ExistingDestinationIsReplacedAndAnUnwritableOneFails)
{
    TempDir dir;
    const std::string data = MakeData(20000, 3);
    WriteFile(dir / "src.bin", data);
    // The old destination is larger than the result, so any of its bytes left at the end would
    // change the decoded content.
    WriteFile(dir / "packed.lz4", std::string(100000, 'x'));
    ASSERT_TRUE(CLz4Helper::CompressFile((dir / "src.bin").string(), (dir / "packed.lz4").string()));
    EXPECT_TRUE(ScanFrames(ReadFile(dir / "packed.lz4")).content == data);

    // A destination inside a folder that does not exist cannot be opened, and the record names it.
    const std::string dst = (dir / "no-such-folder" / "out.lz4").string();
    LogCapture log;
    EXPECT_FALSE(CLz4Helper::CompressFile((dir / "src.bin").string(), dst));
    EXPECT_TRUE(log.Has("CLz4CompressionContext::CompressFile", "open file failed.file=" + dst));
}

namespace {

// Caps the size of files this process may write, as a full disk would; writes
// beyond it fail instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The current limits are saved so the destructor can restore them, and only the soft limit
        // is lowered.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the handler is put back, and the files the test writes
        // afterwards are no longer capped.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

}  // namespace

// Failures that the plain steps would let pass as success, or that would lose
// the source: each call gives false with its record, the source stays as it
// was and no partial destination is left.
TEST(Lz4Helper, UnsoundDestinationsAndSourcesFailWithoutLosingData)
{
    TempDir dir;
    const std::string data = RandomBytes(300000, 11);
    WriteFile(dir / "src.bin", data);
    ASSERT_TRUE(CLz4Helper::CompressFile((dir / "src.bin").string(), (dir / "packed.lz4").string()));
    const std::string packed = ReadFile(dir / "packed.lz4");
    fs::create_directory(dir / "sub");
    // dir/same links to dir itself, so dir/same/src.bin names src.bin by another path.
    fs::create_directory_symlink(dir.Path(), dir / "same");

    const std::string compress = "CLz4CompressionContext::CompressFile";
    const std::string restore = "CLz4DecompressionContext::DecompressFile";
    struct Case {
        std::string name;
        bool compressing;
        std::string source;
        std::string dest;
        rlim_t sizeLimit;  // 0: none
        std::string record;
    };
    const std::string src = (dir / "src.bin").string(), lz = (dir / "packed.lz4").string();
    const std::string out = (dir / "out.bin").string();
    // 300000 random bytes compress or restore to about 300000 bytes, well past the 65536-byte cap.
    // The full-disk cases therefore fail while writing or at Finish.
    const std::vector<Case> cases = {
        {"compress into the source itself", true, src, src, 0, "source and destination are the same file.file=" + src},
        {"restore into the source itself", false, lz, lz, 0, "source and destination are the same file.file=" + lz},
        {"compress into the source through a linked folder", true, src, (dir / "same" / "src.bin").string(), 0,
         "source and destination are the same file.file=" + src},
        {"compress a folder", true, (dir / "sub").string(), out, 0,
         "get file size failed.file=" + (dir / "sub").string()},
        {"restore a folder", false, (dir / "sub").string(), out, 0,
         "get file size failed.file=" + (dir / "sub").string()},
        {"compress onto a full disk", true, src, out, 65536, "write file failed.file=" + out},
        {"restore onto a full disk", false, lz, out, 65536, "write file failed.file=" + out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        bool ok = true;
        {
            // The cap exists only for the call and is lifted before any check below runs.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit > 0) limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
            ok = c.compressing ? CLz4Helper::CompressFile(c.source, c.dest) : CLz4Helper::UnCompressFile(c.source, c.dest);
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(log.Has(c.compressing ? compress : restore, c.record));
        EXPECT_TRUE(log.HasPrefix(c.compressing ? "CLz4Helper::CompressFile" : "CLz4Helper::UnCompressFile",
                                  c.compressing ? "compressContext.CompressFile failed." :
                                                  "decompressContext.DecompressFile failed."));
        // The same-file cases must be stopped before Open deletes the destination, which here is
        // src.bin or packed.lz4 itself.
        EXPECT_TRUE(ReadFile(dir / "src.bin") == data);
        EXPECT_TRUE(ReadFile(dir / "packed.lz4") == packed);
        // out is never created in the same-file and folder cases, and in the full-disk cases it is
        // deleted again.
        EXPECT_FALSE(fs::exists(out));
    }
}
