#pragma once
// A publisher signing key made up for one test: a fresh RSA key of 2048 bits that signs bytes the way the
// publisher tool does (RSA PKCS#1 v1.5 over SHA-256, signature bytes most significant first) and writes
// its public half as the installation's "publisher.key" (DER SubjectPublicKeyInfo).
#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <string>
#include <vector>

class TestSigningKey {
public:
    TestSigningKey() = default;
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;
    ~TestSigningKey();

    // Makes the key pair (in memory only; nothing is stored in the key containers of the prefix).
    bool Create();
    // The public key as DER SubjectPublicKeyInfo; empty before Create or on failure.
    std::vector<uint8_t> PublicKeyDer() const;
    // The signature of the bytes, most significant byte first; empty on failure.
    std::vector<uint8_t> Sign(const std::vector<uint8_t>& bytes) const;

    // Writes PublicKeyDer() to the file (an installation's "<InstallPath>\publisher.key").
    bool WritePublicKey(const std::wstring& path) const;
    // Signs the file's current bytes and writes the signature to path + ".sig".
    bool SignFile(const std::wstring& path) const;

private:
    HCRYPTPROV provider_ = 0;
    HCRYPTKEY key_ = 0;
};
