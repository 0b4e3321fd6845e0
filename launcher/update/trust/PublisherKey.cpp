#include "launcher/update/trust/PublisherKey.h"

#include <algorithm>
#include <memory>

#include "base/ScopedWin.h"
#include "launcher/install/Paths.h"
#include "launcher/install/RegistryKeys.h"
#include "launcher/platform/Registry.h"
#include "launcher/update/trust/KeyPresence.h"
#include "launcher/update/trust/PublisherKeyFile.h"
#include "launcher/update/trust/UpdateSequence.h"

namespace {

// A public key file is a few hundred bytes; anything far bigger is not one.
constexpr DWORD kMaxKeyFileBytes = 64 * 1024;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};

enum class KeyFile { Missing, Unreadable, Read };

// openError receives what opening the file answered (0 when it opened).
KeyFile ReadKeyFile(const std::wstring& path, std::vector<uint8_t>& bytes, DWORD& openError) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    openError = raw == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (raw == INVALID_HANDLE_VALUE) {
        return openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND ? KeyFile::Missing
                                                                                      : KeyFile::Unreadable;
    }
    ScopedHandle file(raw);
    const DWORD size = GetFileSize(raw, nullptr);
    if (size == INVALID_FILE_SIZE || size > kMaxKeyFileBytes) return KeyFile::Unreadable;
    // An empty file was read whole: it is no key.
    bytes.resize(size);
    if (size == 0) return KeyFile::Read;
    DWORD read = 0;
    if (!ReadFile(raw, bytes.data(), size, &read, nullptr) || read != size) return KeyFile::Unreadable;
    return KeyFile::Read;
}

// A machine on which a signed update was applied, or whose installer said so, never drops to the unsigned
// mode: both values live under the product's key, which only administrators can change.
bool MachineRequiresSignatures() {
    RegKey key;
    uint32_t required = 0;
    if (OpenRegKeyForRead(HKEY_LOCAL_MACHINE, kMainKey, key) &&
        ReadRegNumber(key.get(), kRequiresSignaturesValue, required) && required != 0)
        return true;
    return StoredUpdateSequence() != 0;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

PublisherKey::~PublisherKey() {
    Release();
}

void PublisherKey::Release() {
    if (hash_) CryptDestroyHash(hash_);
    if (key_) CryptDestroyKey(key_);
    if (provider_) CryptReleaseContext(provider_, 0);
    hash_ = 0;
    key_ = 0;
    provider_ = 0;
    present_ = false;
    notPublicKey_ = false;
}

bool PublisherKey::LoadInstalled(const std::wstring& installPath) {
    Release();
    // Signed mode fails closed: whatever goes wrong while looking for the key keeps it (KeyPresence.h).
    KeyLookup lookup;
    lookup.installationKnown = !installPath.empty();
    lookup.installationExists = lookup.installationKnown && IsFolder(installPath);
    lookup.signaturesRequired = MachineRequiresSignatures();
    std::vector<uint8_t> der;
    KeyFile file = KeyFile::Missing;
    if (lookup.installationExists) {
        std::wstring path = installPath;
        if (path.back() != L'\\') path += L'\\';
        file = ReadKeyFile(path + kPublisherKeyFile, der, lookup.openError);
    }
    if (!KeyCountsAsPresent(lookup)) return false;
    return Import(file == KeyFile::Read, der);
}

bool PublisherKey::LoadFile(const std::wstring& path) {
    Release();
    std::vector<uint8_t> der;
    DWORD openError = 0;
    const KeyFile file = path.empty() ? KeyFile::Missing : ReadKeyFile(path, der, openError);
    if (file == KeyFile::Missing) return false;
    return Import(file == KeyFile::Read, der);
}

bool PublisherKey::Import(bool fileRead, const std::vector<uint8_t>& fileBytes) {
    // From here on the key counts as present: a missing, damaged or unreadable key refuses every signature.
    present_ = true;
    if (!fileRead) return true;
    std::vector<uint8_t> der;
    if (ReadPublisherKeyFile(fileBytes.data(), fileBytes.size(), der) == KeyFileForm::NotPublicKey) {
        notPublicKey_ = true;
        return true;
    }

    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        provider_ = 0;
        return true;
    }
    CERT_PUBLIC_KEY_INFO* info = nullptr;
    DWORD infoSize = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), static_cast<DWORD>(der.size()),
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &infoSize)) {
        notPublicKey_ = true;
        return true;
    }
    std::unique_ptr<void, LocalFreer> infoMemory(info);
    if (!CryptImportPublicKeyInfo(provider_, X509_ASN_ENCODING, info, &key_)) {
        key_ = 0;
        notPublicKey_ = true;
    }
    return true;
}

bool PublisherKey::Begin() {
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
    if (!signature.empty() && signature.size() <= kMaxSignatureBytes) {
        // Published signatures come most significant byte first; CryptoAPI wants the other order.
        std::vector<uint8_t> reversed(signature.rbegin(), signature.rend());
        valid = CryptVerifySignatureW(hash_, reversed.data(), static_cast<DWORD>(reversed.size()), key_, nullptr, 0) !=
                FALSE;
    }
    CryptDestroyHash(hash_);
    hash_ = 0;
    return valid;
}

bool PublisherKey::VerifyBytes(const uint8_t* data, size_t length, const std::vector<uint8_t>& signature) {
    if (!Begin()) return false;
    Add(data, length);
    return Verify(signature);
}
