/*
 * Gives static entry points for compression and restore that never throw. Each call uses a fresh
 * context object and adds its own error record when the context reports failure.
 */
#include "Lz4Helper.h"

#include "Lz4CompressionContext.h"
#include "Lz4DecompressionContext.h"

#include "Lz4Log.h"

bool CLz4Helper::CompressFile(const std::string& sourceFile, const std::string& destFile)
{
    try {
        CLz4CompressionContext context;
        // The context's destructor frees the liblz4 context on every path out of this block.
        if (context.CompressFile(sourceFile, destFile)) return true;
        LZ4_LOG_ERROR("CLz4Helper::CompressFile",
              "compressContext.CompressFile failed. sourcefile=" + sourceFile + " destfile=" + destFile);
        return false;
    } catch (...) {
        // Building and logging the record can itself throw. The inner catch keeps that from
        // escaping, so the call still returns false.
        try {
            LZ4_LOG_ERROR("CLz4Helper::CompressFile",
                  "CompressFile failed(catch error). sourcefile=" + sourceFile + " destfile=" + destFile);
        } catch (...) {
        }
        return false;
    }
}

bool CLz4Helper::UnCompressFile(const std::string& sourceFile, const std::string& destFile)
{
    try {
        CLz4DecompressionContext context;
        if (context.DecompressFile(sourceFile, destFile)) return true;
        LZ4_LOG_ERROR("CLz4Helper::UnCompressFile",
              "decompressContext.DecompressFile failed. sourcefile=" + sourceFile + " destfile=" + destFile);
        return false;
    } catch (...) {
        try {
            LZ4_LOG_ERROR("CLz4Helper::UnCompressFile",
                  "UnCompressFile failed(catch error). sourcefile=" + sourceFile + " destfile=" + destFile);
        } catch (...) {
        }
        return false;
    }
}
