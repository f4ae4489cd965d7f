#pragma once
// Stream compression of one file into one LZ4 frame, chunk by chunk.
#include <cstddef>
#include <string>

struct LZ4F_cctx_s;

class CLz4CompressionContext {
public:
    static constexpr size_t ChunkSize = 16384;

    CLz4CompressionContext() = default;
    ~CLz4CompressionContext();
    CLz4CompressionContext(const CLz4CompressionContext&) = delete;
    CLz4CompressionContext& operator=(const CLz4CompressionContext&) = delete;

    // Creates the frame context for chunks of chunkSize bytes and gives the
    // capacity the output buffer of Compress must have.
    bool InitContext(size_t chunkSize, size_t& outputCapacity);
    // Compresses one chunk; begin writes the frame header first, end the end
    // mark after it. An empty chunk writes nothing.
    bool Compress(const char* input, size_t count, char* output, size_t& written, bool begin, bool end);
    bool CompressFile(const std::string& sourceFile, const std::string& destFile);
    bool FreeContext();

private:
    LZ4F_cctx_s* m_context = nullptr;
    size_t m_bound = 0;
    size_t m_capacity = 0;
};
