/*
 * Restores a file that holds an LZ4 frame by reading it in 16384-byte chunks and passing each
 * chunk through one liblz4 decompression context. DecompressFile opens the files through
 * CLz4FileStreams and calls InitContext. It then feeds each chunk to Decompress until the chunk is
 * used up, writing the decoded bytes from a buffer that Decompress sizes from the frame's block
 * size on the first call. After the last input byte it drains output the library still holds, and
 * it fails unless the end mark was decoded. m_context, m_bufferSize and m_frameComplete carry
 * state between these steps, and InitContext must come before Decompress.
 */
#include "Lz4DecompressionContext.h"

#include "Lz4FileStreams.h"

#include "Lz4Log.h"

#include <lz4frame.h>

#include <cstdint>
#include <new>

namespace {

// Output buffer size by the block size id of the frame descriptor; 0 for an id
// that no frame may carry.
size_t BufferSizeOf(int blockSizeId)
{
    // Ids 4 to 7 are the frame format's maximum block sizes, 64 KB to 4 MB, and 0 is the library's
    // default, which is 64 KB. A buffer of that size holds one whole decoded block.
    switch (blockSizeId) {
    case 0:
    case 4: return 65536;
    case 5: return 262144;
    case 6: return 1048576;
    case 7: return 4194304;
    default: return 0;
    }
}

}  // namespace

CLz4DecompressionContext::~CLz4DecompressionContext()
{
    FreeContext();
}

bool CLz4DecompressionContext::InitContext()
{
    constexpr const char* fn = "CLz4DecompressionContext::InitContext";
    try {
        // Freeing first lets the same object be initialised again for another file.
        FreeContext();
        LZ4F_dctx* context = nullptr;
        const size_t rc = LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
        if (LZ4F_isError(rc)) {
            LZ4_LOG_ERROR(fn, "LZ4F_createDecompressionContext failed.errorcode:" + Lz4Code(rc));
            return false;
        }
        m_context = context;
        m_frameComplete = false;
        return true;
    } catch (...) {
        LZ4_LOG_ERROR(fn, "Unknown exception.");
        return false;
    }
}

bool CLz4DecompressionContext::Decompress(const char* input, size_t count, std::unique_ptr<char[]>& holder,
                                          size_t& produced, size_t& consumed, bool first)
{
    constexpr const char* fn = "CLz4DecompressionContext::Decompress";
    try {
        // Without input nothing is read: the header is not parsed and no buffer is made.
        if (count == 0) {
            produced = 0;
            consumed = 0;
            return true;
        }
        size_t header = 0;
        if (first) {
            // header goes in as the number of available bytes and comes back as the number of
            // header bytes getFrameInfo used. The context then expects the block data that
            // follows, so decoding starts at input + header.
            header = count;
            LZ4F_frameInfo_t info{};
            const size_t rc = LZ4F_getFrameInfo(m_context, &info, input, &header);
            if (LZ4F_isError(rc)) {
                LZ4_LOG_ERROR(fn, "LZ4F_getFrameInfo failed.errorcode:" + Lz4Code(rc));
                return false;
            }
            const int blockSizeId = static_cast<int>(info.blockSizeID);
            const size_t size = BufferSizeOf(blockSizeId);
            if (size == 0) {
                LZ4_LOG_ERROR(fn, "Unknown blockSizeID. blockSizeID:" + std::to_string(blockSizeId));
                return false;
            }
            m_bufferSize = size;
            // A buffer from an earlier call is kept as it is, and only a missing one is allocated.
            // The allocation uses nothrow, so a failure becomes a logged false rather than an
            // exception.
            if (!holder) {
                holder.reset(new (std::nothrow) char[m_bufferSize]);
                if (!holder) {
                    LZ4_LOG_ERROR(fn, "Memory allocation failed.buffersize:" + std::to_string(m_bufferSize));
                    return false;
                }
            }
            m_frameComplete = false;
        }
        // produced and consumed go in as the buffer capacity and the input left after the header,
        // and come back as the bytes written and read. The output buffer may fill first, so
        // consumed can be less than count - header.
        produced = m_bufferSize;
        consumed = count - header;
        const size_t rc = LZ4F_decompress(m_context, holder.get(), &produced, input + header, &consumed, nullptr);
        if (LZ4F_isError(rc)) {
            LZ4_LOG_ERROR(fn, "LZ4F_decompress failed.errorcode:" + Lz4Code(rc));
            return false;
        }
        // A hint of 0 means the end mark of the frame was decoded; any further
        // input would start another frame.
        m_frameComplete = (rc == 0);
        // Adding the header back makes consumed count from input, so the caller advances past
        // both. Example: a 16384-byte first chunk with a 7-byte header, of which the library reads
        // 16000 data bytes, gives consumed 16007.
        consumed += header;
        return true;
    } catch (...) {
        LZ4_LOG_ERROR(fn, "Unknown exception.");
        return false;
    }
}

bool CLz4DecompressionContext::DecompressFile(const std::string& sourceFile, const std::string& destFile)
{
    constexpr const char* fn = "CLz4DecompressionContext::DecompressFile";
    try {
        CLz4FileStreams files;
        std::string error;
        if (!files.Open(sourceFile, destFile, error)) {
            LZ4_LOG_ERROR(fn, error);
            return false;
        }
        const uint64_t size = files.SourceSize();

        auto input = std::make_unique<char[]>(ChunkSize);
        if (!InitContext()) {
            LZ4_LOG_ERROR(fn, "InitContext failed.");
            return false;
        }
        // holder stays empty until the first Decompress call sizes it from the frame header.
        std::unique_ptr<char[]> holder;
        bool first = true;
        uint64_t read = 0;
        while (read < size) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(size - read, ChunkSize));
            const size_t got = files.Read(input.get(), want);
            if (got == 0) {
                LZ4_LOG_ERROR(fn, "read file failed.file=" + sourceFile);
                return false;
            }
            read += got;
            size_t used = 0;
            // One chunk can take several calls, because each call stops when the output buffer is
            // full. The inner loop repeats on the unused rest.
            while (used < got) {
                size_t produced = 0;
                size_t consumed = 0;
                if (!Decompress(input.get() + used, got - used, holder, produced, consumed, first)) return false;
                // Only the first call for the file parses the header; any later frame in the same
                // input is left to LZ4F_decompress itself.
                first = false;
                // A call that neither reads nor writes would repeat forever on the same bytes, so
                // it is treated as an error.
                if (consumed == 0 && produced == 0) {
                    LZ4_LOG_ERROR(fn, "LZ4F_decompress made no progress.file=" + sourceFile);
                    return false;
                }
                used += consumed;
                if (produced > 0 && !files.Write(holder.get(), produced)) {
                    LZ4_LOG_ERROR(fn, "write file failed.file=" + destFile);
                    return false;
                }
            }
        }
        // An empty source skips the end-mark check and restores to an empty file, matching what
        // CompressFile makes of an empty source.
        if (size > 0) {
            // Output the library still holds after the last input byte.
            while (!m_frameComplete) {
                // consumed is 0, so no input byte is read; the call only hands out decoded bytes
                // the context still holds.
                size_t produced = m_bufferSize;
                size_t consumed = 0;
                const size_t rc = LZ4F_decompress(m_context, holder.get(), &produced, input.get(), &consumed, nullptr);
                if (LZ4F_isError(rc)) {
                    LZ4_LOG_ERROR(fn, "LZ4F_decompress failed.errorcode:" + Lz4Code(rc));
                    return false;
                }
                m_frameComplete = (rc == 0);
                // Nothing produced means nothing more can come without input. The loop stops here,
                // and the check below decides whether the frame was whole.
                if (produced == 0) break;
                if (!files.Write(holder.get(), produced)) {
                    LZ4_LOG_ERROR(fn, "write file failed.file=" + destFile);
                    return false;
                }
            }
            if (!m_frameComplete) {
                LZ4_LOG_ERROR(fn, "the frame ends before its end mark.file=" + sourceFile);
                return false;
            }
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

bool CLz4DecompressionContext::FreeContext()
{
    constexpr const char* fn = "CLz4DecompressionContext::FreeContext";
    try {
        if (m_context == nullptr) return true;
        const size_t rc = LZ4F_freeDecompressionContext(m_context);
        // Clearing the pointer before the check makes repeated calls, including the destructor's,
        // return true without freeing twice.
        m_context = nullptr;
        if (LZ4F_isError(rc)) {
            LZ4_LOG_ERROR(fn, "LZ4F_freeDecompressionContext failed.errorcode:" + Lz4Code(rc));
            return false;
        }
        return true;
    } catch (...) {
        LZ4_LOG_ERROR(fn, "Unknown exception.");
        return false;
    }
}
