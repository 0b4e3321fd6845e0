// replaytool: writes the readable start of a replay file, as the game writes it, and shows one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "launcher/platform/Utf8.h"
#include "launcher/replays/ReplayHeader.h"

namespace {

// Turns command-line arguments into a ReplayHeaderFields, checks every value before the disk is
// touched, and passes the fields to WriteReplayHeader for the bytes it stores. show runs the other
// way through ParseReplayHeader and prints the fields as UTF-8. main picks the command, Write and
// Show do the work, and each refusal goes through Fail to stderr. Exit codes are 0 on success, 1
// for a refused value or file error, and 2 for a bad command line.
const char kUsage[] =
    "usage: replaytool write OUT.EFReplay --version MAJOR.MINOR --title TEXT [--description TEXT]\n"
    "                  [--map TEXT] [--players N]\n"
    "       replaytool show IN.EFReplay\n"
    "       replaytool --help\n"
    "\n"
    "write stores a replay header (the magic, the version numbers, title, description, map name, an empty\n"
    "fourth text and the number of players) and nothing after it; texts are UTF-8 on the command line and\n"
    "UTF-16 in the file. show prints what the launcher reads from a replay file.\n";

int Fail(const std::string& message) {
    // Returns 1 so that callers can write return Fail(...) as their exit code.
    std::fprintf(stderr, "replaytool: %s\n", message.c_str());
    return 1;
}

// UTF-8 to UTF-16 units; none for bytes that are not UTF-8.
std::optional<std::wstring> FromUtf8(const std::string& text) {
    std::wstring units;
    size_t pos = 0;
    unsigned long point = 0;
    // The loop ends only at the end of the text or at the first sequence DecodeUtf8 refuses, and
    // that refusal drops the whole text.
    while (pos < text.size()) {
        if (!DecodeUtf8(text, pos, point)) return std::nullopt;
        AppendUtf16(units, point);
    }
    return units;
}

// A whole decimal number within the limits, or none.
std::optional<long> ParseNumber(const std::string& text, long low, long high) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // Checking end refuses trailing characters: with "12x", end stops at 'x'. strtol still skips
    // leading spaces and accepts a sign, so " +5" passes.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

// "1.1" gives major 1 and minor 1.
bool ParseVersion(const std::string& text, ReplayHeaderFields& fields) {
    // Splits at the first dot. "1.2.3" leaves the minor as "2.3", which ParseNumber refuses, and
    // "1." leaves an empty minor, which is also refused.
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    const auto major = ParseNumber(text.substr(0, dot), INT32_MIN, INT32_MAX);
    const auto minor = ParseNumber(text.substr(dot + 1), INT32_MIN, INT32_MAX);
    if (!major || !minor) return false;
    // fields changes only after both halves have parsed.
    fields.major = static_cast<int32_t>(*major);
    fields.minor = static_cast<int32_t>(*minor);
    return true;
}

// Each text must fit below its limit and hold no zero, so that the launcher reads it back whole.
bool SetText(const std::string& utf8, size_t limit, std::wstring& out) {
    const auto units = FromUtf8(utf8);
    // A text of exactly limit units is refused, as well as a longer one.
    if (!units || units->size() >= limit || units->find(L'\0') != std::wstring::npos) return false;
    out = *units;
    return true;
}

int Write(int argc, char** argv) {
    if (argc < 3) return Fail("write needs an output file");
    const std::string out = argv[2];
    ReplayHeaderFields fields;
    // Default used when --players is not given.
    fields.playerCount = 2;
    bool haveVersion = false;
    bool haveTitle = false;
    // Options come in name-value pairs after the file name, and a repeated option keeps its last
    // value.
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Fail(option + " needs a value");
        const std::string value = argv[i + 1];
        if (option == "--version") {
            if (!ParseVersion(value, fields)) return Fail("the version must be MAJOR.MINOR: " + value);
            haveVersion = true;
        } else if (option == "--title") {
            if (!SetText(value, kReplayTitleUnits, fields.title)) return Fail("unusable title: " + value);
            haveTitle = true;
        } else if (option == "--description") {
            if (!SetText(value, kReplayDescriptionUnits, fields.description))
                return Fail("unusable description: " + value);
        } else if (option == "--map") {
            if (!SetText(value, kReplayMapNameUnits, fields.mapName)) return Fail("unusable map name: " + value);
        } else if (option == "--players") {
            // Up to 9: the launcher shows counts of one digit.
            const auto players = ParseNumber(value, 0, 9);
            if (!players) return Fail("the number of players must be 0 to 9: " + value);
            fields.playerCount = static_cast<int8_t>(*players);
        } else {
            return Fail("unknown option " + option);
        }
    }
    // Checked after the loop, so the file is never created or truncated while any argument is
    // refused.
    if (!haveVersion || !haveTitle) return Fail("write needs --version and --title");

    const std::vector<uint8_t> bytes = WriteReplayHeader(fields);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    // The good() check after the write catches both a file that could not be opened and a failed
    // write.
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file.good()) return Fail("cannot write " + out);
    return 0;
}

int Show(const std::string& in) {
    std::ifstream file(in, std::ios::binary);
    if (!file) return Fail("cannot open " + in);
    // Reads the whole file into memory, so the parser gets every byte together with the length.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ReplayHeaderFields fields;
    const ReplayHeaderStatus status = ParseReplayHeader(bytes.data(), bytes.size(), fields);
    // Every status other than Valid gives the same message, so the kind of failure is not
    // reported.
    if (status != ReplayHeaderStatus::Valid) return Fail(in + " is not a replay");
    // playerCount, an int8_t, is promoted to int to match %d.
    std::printf("version: %s\ntitle: %s\ndescription: %s\nmap: %s\nplayers: %d\n",
                Utf16ToUtf8(ReplayVersionText(fields.major, fields.minor)).c_str(), Utf16ToUtf8(fields.title).c_str(),
                Utf16ToUtf8(fields.description).c_str(), Utf16ToUtf8(fields.mapName).c_str(), fields.playerCount);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments the command is empty and matches nothing, so the usage text goes to
    // stderr.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "write") return Write(argc, argv);
    // show takes exactly one file. Any other number of arguments falls through to the usage text.
    if (command == "show" && argc == 3) return Show(argv[2]);
    std::fputs(kUsage, stderr);
    return 2;
}
