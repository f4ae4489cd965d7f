/*
 * Restores an .xz or .lzma file by streaming it through liblzma's auto decoder in fixed chunks.
 * The output goes into a temporary file beside the target. That file is renamed over the target
 * only after the whole input decoded as complete streams with nothing after them. Every failure is
 * logged through Failed, with a reason taken from DecoderError or from the step that failed. It
 * also removes the temporary file through the discard lambda.
 */
#include "densepack/LzmaHelper.h"

#include "kel/exception.h"
#include "kel/log.h"
#include "kel/string.h"

#include <lzma.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A corrupt header must not make the decoder take all the memory there is.
constexpr uint64_t kMemoryLimit = uint64_t(1) << 30;
// Size of both the read and the write buffer (64 KiB).
constexpr size_t kChunk = 1 << 16;

bool Failed(const std::string& source, const std::string& reason)
{
    KEL_LOG_ERROR("CLzmaHelper::UnCompressFile", "lzma restore failed. source:" + source + " reason:" + reason,
                  KELCode::FileError);
    return false;
}

std::string DecoderError(lzma_ret ret)
{
    switch (ret) {
        case LZMA_FORMAT_ERROR: return "not an .xz or .lzma file";
        case LZMA_DATA_ERROR: return "the compressed data is corrupt";
        case LZMA_BUF_ERROR: return "the compressed data ends too early";
        case LZMA_MEM_ERROR: return "out of memory";
        case LZMA_MEMLIMIT_ERROR: return "the file asks for more memory than allowed";
        case LZMA_OPTIONS_ERROR: return "unsupported compression options";
        case LZMA_UNSUPPORTED_CHECK: return "unsupported integrity check";
        default: return "decoder error " + std::to_string(static_cast<int>(ret));
    }
}

// Owns the decoder state so lzma_end runs on every return path, the early discards included.
struct Stream {
    lzma_stream s = LZMA_STREAM_INIT;
    ~Stream() { lzma_end(&s); }
};

}  // namespace

bool CLzmaHelper::UnCompressFile(const std::string& source, const std::string& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // equivalent compares the files themselves, so another path to the same file is refused too;
    // the exists check skips it for a new target.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec))
        return Failed(source, "the target is the source itself");
    std::ifstream in(source, std::ios::binary);
    if (!in || !fs::is_regular_file(source, ec)) return Failed(source, "cannot open the source");

    fs::path temp = target;
    // An eight-character suffix from a fresh UUID string keeps separate restores into one target
    // apart.
    temp += ".part-" + CStringHelper::CreateUUIDString().substr(0, 8);
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return Failed(source, "cannot write beside the target " + target);
    auto discard = [&](const std::string& reason) {
        out.close();
        fs::remove(temp, ec);
        return Failed(source, reason);
    };

    Stream stream;
    // LZMA_CONCATENATED lets several .xz streams follow one another and makes the decoder report
    // LZMA_STREAM_END only after LZMA_FINISH with all input used.
    lzma_ret ret = lzma_auto_decoder(&stream.s, kMemoryLimit, LZMA_CONCATENATED);
    if (ret != LZMA_OK) return discard(DecoderError(ret));
    std::vector<uint8_t> input(kChunk), output(kChunk);
    lzma_action action = LZMA_RUN;
    stream.s.next_out = output.data();
    stream.s.avail_out = output.size();
    while (true) {
        // New input is read only when the previous chunk is used up; once end of file is seen, the
        // loop keeps calling with LZMA_FINISH to drain the decoder.
        if (stream.s.avail_in == 0 && action == LZMA_RUN) {
            in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
            if (in.bad()) return discard("cannot read the source");
            stream.s.next_in = input.data();
            stream.s.avail_in = static_cast<size_t>(in.gcount());
            // The bytes of a short final read are still handed over in this pass; an empty source
            // reaches LZMA_FINISH with no input and ends in a decoder error.
            if (in.eof()) action = LZMA_FINISH;
        }
        ret = lzma_code(&stream.s, action);
        // The buffer is written out when full or when the stream ends, so the last partial chunk
        // is kept.
        if (stream.s.avail_out == 0 || ret == LZMA_STREAM_END) {
            out.write(reinterpret_cast<const char*>(output.data()),
                      static_cast<std::streamsize>(output.size() - stream.s.avail_out));
            if (!out) return discard("cannot write the target " + target);
            stream.s.next_out = output.data();
            stream.s.avail_out = output.size();
        }
        if (ret == LZMA_STREAM_END) break;
        // LZMA_OK means keep going; any other code fails the restore.
        if (ret != LZMA_OK) return discard(DecoderError(ret));
    }
    // Bytes after the end of the stream: the file is not what it claims to be.
    if (stream.s.avail_in != 0 || in.peek() != std::char_traits<char>::eof())
        return discard("data after the end of the compressed stream");
    // Closing flushes the file; a failed flush is caught by the next check before the rename.
    out.close();
    if (!out) return discard("cannot write the target " + target);
    // The rename replaces a target that is already there; when it fails, discard removes the
    // temporary file and the old target stays.
    fs::rename(temp, target, ec);
    if (ec) return discard("cannot move the restored file to " + target + " (" + ec.message() + ")");
    return true;
}
