/*
 * Loads the publisher's public key from a DER file and imports it into a verify-only CryptoAPI RSA
 * provider. Signatures are then checked as SHA-256 digests, built incrementally. The order is
 * LoadFile (or LoadInstalled), then Begin, then Add for each block of bytes in turn, then Verify,
 * which always consumes the hash. A key file that exists but cannot be read, decoded or imported
 * leaves present_ set with no key, so Begin and with it every check fails. Release returns every
 * handle to zero, and each load starts with it.
 */
#include "launcher/update/PublisherKey.h"

#include <algorithm>
#include <memory>

#include "launcher/base/ScopedWin.h"
#include "launcher/config/GameConfig.h"
#include "launcher/config/Paths.h"

namespace {

// A public key file is a few hundred bytes; anything far bigger is not one.
constexpr DWORD kMaxKeyFileBytes = 64 * 1024;

struct LocalFreer {
    // Frees the memory that CryptDecodeObjectEx allocated under CRYPT_DECODE_ALLOC_FLAG.
    void operator()(void* memory) const { LocalFree(memory); }
};

enum class KeyFile { Missing, Unreadable, Read };

KeyFile ReadKeyFile(const std::wstring& path, std::vector<uint8_t>& bytes) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only a missing file or folder means there is no key; any other open error, such as
        // denied access, still counts as a present key.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? KeyFile::Missing : KeyFile::Unreadable;
    }
    // Closes the handle on every return below.
    ScopedHandle file(raw);
    const DWORD size = GetFileSize(raw, nullptr);
    // An empty file or one over the limit cannot be a key and is treated as unreadable.
    if (size == INVALID_FILE_SIZE || size == 0 || size > kMaxKeyFileBytes) return KeyFile::Unreadable;
    bytes.resize(size);
    DWORD read = 0;
    if (!ReadFile(raw, bytes.data(), size, &read, nullptr) || read != size) return KeyFile::Unreadable;
    return KeyFile::Read;
}

}  // namespace

PublisherKey::~PublisherKey() {
    Release();
}

void PublisherKey::Release() {
    // The hash and the key are destroyed before the provider they were made from.
    if (hash_) CryptDestroyHash(hash_);
    if (key_) CryptDestroyKey(key_);
    if (provider_) CryptReleaseContext(provider_, 0);
    hash_ = 0;
    key_ = 0;
    provider_ = 0;
    present_ = false;
}

bool PublisherKey::LoadInstalled() {
    const std::wstring installPath = TheGameConfig().InstallPath();
    if (installPath.empty()) {
        // Without an installation folder no key is present, and any earlier key is dropped.
        Release();
        return false;
    }
    return LoadFile(CombinePath(installPath, kPublisherKeyFile));
}

bool PublisherKey::LoadFile(const std::wstring& path) {
    Release();
    std::vector<uint8_t> der;
    const KeyFile file = path.empty() ? KeyFile::Missing : ReadKeyFile(path, der);
    if (file == KeyFile::Missing) return false;
    // From here on the key counts as present: a damaged or unreadable key refuses every signature.
    present_ = true;
    if (file != KeyFile::Read) return true;

    // A verify context needs no key container, which is enough for public-key checks.
    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        provider_ = 0;
        return true;
    }
    CERT_PUBLIC_KEY_INFO* info = nullptr;
    DWORD infoSize = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), static_cast<DWORD>(der.size()),
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &infoSize))
        return true;
    std::unique_ptr<void, LocalFreer> infoMemory(info);
    // On a failed import key_ stays 0, so Begin refuses every check.
    if (!CryptImportPublicKeyInfo(provider_, X509_ASN_ENCODING, info, &key_)) key_ = 0;
    return true;
}

bool PublisherKey::Begin() {
    // Starting again discards any unfinished hash.
    if (hash_) CryptDestroyHash(hash_);
    hash_ = 0;
    if (!key_) return false;
    if (!CryptCreateHash(provider_, CALG_SHA_256, 0, 0, &hash_)) {
        hash_ = 0;
        return false;
    }
    return true;
}

void PublisherKey::Add(const uint8_t* data, size_t length) {
    if (!hash_ || length == 0) return;
    // A failed step leaves a hash that can no longer match: drop it, so Verify refuses.
    if (!CryptHashData(hash_, data, static_cast<DWORD>(length), 0)) {
        CryptDestroyHash(hash_);
        hash_ = 0;
    }
}

bool PublisherKey::Verify(const std::vector<uint8_t>& signature) {
    if (!hash_) return false;
    bool valid = false;
    // An empty signature or one over kMaxSignatureBytes is refused without calling CryptoAPI.
    if (!signature.empty() && signature.size() <= kMaxSignatureBytes) {
        // Published signatures come most significant byte first; CryptoAPI wants the other order.
        std::vector<uint8_t> reversed(signature.rbegin(), signature.rend());
        valid = CryptVerifySignatureW(hash_, reversed.data(), static_cast<DWORD>(reversed.size()), key_, nullptr, 0) !=
                FALSE;
    }
    // The hash is consumed whatever the outcome, so each Verify needs a fresh Begin.
    CryptDestroyHash(hash_);
    hash_ = 0;
    return valid;
}

bool PublisherKey::VerifyBytes(const uint8_t* data, size_t length, const std::vector<uint8_t>& signature) {
    // The one-shot form of Begin, Add and Verify; it fails at once when there is no usable key.
    if (!Begin()) return false;
    Add(data, length);
    return Verify(signature);
}
