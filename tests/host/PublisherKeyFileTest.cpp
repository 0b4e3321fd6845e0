// The forms of "publisher.key": DER as it is, PEM text decoded to the same DER, anything else refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/update/trust/PublisherKeyFile.h"

namespace {

// A small SubjectPublicKeyInfo-shaped sequence (algorithm and an empty bit string) and its base64.
const std::string kDer("\x30\x13\x30\x0d\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01\x05\x00\x03\x02\x00\x00", 21);
constexpr char kBase64[] = "MBMwDQYJKoZIhvcNAQEBBQADAgAA";

std::string Pem(const std::string& body) {
    return "-----BEGIN PUBLIC KEY-----\n" + body + "\n-----END PUBLIC KEY-----\n";
}

struct KeyFileCase {
    const char* name;
    std::string bytes;
    KeyFileForm form;
};

}  // namespace

TEST(PublisherKeyFile, ReadsDerAndPemAndRefusesTheRest) {
    const std::string b64 = kBase64;
    const KeyFileCase cases[] = {
        {"der", kDer, KeyFileForm::Der},
        {"pem", Pem(b64), KeyFileForm::Pem},
        {"pem in short lines with CRLF",
         "-----BEGIN PUBLIC KEY-----\r\n" + b64.substr(0, 12) + "\r\n" + b64.substr(12) +
             "\r\n-----END PUBLIC KEY-----\r\n",
         KeyFileForm::Pem},
        {"pem with byte order mark and blanks", "\xEF\xBB\xBF  \n" + Pem(b64) + "\n\n", KeyFileForm::Pem},
        {"empty", "", KeyFileForm::NotPublicKey},
        {"der cut short", kDer.substr(0, 20), KeyFileForm::NotPublicKey},
        {"der with a byte more", kDer + "x", KeyFileForm::NotPublicKey},
        {"garbage", "this is not a key at all", KeyFileForm::NotPublicKey},
        {"private key", "-----BEGIN PRIVATE KEY-----\n" + b64 + "\n-----END PRIVATE KEY-----\n",
         KeyFileForm::NotPublicKey},
        {"rsa public key without wrapper",
         "-----BEGIN RSA PUBLIC KEY-----\n" + b64 + "\n-----END RSA PUBLIC KEY-----\n", KeyFileForm::NotPublicKey},
        {"pem without end line", "-----BEGIN PUBLIC KEY-----\n" + b64 + "\n", KeyFileForm::NotPublicKey},
        {"pem with a foreign character", Pem(b64.substr(0, 8) + "!" + b64.substr(8)), KeyFileForm::NotPublicKey},
        {"pem with a group cut short", Pem(b64.substr(0, b64.size() - 1)), KeyFileForm::NotPublicKey},
        {"pem with padding inside", Pem("MB==" + b64), KeyFileForm::NotPublicKey},
        {"pem of no sequence", Pem("aGVsbG8gd29ybGQ="), KeyFileForm::NotPublicKey},
        {"pem with nothing inside", Pem(""), KeyFileForm::NotPublicKey},
    };
    for (const KeyFileCase& c : cases) {
        std::vector<uint8_t> der{1, 2, 3};
        const KeyFileForm form =
            ReadPublisherKeyFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), der);
        EXPECT_EQ(form, c.form) << c.name;
        if (c.form == KeyFileForm::NotPublicKey) {
            EXPECT_TRUE(der.empty()) << c.name;
        } else {
            EXPECT_EQ(std::string(der.begin(), der.end()), kDer) << c.name;
        }
    }
}

TEST(PublisherKeyFile, DerLengthFieldsInBothForms) {
    std::string longForm("\x30\x82\x01\x00", 4);
    longForm += std::string(256, '\0');
    struct Case {
        std::string bytes;
        bool whole;
    } cases[] = {
        {longForm, true},
        {longForm.substr(0, longForm.size() - 1), false},
        {std::string("\x30\x80", 2), false},                      // indefinite length
        {std::string("\x30\x85\x00\x00\x00\x00\x00", 7), false},  // more length bytes than any key needs
        {std::string("\x31\x00", 2), false},                      // a SET, not a SEQUENCE
        {std::string("\x30\x00", 2), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOneDerSequence(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.whole)
            << c.bytes.size();
}
