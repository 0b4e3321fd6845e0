#pragma once
// Update authenticity. When the installation carries the publisher's public key, the file "publisher.key"
// in the installation folder (GameConfig "InstallPath": the SubjectPublicKeyInfo of an RSA key, as DER or
// as PEM text, see PublisherKeyFile.h), the patch list and every downloaded patch file need a detached
// signature: the file at the same location with ".sig" appended, holding the RSA PKCS#1 v1.5 signature of
// the SHA-256 digest of the file's bytes, most significant byte first (as OpenSSL writes it). Verified
// with CryptoAPI (Windows).
#include <windows.h>
#include <wincrypt.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char kSignatureSuffix[] = ".sig";
constexpr wchar_t kPublisherKeyFile[] = L"publisher.key";
constexpr size_t kMaxSignatureBytes = 1024;
// HKEY_LOCAL_MACHINE, the expansion's main key, REG_DWORD: not 0 when the installer says that updates
// must be signed. A stored "UpdateSequence" (of a signed update applied) says the same.
constexpr wchar_t kRequiresSignaturesValue[] = L"RequiresSignatures";

class PublisherKey {
public:
    PublisherKey() = default;
    PublisherKey(const PublisherKey&) = delete;
    PublisherKey& operator=(const PublisherKey&) = delete;
    ~PublisherKey();

    // Loads "<installPath>\publisher.key" (installPath: GameConfig "InstallPath"). False (the unsigned mode) only when
    // the system reports that file missing from an installation folder that exists, on a machine that does not require
    // signatures (KeyPresence.h); in every other case the key counts as present, and a key that cannot be read or
    // imported makes every signature check fail.
    bool LoadInstalled(const std::wstring& installPath);
    // Loads a key file at path; false when it does not exist.
    bool LoadFile(const std::wstring& path);
    bool Present() const { return present_; }
    // The key file was read but holds no public key this system can use (another kind of file, a private
    // key, a damaged key): every signature check fails, and the player is told to have the key replaced.
    bool NotPublicKey() const { return notPublicKey_; }

    // Incremental check of one file: Begin, Add the bytes in order, then Verify with the signature bytes.
    bool Begin();
    void Add(const uint8_t* data, size_t length);
    bool Verify(const std::vector<uint8_t>& signature);
    bool VerifyBytes(const uint8_t* data, size_t length, const std::vector<uint8_t>& signature);

private:
    void Release();
    bool Import(bool fileRead, const std::vector<uint8_t>& fileBytes);
    bool present_ = false;
    bool notPublicKey_ = false;
    HCRYPTPROV provider_ = 0;
    HCRYPTKEY key_ = 0;
    HCRYPTHASH hash_ = 0;
};
