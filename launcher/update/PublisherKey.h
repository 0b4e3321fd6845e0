#pragma once
// Update authenticity. When the installation carries the publisher's public key, the file "publisher.key"
// in the installation folder (GameConfig "InstallPath": the DER SubjectPublicKeyInfo of an RSA key), the
// patch list and every downloaded patch file need a detached signature: the file at the same location with
// ".sig" appended, holding the RSA PKCS#1 v1.5 signature of the SHA-256 digest of the file's bytes, most
// significant byte first (as OpenSSL writes it). Verified with CryptoAPI (Windows).
#include <windows.h>
#include <wincrypt.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char kSignatureSuffix[] = ".sig";
constexpr wchar_t kPublisherKeyFile[] = L"publisher.key";
constexpr size_t kMaxSignatureBytes = 1024;

class PublisherKey {
public:
    PublisherKey() = default;
    PublisherKey(const PublisherKey&) = delete;
    PublisherKey& operator=(const PublisherKey&) = delete;
    ~PublisherKey();

    // Loads "<InstallPath>\publisher.key". False when there is no such file; a file that is present but
    // cannot be imported still counts as present, and then every signature check fails.
    bool LoadInstalled();
    bool LoadFile(const std::wstring& path);
    bool Present() const { return present_; }

    // Incremental check of one file: Begin, Add the bytes in order, then Verify with the signature bytes.
    bool Begin();
    void Add(const uint8_t* data, size_t length);
    bool Verify(const std::vector<uint8_t>& signature);
    bool VerifyBytes(const uint8_t* data, size_t length, const std::vector<uint8_t>& signature);

private:
    void Release();
    bool present_ = false;
    HCRYPTPROV provider_ = 0;
    HCRYPTKEY key_ = 0;
    HCRYPTHASH hash_ = 0;
};
