// The publisher's key: keys and signatures made by the test's signing helper and by OpenSSL, the
// installation's key file, and every way a signature can be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/trust/PublisherKey.h"
#include "tests/support/TestSigning.h"
#include "tests/win/update/UpdateTestSupport.h"

namespace {

// Made once with "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048", the public half written
// with "openssl pkey -pubout -outform DER", and kOpenSslMessage signed with "openssl dgst -sha256 -sign".
const char kOpenSslMessage[] = "http://127.0.0.1/patches\npatch|a.ivp|10|1f\n*\n";
// Key, message and signature made by the OpenSSL tools and not by TestSigningKey, so that
// accepting them shows the launcher agrees with OpenSSL's DER public-key layout and its signature
// byte order.
const uint8_t kOpenSslPublicKey[] = {
    0x30, 0x82, 0x01, 0x22, 0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00,
    0x03, 0x82, 0x01, 0x0F, 0x00, 0x30, 0x82, 0x01, 0x0A, 0x02, 0x82, 0x01, 0x01, 0x00, 0xBA, 0xD8, 0xDD, 0x1B, 0xFD,
    0x5B, 0x8B, 0x80, 0xCC, 0x18, 0x70, 0xA6, 0xDC, 0xAB, 0x33, 0x70, 0xB1, 0x81, 0x05, 0xDE, 0x96, 0xA7, 0xAE, 0x0E,
    0x04, 0xEE, 0x64, 0xB4, 0x7F, 0x1B, 0xF2, 0x84, 0x06, 0x07, 0x23, 0x3A, 0x04, 0x0E, 0x9D, 0x47, 0x63, 0x81, 0xFE,
    0xB5, 0xFA, 0x65, 0x5D, 0x8D, 0x67, 0xFE, 0xE3, 0xD4, 0x60, 0x37, 0x6B, 0xE0, 0x1A, 0x4A, 0x90, 0x3E, 0x03, 0x20,
    0x36, 0xE2, 0x2C, 0xA5, 0xED, 0xEB, 0x80, 0x7A, 0xFF, 0x44, 0x85, 0xA8, 0xA7, 0x1B, 0xB0, 0xE6, 0xBF, 0x4D, 0xEC,
    0x15, 0x33, 0x88, 0xEA, 0xDF, 0x0D, 0x36, 0x69, 0xAE, 0x17, 0x0B, 0x89, 0xA8, 0xED, 0xFB, 0xEC, 0xA6, 0xC3, 0xD0,
    0xB0, 0xC9, 0xD0, 0x4E, 0xD7, 0x8E, 0x75, 0x0B, 0xBA, 0xE9, 0x28, 0x27, 0x7E, 0xE2, 0xA9, 0xA9, 0x88, 0x1B, 0xA0,
    0xDE, 0x52, 0x9C, 0x5D, 0x8A, 0x06, 0x7C, 0x81, 0x11, 0xCC, 0x9A, 0xFA, 0x65, 0xE0, 0x2B, 0x4C, 0xF9, 0xFB, 0xFA,
    0x62, 0x74, 0x01, 0x5A, 0xC9, 0x2B, 0x66, 0xF5, 0x99, 0xBE, 0x84, 0x97, 0xE0, 0x0A, 0x19, 0xBA, 0x35, 0x59, 0x34,
    0x13, 0x41, 0x73, 0x9C, 0x38, 0xBF, 0x6A, 0xF3, 0xA5, 0x5E, 0xA5, 0xDE, 0x0B, 0x5B, 0xB3, 0xB2, 0x9A, 0xD5, 0xC8,
    0x09, 0xB2, 0xE4, 0x86, 0xF9, 0x39, 0x56, 0x91, 0x50, 0xDC, 0xDC, 0xF7, 0x2B, 0xC2, 0x91, 0xE1, 0xEA, 0xDF, 0xA0,
    0x18, 0x4F, 0xB6, 0x25, 0x68, 0x27, 0xDB, 0x2A, 0x85, 0x5E, 0x6F, 0x79, 0x69, 0x4F, 0xF8, 0x0F, 0x6B, 0x96, 0x58,
    0x60, 0x16, 0xB4, 0x81, 0x67, 0xD5, 0xBF, 0x5E, 0x26, 0xB2, 0xC9, 0x8D, 0x78, 0xA5, 0xF1, 0x72, 0xE6, 0x44, 0xD0,
    0x75, 0x2D, 0x0D, 0x22, 0x55, 0x2E, 0xB7, 0x64, 0x24, 0x76, 0x12, 0x2F, 0xB4, 0xB8, 0x5E, 0x4E, 0x88, 0x13, 0x1E,
    0x0F, 0xD4, 0xF9, 0x6D, 0x02, 0x03, 0x01, 0x00, 0x01,
};
const uint8_t kOpenSslSignature[] = {
    0x04, 0x7D, 0x25, 0xA8, 0x48, 0x2D, 0x56, 0xE3, 0x84, 0x14, 0x16, 0x69, 0xC1, 0xBA, 0x00, 0xFE, 0x2B, 0xA7, 0xA2,
    0x14, 0x18, 0xC4, 0xCB, 0xE9, 0x12, 0x66, 0x1B, 0xED, 0xC9, 0xEA, 0x2E, 0x41, 0xD6, 0xF2, 0x86, 0xC7, 0x86, 0x3D,
    0x8E, 0x7E, 0x4D, 0xE3, 0x52, 0x09, 0xAC, 0xE1, 0xCD, 0xC6, 0x4D, 0x5F, 0xDC, 0x76, 0x71, 0x2F, 0x5E, 0xC3, 0x69,
    0xF9, 0xE4, 0xC7, 0x49, 0x17, 0xEC, 0x81, 0x2B, 0x63, 0x67, 0x04, 0xC3, 0xC1, 0x24, 0x71, 0xA9, 0xD2, 0xF1, 0x2D,
    0x0C, 0x3D, 0x92, 0xA1, 0x6E, 0xD7, 0xA4, 0x56, 0x0E, 0x36, 0x86, 0xDC, 0xFB, 0x0B, 0xCE, 0xF0, 0x0E, 0x7F, 0x83,
    0x81, 0x73, 0xC0, 0xB0, 0xC9, 0x53, 0xCB, 0xE7, 0x3E, 0xE3, 0x58, 0x51, 0xBE, 0x31, 0x77, 0x19, 0xDF, 0x29, 0x9A,
    0x2D, 0xA7, 0xEF, 0xBF, 0x8B, 0x83, 0xB7, 0xD3, 0x4F, 0x70, 0x01, 0xC3, 0xCE, 0x32, 0x5B, 0x95, 0x6C, 0x5F, 0xCC,
    0xAB, 0x45, 0x11, 0x6E, 0x69, 0x91, 0x26, 0x84, 0xFB, 0x07, 0xB5, 0xA0, 0x23, 0x91, 0x44, 0x71, 0x31, 0x09, 0x3C,
    0x2F, 0xC2, 0x51, 0x8D, 0x63, 0x39, 0x23, 0xCD, 0x1B, 0x00, 0x18, 0x3E, 0xA3, 0x3E, 0x13, 0x1C, 0xEF, 0x72, 0x60,
    0xAF, 0xD4, 0x59, 0x38, 0x54, 0xD6, 0x21, 0xC0, 0xD6, 0x5F, 0x08, 0x04, 0x25, 0x1E, 0x88, 0xEC, 0xAA, 0x68, 0x10,
    0x67, 0x57, 0x99, 0x9A, 0x56, 0x74, 0xF3, 0xFB, 0xA3, 0xC3, 0x84, 0x67, 0x0E, 0x2B, 0x78, 0x87, 0x1E, 0x0E, 0x79,
    0x40, 0x9F, 0x99, 0x02, 0xB0, 0xDD, 0x03, 0x14, 0xB3, 0x6C, 0x63, 0x57, 0x82, 0x8A, 0xE9, 0xE2, 0x03, 0x55, 0x66,
    0x6B, 0xA5, 0xB4, 0x06, 0xC3, 0x55, 0x36, 0x77, 0x6B, 0xA9, 0xF3, 0x00, 0x3B, 0x5D, 0xD2, 0xDD, 0x79, 0xA6, 0xF6,
    0x9E, 0xEC, 0x43, 0x65, 0x72, 0x90, 0xAB, 0x1D, 0xD2,
};

// Copies the characters without a terminating null, so a signed message is exactly the text's
// bytes.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// One signing key for the whole program: making a 2048-bit key takes a moment.
const TestSigningKey& SigningKey() {
    // The function-local statics are built on the first call only, so Create runs once for the
    // whole test program and later tests reuse the same key.
    static TestSigningKey key;
    static bool created = key.Create();
    // Checked on every call, so each test that uses a key whose creation failed reports it, not
    // only the first.
    EXPECT_TRUE(created);
    return key;
}

class PublisherKeyTest : public ::testing::Test {
protected:
    // Every test writes publisher.key into this folder, so a folder that could not be made stops
    // the test here.
    void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }
    std::wstring KeyPath() const { return folder_.PathOf(L"publisher.key"); }
    TempFolder folder_;
};

TEST_F(PublisherKeyTest, OpenSslSignatureVerifies) {
    ASSERT_TRUE(
        WriteBytes(KeyPath(), std::vector<uint8_t>(std::begin(kOpenSslPublicKey), std::end(kOpenSslPublicKey))));
    PublisherKey key;
    ASSERT_TRUE(key.LoadFile(KeyPath()));
    ASSERT_TRUE(key.Present());
    const std::vector<uint8_t> message = Bytes(kOpenSslMessage);
    const std::vector<uint8_t> signature(std::begin(kOpenSslSignature), std::end(kOpenSslSignature));
    EXPECT_TRUE(key.VerifyBytes(message.data(), message.size(), signature));

    std::vector<uint8_t> tampered = message;
    // Flipping the lowest bit of one message byte changes the SHA-256 digest, so the unchanged
    // signature must no longer match.
    tampered[10] ^= 1;
    EXPECT_FALSE(key.VerifyBytes(tampered.data(), tampered.size(), signature));
    // The order of the bytes matters: the reversed signature is CryptoAPI's own order, not ours.
    const std::vector<uint8_t> reversed(signature.rbegin(), signature.rend());
    // Refusing this shows that only one order is accepted: a verifier that took either order would
    // pass here too.
    EXPECT_FALSE(key.VerifyBytes(message.data(), message.size(), reversed));
}

TEST_F(PublisherKeyTest, SigningHelperMakesWhatTheLauncherAccepts) {
    const TestSigningKey& signer = SigningKey();
    const std::vector<uint8_t> der = signer.PublicKeyDer();
    ASSERT_FALSE(der.empty());
    EXPECT_EQ(der[0], 0x30);  // a DER sequence
    // From here on the launcher reads the helper's key through the same file path it uses for
    // OpenSSL's key.
    ASSERT_TRUE(signer.WritePublicKey(KeyPath()));

    const std::vector<uint8_t> message = Bytes("patch list bytes\r\n*\r\n");
    const std::vector<uint8_t> signature = signer.Sign(message);
    // A 2048-bit RSA key gives signatures of 2048 / 8 = 256 bytes.
    ASSERT_EQ(signature.size(), 256u);

    PublisherKey key;
    ASSERT_TRUE(key.LoadFile(KeyPath()));
    EXPECT_TRUE(key.VerifyBytes(message.data(), message.size(), signature));

    // The same check fed in pieces, as the download feeds it block by block.
    ASSERT_TRUE(key.Begin());
    key.Add(message.data(), 5);
    key.Add(message.data() + 5, 0);
    key.Add(message.data() + 5, message.size() - 5);
    EXPECT_TRUE(key.Verify(signature));
}

TEST_F(PublisherKeyTest, SignFileWritesTheDetachedSignatureBesideTheFile) {
    const TestSigningKey& signer = SigningKey();
    ASSERT_TRUE(signer.WritePublicKey(KeyPath()));
    const std::wstring file = folder_.PathOf(L"00000000.dat");
    ASSERT_TRUE(WriteBytes(file, Bytes("patch data")));
    // SignFile is expected to put the raw signature bytes in file + ".sig", as they are read back
    // below with no decoding.
    ASSERT_TRUE(signer.SignFile(file));

    const std::optional<std::string> signatureFile = ReadFileBytes(file + L".sig");
    ASSERT_TRUE(signatureFile.has_value());
    const std::vector<uint8_t> signature(signatureFile->begin(), signatureFile->end());
    PublisherKey key;
    ASSERT_TRUE(key.LoadFile(KeyPath()));
    const std::vector<uint8_t> bytes = Bytes("patch data");
    // The message is rebuilt from the same text, so the check covers exactly the bytes that were
    // written to the file.
    EXPECT_TRUE(key.VerifyBytes(bytes.data(), bytes.size(), signature));
}

TEST_F(PublisherKeyTest, RefusedSignatures) {
    const TestSigningKey& signer = SigningKey();
    ASSERT_TRUE(signer.WritePublicKey(KeyPath()));
    PublisherKey key;
    ASSERT_TRUE(key.LoadFile(KeyPath()));
    const std::vector<uint8_t> message = Bytes("signed text");
    const std::vector<uint8_t> good = signer.Sign(message);
    // The good signature is accepted first, so each refusal below comes from its one change and
    // not from the key.
    ASSERT_TRUE(key.VerifyBytes(message.data(), message.size(), good));

    std::vector<uint8_t> flipped = good;
    // Byte 100 exists because the signature is 256 bytes; XOR with 0x40 changes a single bit.
    flipped[100] ^= 0x40;
    std::vector<uint8_t> shortened(good.begin() + 1, good.end());
    // One byte past kMaxSignatureBytes, so the length limit itself has to refuse it.
    std::vector<uint8_t> oversized(kMaxSignatureBytes + 1, 0x11);
    TestSigningKey other;
    // A second, independent key: its signature is well formed and the right length but belongs to
    // a different key.
    ASSERT_TRUE(other.Create());

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {{"empty", {}},
                                                                             {"one bit changed", flipped},
                                                                             {"one byte short", shortened},
                                                                             {"too long", oversized},
                                                                             {"another key's", other.Sign(message)}};
    // SCOPED_TRACE puts the case name in any failure message, because every case runs the same
    // assertion.
    for (const auto& [name, signature] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(key.VerifyBytes(message.data(), message.size(), signature));
    }
    // Verify without Begin has nothing to check.
    EXPECT_FALSE(key.Verify(good));
}

TEST_F(PublisherKeyTest, MissingKeyFileIsNoKeyButADamagedOneRefusesEverything) {
    PublisherKey key;
    // A missing file, whether or not its folder exists, leaves no key, and LoadFile reports false.
    EXPECT_FALSE(key.LoadFile(KeyPath()));
    EXPECT_FALSE(key.Present());
    EXPECT_FALSE(key.LoadFile(folder_.PathOf(L"no folder\\publisher.key")));
    EXPECT_FALSE(key.Present());

    const std::vector<uint8_t> message = Bytes("signed text");
    const std::vector<uint8_t> signature = SigningKey().Sign(message);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
        {"not DER", Bytes("-----BEGIN PUBLIC KEY-----")},
        {"cut short", std::vector<uint8_t>(kOpenSslPublicKey, kOpenSslPublicKey + 100)},
        {"empty", {}}};
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteBytes(KeyPath(), bytes));
        PublisherKey broken;
        // A file that exists but cannot be read as a key still counts as loaded and present, so a
        // damaged key keeps signed mode on and refuses every signature.
        EXPECT_TRUE(broken.LoadFile(KeyPath()));
        EXPECT_TRUE(broken.Present());
        EXPECT_TRUE(broken.NotPublicKey());
        EXPECT_FALSE(broken.VerifyBytes(message.data(), message.size(), signature));
    }
}

// The public key as the key tools print it by default: PEM text around the same DER bytes, in lines of 64
// characters (CryptoAPI's base64 writer makes them).
std::vector<uint8_t> PemOf(const std::vector<uint8_t>& der, const char* label = "PUBLIC KEY") {
    // First call with a null buffer only asks for the needed length; the second call fills the
    // string, and the resize keeps the length that call reports.
    DWORD length = 0;
    if (!CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), CRYPT_STRING_BASE64, nullptr, &length))
        return {};
    std::string base64(length, '\0');
    if (!CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), CRYPT_STRING_BASE64, base64.data(), &length))
        return {};
    base64.resize(length);
    // The base64 from this call already ends its lines with CRLF, so the END line follows it
    // directly; on any failure an empty vector is returned and the case's file is empty.
    return Bytes(std::string("-----BEGIN ") + label + "-----\r\n" + base64 + "-----END " + label + "-----\r\n");
}

TEST_F(PublisherKeyTest, KeyFileInPemOrDerVerifiesAndAnythingElseIsNotAKey) {
    const std::vector<uint8_t> der(std::begin(kOpenSslPublicKey), std::end(kOpenSslPublicKey));
    const std::vector<uint8_t> message = Bytes(kOpenSslMessage);
    const std::vector<uint8_t> signature(std::begin(kOpenSslSignature), std::end(kOpenSslSignature));
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        bool usable;
    } cases[] = {
        {"DER", der, true},
        {"PEM", PemOf(der), true},
        {"PEM with another label", PemOf(der, "CERTIFICATE"), false},
        {"PEM of a sequence that is no key", PemOf(Bytes(std::string("\x30\x03\x02\x01\x05", 5))), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(KeyPath(), c.file));
        PublisherKey key;
        EXPECT_TRUE(key.LoadFile(KeyPath()));
        // A file that is not usable must load as present yet be marked NotPublicKey, the same rule
        // as for the damaged files above.
        EXPECT_EQ(key.NotPublicKey(), !c.usable);
        EXPECT_EQ(key.VerifyBytes(message.data(), message.size(), signature), c.usable);
    }
}

// The installation's key is found through "InstallPath".
class InstalledKeyTest : public update_test::InstallationTest {};

TEST_F(InstalledKeyTest, KeyInTheInstallationFolder) {
    PublisherKey key;
    // No key file has been written yet, so the fixture's installation folder has none.
    EXPECT_FALSE(key.LoadInstalled(TheGameConfig().InstallPath()));
    EXPECT_FALSE(key.Present());

    // Written into folder_, which the next LoadInstalled finds through InstallPath, so the
    // fixture's installation path resolves to folder_.
    ASSERT_TRUE(SigningKey().WritePublicKey(folder_.PathOf(L"publisher.key")));
    EXPECT_TRUE(key.LoadInstalled(TheGameConfig().InstallPath()));
    EXPECT_TRUE(key.Present());
    const std::vector<uint8_t> message = Bytes("list");
    EXPECT_TRUE(key.VerifyBytes(message.data(), message.size(), SigningKey().Sign(message)));
}

TEST_F(InstalledKeyTest, KeyBesideTheProgramButNotInTheInstallationFolderIsNotUsed) {
    TempFolder elsewhere;
    ASSERT_TRUE(SigningKey().WritePublicKey(elsewhere.PathOf(L"publisher.key")));
    // ScopedCurrentFolder makes elsewhere the current directory, so a lookup relative to the
    // current folder would find the key written there.
    ScopedCurrentFolder current(elsewhere.Path());
    PublisherKey key;
    // The key beside the current folder is ignored because LoadInstalled looks only inside the
    // installation path.
    EXPECT_FALSE(key.LoadInstalled(TheGameConfig().InstallPath()));
}

// Signed mode fails closed: only a key file reported missing from an installation folder that exists
// means the unsigned mode. Whatever else goes wrong in finding it, the key counts as present and every
// signature is refused.
TEST_F(InstalledKeyTest, NoPathErrorTurnsSignedModeOff) {
    const struct {
        const char* name;
        std::wstring installPath;
        bool requiresSignatures;
        bool present;
    } cases[] = {
        {"key file missing from the installation", folder_.Path(), false, false},
        {"the same, with a trailing backslash", folder_.Path() + L"\\", false, false},
        {"no installation path", L"", false, true},
        {"installation folder missing", folder_.PathOf(L"gone"), false, true},
        {"path too long for the key file", folder_.Path() + L"\\" + std::wstring(300, L'x'), false, true},
        {"the machine requires signatures", folder_.Path(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry value is written for each case, so GameConfig reads that case's
        // installation path.
        ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kMainKey, L"InstallPath", c.installPath));
        if (c.requiresSignatures)
            ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, kRequiresSignaturesValue, 1));
        else
            DeleteRegValue(HKEY_LOCAL_MACHINE, kMainKey, kRequiresSignaturesValue);
        // A fresh GameConfig rereads the registry; without it the configuration from the previous
        // case would still be used.
        TheGameConfig() = GameConfig();
        PublisherKey key;
        EXPECT_EQ(key.LoadInstalled(TheGameConfig().InstallPath()), c.present);
        EXPECT_EQ(key.Present(), c.present);
        const std::vector<uint8_t> message = Bytes("list");
        if (c.present) {
            // When present is only forced by a failure, no key bytes were loaded, so even a
            // signature from the real signing key is refused.
            EXPECT_FALSE(key.VerifyBytes(message.data(), message.size(), SigningKey().Sign(message)));
        }
    }
    // Removed after the loop so the last case's value does not affect later tests on the same
    // machine key.
    DeleteRegValue(HKEY_LOCAL_MACHINE, kMainKey, kRequiresSignaturesValue);
}

// A machine on which a signed update was applied keeps asking for signatures when the key file goes away.
TEST_F(InstalledKeyTest, AStoredSequenceKeepsSignedMode) {
    // No key file exists in this test; the stored sequence alone makes LoadInstalled report a key.
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kMainKey, L"UpdateSequence", 3));
    PublisherKey key;
    EXPECT_TRUE(key.LoadInstalled(TheGameConfig().InstallPath()));
    DeleteRegValue(HKEY_LOCAL_MACHINE, kMainKey, L"UpdateSequence");
    // With the sequence gone and still no key file, this is the plain missing-key case and signed
    // mode is off.
    EXPECT_FALSE(key.LoadInstalled(TheGameConfig().InstallPath()));
}

}  // namespace
