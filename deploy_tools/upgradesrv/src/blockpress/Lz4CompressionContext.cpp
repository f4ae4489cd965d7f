/*
 * Compresses a file into a single LZ4 frame by passing it in 16384-byte chunks through one liblz4
 * compression context. CompressFile opens the files through CLz4FileStreams and calls InitContext,
 * which creates the context and gives the output buffer size. It then calls Compress once per
 * chunk, with begin set only on the first call and end only on the last, and writes what each call
 * produced. The context pointer, the bound and the capacity are set by InitContext and read by
 * Compress, so InitContext must run before any Compress.
 */
#include "Lz4CompressionContext.h"

#include "Lz4FileStreams.h"

#include "Lz4Log.h"

#include <lz4frame.h>

#include <cstdint>
#include <memory>

namespace {

// The frame every compression writes: 256 KB linked blocks, no checksums, no
// content size, no dictionary, the library's default fast level.
LZ4F_preferences_t Preferences()
{
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.blockSizeID = LZ4F_max256KB;
    prefs.frameInfo.blockMode = LZ4F_blockLinked;
    prefs.frameInfo.contentChecksumFlag = LZ4F_noContentChecksum;
    prefs.frameInfo.frameType = LZ4F_frame;
    prefs.frameInfo.contentSize = 0;
    prefs.frameInfo.dictID = 0;
    prefs.frameInfo.blockChecksumFlag = LZ4F_noBlockChecksum;
    prefs.compressionLevel = 0;
    // With autoFlush off, liblz4 may keep input buffered in the context until a block fills or the
    // frame ends. A Compress call can therefore report written as 0, and those bytes come out at a
    // later call.
    prefs.autoFlush = 0;
    prefs.favorDecSpeed = 0;
    return prefs;
}

}  // namespace

CLz4CompressionContext::~CLz4CompressionContext()
{
    FreeContext();
}

bool CLz4CompressionContext::InitContext(size_t chunkSize, size_t& outputCapacity)
{
    constexpr const char* fn = "CLz4CompressionContext::InitContext";
    try {
        // Freeing first lets InitContext be called again on the same object without leaking the
        // earlier context.
        FreeContext();
        LZ4F_cctx* context = nullptr;
        const size_t rc = LZ4F_createCompressionContext(&context, LZ4F_VERSION);
        if (LZ4F_isError(rc)) {
            LZ4_LOG_ERROR(fn, "LZ4F_createCompressionContext failed.errorcode=" + Lz4Code(rc));
            return false;
        }
        m_context = context;
        const LZ4F_preferences_t prefs = Preferences();
        // compressBound covers the worst case of one update of chunkSize bytes plus the end of the
        // frame under these preferences, but not the header.
        m_bound = LZ4F_compressBound(chunkSize, &prefs);
        // With a bound of B, Compress gives begin and update B + 23 bytes of room, and compressEnd
        // gets whatever is left of 2B + 23.
        m_capacity = 2 * m_bound + 23;
        outputCapacity = m_capacity;
        return true;
    } catch (...) {
        LZ4_LOG_ERROR(fn, "Unknown exception.");
        return false;
    }
}

bool CLz4CompressionContext::Compress(const char* input, size_t count, char* output, size_t& written, bool begin,
                                      bool end)
{
    constexpr const char* fn = "CLz4CompressionContext::Compress";
    try {
        // An empty chunk returns before begin or end is acted on, so it writes no header and no
        // end mark. CompressFile never passes one, which is why an empty source gives an empty
        // destination.
        if (count == 0) {
            written = 0;
            return true;
        }
        const LZ4F_preferences_t prefs = Preferences();
        size_t pos = 0;
        if (begin) {
            const size_t rc = LZ4F_compressBegin(m_context, output, m_capacity - m_bound, &prefs);
            if (LZ4F_isError(rc)) {
                LZ4_LOG_ERROR(fn, "LZ4F_compressBegin failed.errorcode:" + Lz4Code(rc));
                return false;
            }
            // rc is the header length, and the chunk's data is placed right after it in the same
            // buffer.
            pos = rc;
        }
        size_t rc = LZ4F_compressUpdate(m_context, output + pos, m_capacity - m_bound - pos, input, count, nullptr);
        if (LZ4F_isError(rc)) {
            LZ4_LOG_ERROR(fn, "LZ4F_compressUpdate failed.errorcode:" + Lz4Code(rc));
            return false;
        }
        pos += rc;
        if (end) {
            rc = LZ4F_compressEnd(m_context, output + pos, m_capacity - pos, nullptr);
            if (LZ4F_isError(rc)) {
                LZ4_LOG_ERROR(fn, "LZ4F_compressEnd failed.errorcode:" + Lz4Code(rc));
                return false;
            }
            pos += rc;
        }
        written = pos;
        return true;
    } catch (...) {
        LZ4_LOG_ERROR(fn, "Unknown exception.");
        return false;
    }
}

bool CLz4CompressionContext::CompressFile(const std::string& sourceFile, const std::string& destFile)
{
    constexpr const char* fn = "CLz4CompressionContext::CompressFile";
    try {
        // files deletes the destination in its destructor unless Finish succeeded, so every early
        // return below leaves no partial file.
        CLz4FileStreams files;
        std::string error;
        if (!files.Open(sourceFile, destFile, error)) {
            LZ4_LOG_ERROR(fn, error);
            return false;
        }
        const uint64_t size = files.SourceSize();

        auto input = std::make_unique<char[]>(ChunkSize);
        size_t capacity = 0;
        if (!InitContext(ChunkSize, capacity)) {
            LZ4_LOG_ERROR(fn, "InitContext failed.");
            return false;
        }
        auto output = std::make_unique<char[]>(capacity);

        uint64_t read = 0;
        bool first = true;
        // Only the size measured at Open is read, so bytes appended to the source meanwhile are
        // not compressed. For a zero-length source the loop never runs, and Finish keeps an empty
        // file.
        while (read < size) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(size - read, ChunkSize));
            const size_t got = files.Read(input.get(), want);
            if (got == 0) {
                // The source ended before the size measured at the start.
                LZ4_LOG_ERROR(fn, "read file failed.file=" + sourceFile);
                return false;
            }
            read += got;
            // Example: 16385 bytes are read as 16384 and then 1. The first call has begin set and
            // end clear, the second begin clear and end set, so one frame spans both chunks.
            const bool last = (read == size);
            size_t written = 0;
            if (!Compress(input.get(), got, output.get(), written, first, last)) {
                LZ4_LOG_ERROR(fn, "Compress failed.");
                return false;
            }
            // written may be 0 while the library buffers, and Write accepts a zero count.
            if (!files.Write(output.get(), written)) {
                LZ4_LOG_ERROR(fn, "write file failed.file=" + destFile);
                return false;
            }
            first = false;
        }
        if (!files.Finish(error)) {
            LZ4_LOG_ERROR(fn, error);
            return false;
        }
        return true;
    } catch (...) {
        LZ4_LOG_ERROR(fn, "Unknown exception.");
        return false;
    }
}

bool CLz4CompressionContext::FreeContext()
{
    constexpr const char* fn = "CLz4CompressionContext::FreeContext";
    try {
        if (m_context == nullptr) return true;
        const size_t rc = LZ4F_freeCompressionContext(m_context);
        // The pointer is cleared before the result is checked. A second call, such as the
        // destructor's after an explicit free, then returns true without freeing again.
        m_context = nullptr;
        if (LZ4F_isError(rc)) {
            LZ4_LOG_ERROR(fn, "LZ4F_freeCompressionContext failed.errorcode:" + Lz4Code(rc));
            return false;
        }
        return true;
    } catch (...) {
        LZ4_LOG_ERROR(fn, "Unknown exception.");
        return false;
    }
}
