/*
 * Loads AES key/IV pairs from environment variables or the workspace's keys.json, and uses them to
 * turn passwords into base64 ciphertext and back. LoadPair reads the file only when one of its two
 * variables is unset or empty, then resolves the key and the IV through Setting, where each
 * variable wins over the file. EncryptWith and DecryptWith stream through the crypto writer and
 * reader. Encrypt and Decrypt first fetch the password pair and log a failure to get it, so an
 * error reaches both the log and the returned Result.
 */
#include "pkg/secrets/StoredPassword.h"

#include "pkg/crypto/Aes.h"
#include "pkg/crypto/Base64.h"
#include "pkg/log/Logger.h"
#include "pkg/workspace/Workspace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

namespace secrets {

using errorhandler::Error;
using errorhandler::Result;

namespace {

Result<std::string> ReadKeysFile()
{
    auto root = workspace::Root();
    if (!root.Ok()) return root.err;
    std::string path = root.value + "/install/setup_info/keys.json";
    // The deleter closes the file on every return path; a failed fopen leaves the pointer empty,
    // which the next line tests.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return errorhandler::SysError("open", path, errno);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f.get())) > 0) out.append(buf, n);
    // The loop also stops on a read error, so ferror tells a failed read from the end of the file.
    if (std::ferror(f.get())) return errorhandler::SysError("read", path, errno);
    return out;
}

// One hex setting: the environment variable, else the member of keys.json.
Result<std::string> Setting(const char* envName, const char* member, const nlohmann::json* file, const Error& fileErr)
{
    std::string hex;
    // An empty variable counts as unset and falls through to keys.json.
    if (const char* v = std::getenv(envName); v && *v) {
        hex = v;
    } else {
        // file is null when keys.json could not be read or held no JSON object; the reason becomes
        // the cause of this error.
        if (!file) {
            return Error::WithCause(std::string("encryption key setting \"") + member +
                                        "\" not found: install/setup_info/keys.json cannot be read and " + envName +
                                        " is not set",
                                    fileErr);
        }
        auto it = file->find(member);
        // An absent member, a non-string one and an empty string all give the same "missing"
        // error.
        if (it == file->end() || !it->is_string() || it->get<std::string>().empty()) {
            return Error::New(std::string("encryption key setting \"") + member + "\" is missing in keys.json");
        }
        hex = it->get<std::string>();
    }
    // The decoded bytes are the setting itself; for example, 32 hex digits give 16 bytes.
    auto bytes = crypto::HexDecode(hex);
    if (!bytes.Ok()) return Error::New(std::string("encryption key setting \"") + member + "\" is not hex text");
    return bytes.value;
}

Result<KeyPair> LoadPair(const char* keyEnv, const char* keyMember, const char* ivEnv, const char* ivMember)
{
    nlohmann::json file;
    Error fileErr;
    // The file is read only when at least one of the two variables is unset or empty.
    bool needFile = !(std::getenv(keyEnv) && *std::getenv(keyEnv) && std::getenv(ivEnv) && *std::getenv(ivEnv));
    if (needFile) {
        auto content = ReadKeysFile();
        if (content.Ok()) {
            // The third argument turns exceptions off, so bad JSON comes back as a discarded value
            // instead of throwing.
            file = nlohmann::json::parse(content.value, nullptr, false);
            if (file.is_discarded() || !file.is_object()) {
                fileErr = Error::New("install/setup_info/keys.json is not a JSON object");
                // Reset to null so the next step passes no file, and Setting reports fileErr as
                // the cause.
                file = nlohmann::json();
            }
        } else {
            fileErr = content.err;
        }
    }
    const nlohmann::json* f = file.is_object() ? &file : nullptr;
    // The key is resolved first, so a missing key is reported before a missing IV.
    auto key = Setting(keyEnv, keyMember, f, fileErr);
    if (!key.Ok()) return key.err;
    auto iv = Setting(ivEnv, ivMember, f, fileErr);
    if (!iv.Ok()) return iv.err;
    return KeyPair{key.value, iv.value};
}

}  // namespace

Result<KeyPair> PasswordKey() { return LoadPair("UPGRADE_PASSWORD_KEY", "password_key", "UPGRADE_PASSWORD_IV", "password_iv"); }
Result<KeyPair> PKIKey() { return LoadPair("UPGRADE_PKI_KEY", "pki_key", "UPGRADE_PKI_IV", "pki_iv"); }

Result<std::string> EncryptWith(const KeyPair& pair, const std::string& plain, logging::Logger& log)
{
    std::string cipher;
    // The sink collects every chunk of ciphertext the writer produces.
    auto w = crypto::AESWriter::New(pair.key, pair.iv, [&](std::string_view b) { cipher.append(b); });
    if (!w.Ok()) {
        log.ErrErr("crypto.NewAESWriter", w.err);
        return w.err;
    }
    w.value->Write(plain);
    // The base64 text is built only after Close, once the writer has finished.
    w.value->Close();
    return crypto::EnCodeBase64(cipher);
}

Result<std::string> DecryptWith(const KeyPair& pair, const std::string& stored, logging::Logger& log)
{
    // The base64 decoding is handed over as the reader's source, so text that is not base64
    // surfaces when ReadAll runs and is logged there.
    auto r = crypto::AESReader::New(pair.key, pair.iv, [&]() { return crypto::DecodeStdBase64Stream(stored); });
    if (!r.Ok()) {
        log.ErrErr("crypto.NewAESReader", r.err);
        return r.err;
    }
    auto plain = r.value->ReadAll();
    if (!plain.Ok()) {
        log.ErrErr("outputBuffer.ReadFrom", plain.err);
        // The value is explicitly empty alongside the error, so callers never see partial
        // plaintext.
        return {std::string(), plain.err};
    }
    return plain;
}

namespace {

// The password pair; a failure to read it is logged.
Result<KeyPair> LoggedPasswordKey(logging::Logger& log)
{
    auto pair = PasswordKey();
    if (!pair.Ok()) log.ErrErr("encrypt.PasswordKey", pair.err);
    return pair;
}

}  // namespace

Result<std::string> Encrypt(const std::string& plain, logging::Logger& log)
{
    auto pair = LoggedPasswordKey(log);
    // A failure to get the pair is returned unchanged; it has already been logged.
    return pair.Ok() ? EncryptWith(pair.value, plain, log) : Result<std::string>(pair.err);
}

Result<std::string> Decrypt(const std::string& stored, logging::Logger& log)
{
    auto pair = LoggedPasswordKey(log);
    return pair.Ok() ? DecryptWith(pair.value, stored, log) : Result<std::string>(pair.err);
}

}  // namespace secrets
