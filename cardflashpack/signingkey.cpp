#include "signingkey.h"

#include "filesystem.h"
#include "manifestsignature.h"
#include "packmessages.h"

namespace
{

// A PEM private key is a few hundred bytes; anything far larger is no key.
const std::size_t kLongestKeyFile = std::size_t{64} * 1024;
// What `openssl genpkey ... -aes256` and `openssl pkey ... -aes256` write.
const char* const kEncryptedKeyLabel = "-----BEGIN ENCRYPTED PRIVATE KEY-----";

} // namespace

bool readSigningKey(const std::string& keyFile, std::string& seed, std::string& error)
{
    FileSystem fileSystem;
    std::string pemText;
    const bool read = fileSystem.readFileBytes(keyFile, kLongestKeyFile, pemText);
    if (read && pemText.find(kEncryptedKeyLabel) != std::string::npos) {
        error = keyFile + packmessages::kEncryptedKey + keyFile + packmessages::kEncryptedKeyCopy;
        return false;
    }
    if (!read || !readEd25519PrivateKey(pemText, seed)) {
        error = keyFile + packmessages::kNotEd25519Key;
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
