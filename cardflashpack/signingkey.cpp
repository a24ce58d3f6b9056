#include "signingkey.h"

#include <cstring>

#include "filesystem.h"
#include "manifestsignature.h"
#include "packmessages.h"

namespace
{

// A PEM key file is a few blocks of a few hundred bytes; anything far larger
// is no key file.
const std::size_t kLongestKeyFile = std::size_t{64} * 1024;
const char* const kPemBegin = "-----BEGIN ";
const char* const kPemEnd = "-----END ";
const char* const kPemDashes = "-----";
// What `openssl genpkey ... -aes256` and `openssl pkey ... -aes256` write.
const char* const kEncryptedKeyLabel = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
const char* const kPublicKeyLabel = "PUBLIC KEY-----";
const char* const kPrivateKeyLabel = "PRIVATE KEY-----";
// The traditional RSA label, and the algorithm identifier of rsaEncryption
// (1.2.840.113549.1.1.1) in the PKCS#8 and SubjectPublicKeyInfo forms.
const char* const kRsaLabel = "-----BEGIN RSA ";
const char kRsaAlgorithm[] = "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01";

// The decoded body of the first PEM block ("" when it has none).
std::string firstPemBody(const std::string& pemText)
{
    const std::size_t begin = pemText.find(kPemBegin);
    const std::size_t labelEnd = begin == std::string::npos
                                     ? begin
                                     : pemText.find(kPemDashes, begin + std::strlen(kPemBegin));
    if (labelEnd == std::string::npos) {
        return std::string();
    }
    const std::size_t bodyStart = labelEnd + std::strlen(kPemDashes);
    const std::size_t bodyEnd = pemText.find(kPemEnd, bodyStart);
    std::string body;
    if (bodyEnd == std::string::npos ||
        !decodeBase64(pemText.substr(bodyStart, bodyEnd - bodyStart), body)) {
        return std::string();
    }
    return body;
}

bool isRsaKey(const std::string& pemText)
{
    return pemText.find(kRsaLabel) != std::string::npos ||
           firstPemBody(pemText).find(std::string(kRsaAlgorithm, sizeof kRsaAlgorithm - 1)) !=
               std::string::npos;
}

// Why a readable key file is not the key that was asked for: each mistake
// a firmware team makes has its own answer.
std::string keyMistake(const std::string& keyFile, const std::string& pemText, bool privateWanted)
{
    if (pemText.find(kPemBegin) == std::string::npos) {
        return keyFile + packmessages::kKeyNotPem;
    }
    if (privateWanted && pemText.find(kEncryptedKeyLabel) != std::string::npos) {
        return keyFile + packmessages::kEncryptedKey + keyFile + packmessages::kEncryptedKeyCopy;
    }
    if (isRsaKey(pemText)) {
        return keyFile + packmessages::kKeyIsRsa;
    }
    if (privateWanted && pemText.find(kPublicKeyLabel) != std::string::npos) {
        return keyFile + packmessages::kKeyIsPublic;
    }
    if (!privateWanted && pemText.find(kPrivateKeyLabel) != std::string::npos) {
        return keyFile + packmessages::kKeyIsPrivate;
    }
    return keyFile +
           (privateWanted ? packmessages::kNotEd25519Key : packmessages::kNotEd25519PublicKeys);
}

} // namespace

bool readSigningKey(const std::string& keyFile, std::string& seed, std::string& error)
{
    FileSystem fileSystem;
    std::string pemText;
    if (!fileSystem.readFileBytes(keyFile, kLongestKeyFile, pemText)) {
        error = keyFile + packmessages::kFileUnreadable;
        return false;
    }
    if (!readEd25519PrivateKey(pemText, seed)) {
        error = keyMistake(keyFile, pemText, true);
        return false;
    }
    return true;
}

bool readTrustedKeys(const std::string& keyFile, std::vector<std::string>& keys, std::string& error)
{
    FileSystem fileSystem;
    std::string pemText;
    if (!fileSystem.readFileBytes(keyFile, kLongestKeyFile, pemText)) {
        error = keyFile + packmessages::kFileUnreadable;
        return false;
    }
    if (!readEd25519PublicKeys(pemText, keys)) {
        error = keyMistake(keyFile, pemText, false);
        return false;
    }
    return true;
}

bool signManifest(const std::string& seed, const std::string& manifest, std::string& signature,
                  std::string& error)
{
    if (!signEd25519(seed, manifest, signature)) {
        error = packmessages::kSigningFailed;
        return false;
    }
    return true;
}
