#pragma once
// Stream restore of one file that holds an LZ4 frame, chunk by chunk.
#include <cstddef>
#include <memory>
#include <string>

struct LZ4F_dctx_s;

class CLz4DecompressionContext {
public:
    static constexpr size_t ChunkSize = 16384;

    CLz4DecompressionContext() = default;
    ~CLz4DecompressionContext();
    CLz4DecompressionContext(const CLz4DecompressionContext&) = delete;
    CLz4DecompressionContext& operator=(const CLz4DecompressionContext&) = delete;

    bool InitContext();
    // Restores from count input bytes into the buffer held by holder (made on
    // the first call, sized by the frame's block size). produced gives the bytes
    // written into the buffer, consumed the input bytes used. With first set the
    // frame header is read from the input first.
    bool Decompress(const char* input, size_t count, std::unique_ptr<char[]>& holder, size_t& produced,
                    size_t& consumed, bool first);
    bool DecompressFile(const std::string& sourceFile, const std::string& destFile);
    bool FreeContext();

    // True once the frame's end mark has been decoded (and no further frame has
    // been started since).
    bool FrameComplete() const { return m_frameComplete; }

private:
    LZ4F_dctx_s* m_context = nullptr;
    size_t m_bufferSize = 0;
    bool m_frameComplete = false;
};
