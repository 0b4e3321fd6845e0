#pragma once
// The openssl command line, which signs and checks the publisher's files. Build machine only.
#include <string>
#include <vector>

// Runs "openssl" with the arguments (by its argument vector, never through a shell: paths may hold any
// character); its output goes nowhere. True when it exits with 0.
bool RunOpenSsl(const std::vector<std::string>& args);

// A detached signature FILE.sig of `file`: RSA PKCS#1 v1.5 over SHA-256 with the private key.
bool SignFile(const std::string& privateKey, const std::string& file, const std::string& signature);

// Whether `signature` is a valid signature of `file` by the public key (PEM).
bool VerifyFile(const std::string& publicKeyPem, const std::string& file, const std::string& signature);

// The public half of a private key, written as DER SubjectPublicKeyInfo (what the launcher installs as
// publisher.key) or as PEM.
bool WritePublicKey(const std::string& privateKey, const std::string& out, bool der);

// A public key file, DER or PEM, written again as PEM (what VerifyFile reads).
bool PublicKeyAsPem(const std::string& publicKey, const std::string& outPem);

// The size in bits of the key's modulus (the key's strength), read from openssl's own description of the
// private key; 0 when the key cannot be read.
unsigned KeyBits(const std::string& privateKey);
