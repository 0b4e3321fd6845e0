/*
 * Holds an in-memory RSA signing key through CryptoAPI. Create must succeed first. After that,
 * PublicKeyDer exports the public half as DER-encoded public key info, and Sign hashes bytes with
 * SHA-256 and returns the signature big-endian. WritePublicKey and SignFile store those results in
 * files, the signature in a ".sig" file beside the signed one.
 */
#include "tests/support/TestSigning.h"

#include <algorithm>
#include <memory>

#include "tests/support/FileTree.h"

namespace {

constexpr DWORD kKeyBits = 2048;

struct HashDestroyer {
    // Lets a unique_ptr destroy the hash on every early return of Sign.
    void operator()(void* hash) const { CryptDestroyHash(reinterpret_cast<HCRYPTHASH>(hash)); }
};
using HashHandle = std::unique_ptr<void, HashDestroyer>;

}  // namespace

TestSigningKey::~TestSigningKey() {
    if (key_) CryptDestroyKey(key_);
    if (provider_) CryptReleaseContext(provider_, 0);
}

bool TestSigningKey::Create() {
    // A second Create on the same object is refused, so the first key is never overwritten.
    if (key_ || provider_) return false;
    // A verify context keeps the key pair in memory: the prefix's key containers are left alone.
    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        provider_ = 0;
        return false;
    }
    // The key length goes in the upper 16 bits of the flags: 2048 bits, exportable.
    if (!CryptGenKey(provider_, CALG_RSA_SIGN, (kKeyBits << 16) | CRYPT_EXPORTABLE, &key_)) {
        key_ = 0;
        return false;
    }
    return true;
}

std::vector<uint8_t> TestSigningKey::PublicKeyDer() const {
    if (!key_) return {};
    DWORD infoSize = 0;
    // Each export and encoding is called twice, first for the size, then into a buffer of that
    // size, which is shrunk to the length actually written.
    if (!CryptExportPublicKeyInfo(provider_, AT_SIGNATURE, X509_ASN_ENCODING, nullptr, &infoSize)) return {};
    std::vector<uint8_t> infoBytes(infoSize);
    auto* info = reinterpret_cast<CERT_PUBLIC_KEY_INFO*>(infoBytes.data());
    if (!CryptExportPublicKeyInfo(provider_, AT_SIGNATURE, X509_ASN_ENCODING, info, &infoSize)) return {};

    DWORD derSize = 0;
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, info, 0, nullptr, nullptr, &derSize)) return {};
    std::vector<uint8_t> der(derSize);
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, info, 0, nullptr, der.data(), &derSize))
        return {};
    der.resize(derSize);
    return der;
}

std::vector<uint8_t> TestSigningKey::Sign(const std::vector<uint8_t>& bytes) const {
    if (!key_) return {};
    HCRYPTHASH raw = 0;
    if (!CryptCreateHash(provider_, CALG_SHA_256, 0, 0, &raw)) return {};
    HashHandle hash(reinterpret_cast<void*>(raw));
    // Empty input is not hashed, so its signature is the one of the SHA-256 digest of no bytes.
    if (!bytes.empty() && !CryptHashData(raw, bytes.data(), static_cast<DWORD>(bytes.size()), 0)) return {};

    DWORD size = 0;
    if (!CryptSignHashW(raw, AT_SIGNATURE, nullptr, 0, nullptr, &size)) return {};
    std::vector<uint8_t> signature(size);
    if (!CryptSignHashW(raw, AT_SIGNATURE, nullptr, 0, signature.data(), &size)) return {};
    signature.resize(size);
    // CryptoAPI writes the number least significant byte first; published signatures are the other way.
    std::reverse(signature.begin(), signature.end());
    return signature;
}

bool TestSigningKey::WritePublicKey(const std::wstring& path) const {
    std::vector<uint8_t> der = PublicKeyDer();
    return !der.empty() && WriteBytes(path, der);
}

bool TestSigningKey::SignFile(const std::wstring& path) const {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    // An unreadable file gives false and writes no .sig file.
    if (!bytes) return false;
    std::vector<uint8_t> signature = Sign(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    return !signature.empty() && WriteBytes(path + L".sig", signature);
}
