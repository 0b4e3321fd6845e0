#pragma once
// The forms "publisher.key" may take: the DER SubjectPublicKeyInfo itself, or the same bytes as PEM text
// ("-----BEGIN PUBLIC KEY-----", base64 lines, "-----END PUBLIC KEY-----"), which is what key tools print
// by default. Anything else (a private key, an RSA key without its algorithm wrapper, a certificate, a
// damaged file) is not a public key file. Platform-free.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class KeyFileForm { Der, Pem, NotPublicKey };

// der receives the SubjectPublicKeyInfo bytes for Der and Pem; it is left empty otherwise. The bytes are
// only checked to be one whole DER sequence; whether they hold an RSA key is the importer's decision.
KeyFileForm ReadPublisherKeyFile(const uint8_t* data, size_t size, std::vector<uint8_t>& der);

// Whether the bytes are exactly one DER SEQUENCE whose length field covers the rest.
bool IsOneDerSequence(const uint8_t* data, size_t size);
