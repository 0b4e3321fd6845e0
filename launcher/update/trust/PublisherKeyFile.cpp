#include "launcher/update/trust/PublisherKeyFile.h"

#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kPemBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kPemEnd = "-----END PUBLIC KEY-----";
constexpr uint8_t kSequenceTag = 0x30;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict base64 with line breaks and blanks anywhere between the characters: groups of four, "=" only to
// pad the last group, no other character. False on anything else.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    uint32_t group = 0;
    int inGroup = 0;
    int padding = 0;
    for (const char c : text) {
        if (IsBlank(c)) continue;
        if (c == '=') {
            // "=" may stand only in the third or fourth place of the last group.
            if (inGroup < 2) return false;
            ++padding;
            group <<= 6;
            ++inGroup;
        } else {
            const int value = Base64Value(c);
            if (value < 0 || padding > 0) return false;
            group = (group << 6) | static_cast<uint32_t>(value);
            ++inGroup;
        }
        if (inGroup == 4) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
            if (padding < 1) out.push_back(static_cast<uint8_t>(group));
            group = 0;
            inGroup = 0;
        }
    }
    return inGroup == 0;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool IsOneDerSequence(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 2 || data[0] != kSequenceTag) return false;
    size_t length = data[1];
    size_t header = 2;
    if (length & 0x80) {
        // Long form: 1 to 4 length bytes, as no key file comes near 4 GB.
        const size_t lengthBytes = length & 0x7F;
        if (lengthBytes == 0 || lengthBytes > 4 || size < 2 + lengthBytes) return false;
        length = 0;
        for (size_t i = 0; i < lengthBytes; ++i) length = (length << 8) | data[2 + i];
        header += lengthBytes;
    }
    return length == size - header;
}

KeyFileForm ReadPublisherKeyFile(const uint8_t* data, size_t size, std::vector<uint8_t>& der) {
    der.clear();
    if (data == nullptr || size == 0) return KeyFileForm::NotPublicKey;
    if (IsOneDerSequence(data, size)) {
        der.assign(data, data + size);
        return KeyFileForm::Der;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // An editor may have saved the text with a UTF-8 byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    text = TrimBlanks(text);
    if (text.size() < kPemBegin.size() + kPemEnd.size() || text.substr(0, kPemBegin.size()) != kPemBegin ||
        text.substr(text.size() - kPemEnd.size()) != kPemEnd)
        return KeyFileForm::NotPublicKey;
    const std::string_view body = text.substr(kPemBegin.size(), text.size() - kPemBegin.size() - kPemEnd.size());
    std::vector<uint8_t> decoded;
    if (!DecodeBase64(body, decoded) || !IsOneDerSequence(decoded.data(), decoded.size()))
        return KeyFileForm::NotPublicKey;
    der = std::move(decoded);
    return KeyFileForm::Pem;
}
