// patchpublish: turns two installation trees into what an update folder or server publishes: one patch
// file, the patch list that names it with its size and hash, the manifest of the new version with a whole
// copy of each of its files, and, with a key, their signatures.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/AsciiCase.h"
#include "launcher/update/fetch/Protocol.h"
#include "launcher/update/fetch/UpdateLocation.h"
#include "launcher/update/list/PatchHash.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/PatchFormat.h"
#include "patchkit/PatchBuilder.h"
#include "patchkit/Sha256.h"
#include "tools/FileSha256.h"
#include "tools/OpenSsl.h"
#include "tools/UpdateCheck.h"
#include "tools/UpdatePlan.h"
#include "tools/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The text --help prints to stdout and UsageError appends to each argument error on stderr.
// Nothing parses it, so a changed flag means changing ParseOptions and this text together.
const char kUsage[] =
    "usage: patchpublish --old OLD_DIR --new NEW_DIR --out OUT_DIR --base-url URL [--list NAME]\n"
    "                    [--self] [--key PRIVATE_KEY.pem] [--sequence N] [--expires YYYY-MM-DD]\n"
    "                    [--mirror URL]... [--notes LANGUAGE FILE]...\n"
    "                    [--manifest VERSION_NAME]\n"
    "       patchpublish --new NEW_DIR --out OUT_DIR --base-url URL --manifest VERSION_NAME [--key KEY.pem]\n"
    "       patchpublish --check OLD_DIR NEW_DIR OUT_DIR [--key PRIVATE_KEY.pem | --public-key publisher.key]\n"
    "       patchpublish --check-url BASE_URL OLD_DIR NEW_DIR [--key PRIVATE_KEY.pem | --public-key KEY]\n"
    "       patchpublish --key PRIVATE_KEY.pem --export-public-key publisher.key\n"
    "       (--replace writes over a list or manifest of the same version published with other files)\n"
    "       patchpublish --resign OUT_DIR/LIST.patchinfo --key PRIVATE_KEY.pem [--sequence N] [--expires DATE]\n"
    "       patchpublish --help\n"
    "\n"
    "The version of a tree is what the launcher reads from it: the greatest <version> among its\n"
    "<SKU>_<language>_<version>.SkuDef files in its top folder (versions compare as text, so 1.10 is below\n"
    "1.9). The launcher requests the list <sku>_<language>_<version>.patchinfo (lower case) of its installed\n"
    "version. patchpublish takes NAME from the trees: SKU, language and the version of OLD_DIR, e.g.\n"
    "IVL3EP1_english_1.1 (requested as ivl3ep1_english_1.1.patchinfo). It refuses trees without a SkuDef file,\n"
    "a NEW_DIR whose version is not higher than OLD_DIR's (the launcher would fetch the update again and\n"
    "again) and a --list NAME that no launcher of OLD_DIR requests; --list is needed only to pick one when\n"
    "the trees hold several SKUs or languages.\n"
    "\n"
    "Builds one patch file that turns the tree OLD_DIR into NEW_DIR and writes into OUT_DIR:\n"
    "  NAME.ivp              the patch file (our IVPATCH format, which patchw32.dll applies)\n"
    "  name.patchinfo        the patch list, NAME in lower case (the launcher asks for the lower-case name):\n"
    "                          the base URL exactly as given,\n"
    "                          the claims \";@sku\", \";@language\" and \";@from\" (taken from NAME),\n"
    "                          \";@to VERSION\" with --manifest (the version of NEW_DIR),\n"
    "                          \";@sequence N\" (default: the seconds since 1970, so a later list has a\n"
    "                          higher one) and \";@expires\" (default: 180 days from today, UTC),\n"
    "                          \";@mirror URL\" for each --mirror, in order (http://, https:// or ftp://\n"
    "                          only): further bases that serve the same files, tried when one fails,\n"
    "                          \";@notes LANGUAGE LINE\" for each line of each --notes FILE (UTF-8 text,\n"
    "                          LANGUAGE as the launcher names it: english, german, french): what the\n"
    "                          update brings, shown to players of that language when they are asked,\n"
    "                          \"patch_self|launcher|0\" with --self (the launcher's own files change),\n"
    "                          \"patch|NAME.ivp|<size>|<hash> ;@sha256 <SHA-256>\", hexadecimal,\n"
    "                          \"*\".\n"
    "With --key, each of the two files gets a detached signature FILE.sig (RSA PKCS#1 v1.5 over SHA-256, made\n"
    "by \"openssl dgst -sha256 -sign\"). When openssl fails, nothing of this run is left in OUT_DIR. Without\n"
    "--key nothing is signed, and every launcher that has a publisher.key refuses the update.\n"
    "The claims are comments to launchers that know nothing of them. A launcher with the publisher's key\n"
    "refuses a list for another SKU, language or version, one whose sequence number is below that of the\n"
    "last update it applied, one past its expiry date, and a file whose SHA-256 differs.\n"
    "\n"
    "With --manifest VERSION_NAME (SKU, language and the version of NEW_DIR joined by underscores, e.g.\n"
    "IVL3EP1_english_1.2), it also writes the manifest of NEW_DIR and a whole copy of each of its files:\n"
    "  version_name.manifest the manifest, VERSION_NAME in lower case: the base URL, the claims \";@sku\",\n"
    "                        \";@language\" and \";@version\", one line "
    "\"file|<path>|<size>|<SHA-256>|files/<SHA-256>\"\n"
    "                        for each file of NEW_DIR, \"*\" (the format is in "
    "launcher/update/repair/VersionManifest.h)\n"
    "  files/<SHA-256>       each file's bytes, named by their SHA-256 (the same bytes are stored once)\n"
    "With --key the manifest gets its signature too. Without --list and --old only the manifest is written.\n"
    "The launcher checks and repairs an installation against the manifest of its version (-verify) and\n"
    "fetches a file whole when a patch cannot apply to the file found.\n"
    "\n"
    "--check OLD_DIR NEW_DIR OUT_DIR does what a launcher of OLD_DIR would do with OUT_DIR, before upload:\n"
    "reads each list it would request, verifies every signature with the key (a signed update needs --key or\n"
    "--public-key), checks each patch file's size and hashes, applies the patches to a copy of OLD_DIR with\n"
    "the engine of patchw32.dll and compares the result with NEW_DIR byte for byte, folders included. It\n"
    "fails naming the first file that differs.\n"
    "--check-url BASE_URL OLD_DIR NEW_DIR does the same with what a server serves, after upload: BASE_URL is\n"
    "the BaseURL the launchers have (http://, https:// or ftp://). It fetches each list a launcher of OLD_DIR\n"
    "requests, where that launcher requests it, with its signature, the patch files the list names from the\n"
    "list's own base, and the manifests of both versions with their whole copies, then checks them as --check\n"
    "does. Every problem names its URL: a file the server does not have (HTTP 404, FTP 550), a page of the\n"
    "server's own where a list should be, a refusal (HTTP 403, 500 ...), a connection or certificate that fails.\n"
    "It also asks for the second half of a patch file (\"Range\"), and warns when the server does not answer\n"
    "with 206 and those bytes: launchers then start a cut download over. Exit code 0 when the update checks\n"
    "out, 1 when it does not, 2 for wrong arguments.\n"
    "--export-public-key FILE writes the public half of --key as the launcher installs it: publisher.key,\n"
    "DER SubjectPublicKeyInfo, in the installation folder.\n"
    "\n"
    "--resign LIST renews a published list in place: a new \";@sequence\" (the current time, or --sequence) and\n"
    "\";@expires\" (180 days from today, or --expires), everything else as it was, and a new LIST.sig. Upload\n"
    "both; the patch files stay as they are.\n";

// Everything the command line gives, kept as typed. ParseOptions fills it, CheckListTexts and
// CheckResignTexts validate the texts, ReadNotesFiles fills notes, and ChooseUpdate may still fill
// listName from the trees. Later steps may rely on a field only after main has run those steps in
// that order.
struct Options {
    std::string oldDir;
    std::string newDir;
    std::string outDir;
    std::string listName;
    std::string baseUrl;
    std::string keyFile;
    // --sequence and --expires stay text until PublishedList or Resign turns them into claims;
    // empty means the current time and 180 days from today.
    std::string sequence;
    std::string expires;
    std::vector<std::string> mirrors;
    std::vector<std::pair<std::string, std::string>> notesFiles;  // language, file
    std::vector<ReleaseNoteLine> notes;                           // read from notesFiles
    std::string manifest;
    std::string publicKey;
    std::string exportPublicKey;
    std::string resign;
    bool self = false;
    bool help = false;
    // Set by both --check and --check-url; a non-empty checkUrl is what tells the second apart.
    bool check = false;
    std::string checkUrl;
    bool replace = false;
};

// Returns 1, so a caller can return Fail(...) directly as the exit code of a refusal or failure,
// as against 2 for wrong arguments.
int Fail(const std::string& message) {
    std::fprintf(stderr, "patchpublish: %s\n", message.c_str());
    return 1;
}

// The weakest key the tool signs with.
constexpr unsigned kMinKeyBits = 2048;

// Like Fail, but follows the message with the whole usage text and returns 2, the exit code for
// wrong arguments.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "patchpublish: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// Reads argv once from left to right. A value flag given twice keeps its last value, while
// --mirror and --notes collect every occurrence in order. On false, problem holds the reason.
// --help stops the scan at once and ignores everything after it. The checks after the loop settle
// the mode in the order main dispatches: --check first, then --resign, then --export-public-key,
// then publishing.
bool ParseOptions(int argc, char** argv, Options& options, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        if (arg == "--self") {
            options.self = true;
            continue;
        }
        if (arg == "--replace") {
            options.replace = true;
            continue;
        }
        if (arg == "--mirror") {
            if (i + 1 >= argc) {
                problem = arg + " needs a value";
                return false;
            }
            options.mirrors.push_back(argv[++i]);
            continue;
        }
        if (arg == "--notes") {
            // --notes takes two values, argv[i + 1] and argv[i + 2], so both must exist before i
            // moves past them.
            if (i + 2 >= argc) {
                problem = "--notes needs LANGUAGE FILE";
                return false;
            }
            options.notesFiles.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
            continue;
        }
        if (arg == "--check-url") {
            // Three values follow. The URL's scheme is checked here, while the two folders are
            // read only by the check itself; outDir stays empty unless --out is also given.
            if (i + 3 >= argc) {
                problem = "--check-url needs BASE_URL OLD_DIR NEW_DIR";
                return false;
            }
            options.check = true;
            options.checkUrl = argv[++i];
            options.oldDir = argv[++i];
            options.newDir = argv[++i];
            // Only what a launcher can request from: a folder base is checked with --check.
            const std::string& url = options.checkUrl;
            if (!IsMirrorScheme(url)) {
                problem = "--check-url takes an http://, https:// or ftp:// location; check a folder with --check";
                return false;
            }
            continue;
        }
        if (arg == "--check") {
            if (i + 3 >= argc) {
                problem = "--check needs OLD_DIR NEW_DIR OUT_DIR";
                return false;
            }
            options.check = true;
            options.oldDir = argv[++i];
            options.newDir = argv[++i];
            options.outDir = argv[++i];
            continue;
        }
        // Every other flag takes exactly one value: the pointer picks the field it goes into, and
        // a flag missing from this chain is unknown.
        std::string* value = arg == "--old"                 ? &options.oldDir
                             : arg == "--new"               ? &options.newDir
                             : arg == "--out"               ? &options.outDir
                             : arg == "--list"              ? &options.listName
                             : arg == "--base-url"          ? &options.baseUrl
                             : arg == "--key"               ? &options.keyFile
                             : arg == "--sequence"          ? &options.sequence
                             : arg == "--expires"           ? &options.expires
                             : arg == "--manifest"          ? &options.manifest
                             : arg == "--public-key"        ? &options.publicKey
                             : arg == "--export-public-key" ? &options.exportPublicKey
                             : arg == "--resign"            ? &options.resign
                                                            : nullptr;
        if (!value) {
            problem = "unknown argument " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            problem = arg + " needs a value";
            return false;
        }
        *value = argv[++i];
    }
    // --check and --check-url need none of the publishing requirements below.
    if (options.check) return true;
    if (!options.resign.empty()) {
        if (options.keyFile.empty()) problem = "--resign needs the private key as --key";
        return !options.keyFile.empty();
    }
    if (!options.exportPublicKey.empty()) {
        if (options.keyFile.empty()) problem = "--export-public-key needs the private key as --key";
        return !options.keyFile.empty();
    }
    // Publishing needs --new, --out and --base-url. --old may be missing only in a manifest-only
    // run, e.g. --new N --out O --base-url U --manifest IVL3EP1_english_1.2.
    if (options.newDir.empty() || options.outDir.empty() || options.baseUrl.empty() ||
        (options.manifest.empty() && options.oldDir.empty())) {
        problem = "--new, --out and --base-url are required, and --old unless --manifest is given";
        return false;
    }
    if (options.oldDir.empty() && !options.listName.empty()) {
        problem = "--list needs --old";
        return false;
    }
    return true;
}

// "<SKU>_<language>_<version>": the SKU and the language end at the first two underscores.
bool SplitListName(const std::string& name, std::string& sku, std::string& language, std::string& version) {
    const size_t first = name.find('_');
    const size_t second = first == std::string::npos ? first : name.find('_', first + 1);
    // Refuses an empty SKU (leading underscore), an empty language (two underscores together), an
    // empty version (trailing underscore) and fewer than two underscores. For IVL3EP1_english_1.1,
    // first is 7 and second 15, giving IVL3EP1, english and 1.1. Further underscores stay in the
    // version: a_b_c_d gives version c_d.
    if (first == 0 || second == std::string::npos || second == first + 1 || second + 1 == name.size()) return false;
    sku = name.substr(0, first);
    language = name.substr(first + 1, second - first - 1);
    version = name.substr(second + 1);
    return true;
}

// Declared ahead because CheckListTexts and CheckResignTexts compare against today's date before
// the definition below.
std::string DateInDays(int days);

// Where the launcher can fetch an update from: a location in a scheme it speaks (the one rule that mirrors
// follow too), or a full Windows folder path (a drive's folder, or a share), as a disc or a network folder
// is named. Anything else (a typo in the scheme, a relative path) would leave every player without it.
bool IsUpdateBase(const std::string& base) {
    // A base that ReadMirrorClaim accepts as a mirror is accepted here too, so the base URL and
    // the mirrors share one rule for schemes.
    if (!ReadMirrorClaim(base).empty()) return true;
    // C:\games and C:/games pass; C:games and a bare C: do not, since the third character must be
    // a slash.
    const bool drive = base.size() >= 3 && std::isalpha(static_cast<unsigned char>(base[0])) && base[1] == ':' &&
                       (base[2] == '\\' || base[2] == '/');
    // \\server\share passes; a name that starts with three backslashes does not.
    const bool share = base.size() >= 3 && base[0] == '\\' && base[1] == '\\' && base[2] != '\\';
    return drive || share;
}

// The list's reader splits fields at "|", cuts comments at ";" and trims blanks; a name that any of this
// would change could never be found again, and a base URL must stay one line that is not an HTML page.
bool CheckListTexts(const Options& options, std::string& problem) {
    // An empty name, as when --list or --manifest is not given, holds none of these characters and
    // passes. main calls this function again once ChooseUpdate has filled listName from the SkuDef
    // files.
    for (const std::string& name : {options.listName, options.manifest}) {
        if (name.find_first_of("|;/\\\r\n\t ") != std::string::npos || name == "." || name == "..") {
            problem = "--list and --manifest NAME must be plain file names without |, ;, slashes or blanks";
            return false;
        }
    }
    std::string sku, language, version;
    if (!options.manifest.empty() && !SplitListName(options.manifest, sku, language, version)) {
        problem = "--manifest must be SKU_LANGUAGE_VERSION";
        return false;
    }
    const std::string& base = options.baseUrl;
    // baseUrl cannot be empty here, because ParseOptions requires --base-url for publishing, so
    // base[0] is a real character.
    if (base.find_first_of("\r\n") != std::string::npos || base[0] == '<') {
        problem = "--base-url must be one line that does not begin with <";
        return false;
    }
    uint32_t sequence = 0;
    if (!options.sequence.empty() && !ReadSequenceClaim(options.sequence, sequence)) {
        problem = "--sequence must be a decimal number below 4294967296";
        return false;
    }
    // ReadDateClaim gives 0 for text it cannot read as a date, which is why 0 is taken as the
    // failure.
    if (!options.expires.empty() && ReadDateClaim(options.expires) == 0) {
        problem = "--expires must be a date YYYY-MM-DD";
        return false;
    }
    // A list whose end has come is refused by every launcher the moment it reads it.
    if (!options.expires.empty() && ReadDateClaim(options.expires) <= ReadDateClaim(DateInDays(0))) {
        problem = "--expires " + options.expires +
                  " is not after today (UTC): every launcher would refuse the list at once; give a later date, "
                  "or leave --expires out for 180 days from today";
        return false;
    }
    if (!IsUpdateBase(base)) {
        problem = "--base-url " + base +
                  " is neither an http://, https:// or ftp:// location nor a full folder path (X:\\folder or "
                  "\\\\server\\share): players' launchers could not find the update there";
        return false;
    }
    for (const std::string& mirror : options.mirrors) {
        if (ReadMirrorClaim(mirror).empty()) {
            problem = "--mirror must be one http://, https:// or ftp:// location without blanks: " + mirror;
            return false;
        }
    }
    // The count is checked after each mirror was read, so a malformed mirror is named even when
    // there are also too many.
    if (options.mirrors.size() > kMaxMirrors) {
        problem = "at most " + std::to_string(kMaxMirrors) + " --mirror locations";
        return false;
    }
    return true;
}

// The lines of each --notes file, as the claims they become: a line the launcher would not read back the
// same is refused, naming it, rather than left out of what players see.
bool ReadNotesFiles(Options& options, std::string& problem) {
    // Every line of every file becomes one ReleaseNoteLine, in the order of the files on the
    // command line and of the lines within each.
    for (const auto& [language, file] : options.notesFiles) {
        std::string text;
        if (!ReadWholeFile(file, text)) {
            problem = "--notes " + file + " cannot be read";
            return false;
        }
        size_t number = 0;
        size_t start = 0;
        // The loop ends when start reaches the end, so a final newline adds no empty line.
        // "a\r\nb\n" gives the two lines a and b, and number counts from 1 for the message.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            while (!line.empty() && line.back() == ' ') line.pop_back();  // the reader drops them too
            ReleaseNoteLine note;
            // The note is made by parsing the language, a blank and the line exactly as the list
            // reader would. A language that does not come back unchanged is refused, as is a line
            // that does not parse.
            if (!ReadNotesClaim(language + " " + line, note) || note.language != language) {
                problem = "--notes " + language + " " + file + ": line " + std::to_string(number) +
                          " cannot be a note: the language must be a lower-case name of letters, and a line at "
                          "most " + std::to_string(kMaxNoteLineBytes) + " bytes without tabs or other control "
                          "characters";
                return false;
            }
            options.notes.push_back(note);
        }
    }
    // The limit applies to the lines of all files together, counted after every file was read.
    if (options.notes.size() > kMaxNoteLines) {
        problem = "--notes: " + std::to_string(options.notes.size()) + " lines in all, at most " +
                  std::to_string(kMaxNoteLines);
        return false;
    }
    return true;
}

// The values --resign takes must read as the claims they become, and the end date must lie ahead.
bool CheckResignTexts(const Options& options, std::string& problem) {
    uint32_t sequence = 0;
    if (!options.sequence.empty() && !ReadSequenceClaim(options.sequence, sequence)) {
        problem = "--sequence must be a decimal number below 4294967296";
        return false;
    }
    // Unlike CheckListTexts there is no separate test for an unreadable date. ReadDateClaim gives
    // such a date 0, which is not after today's value either.
    if (!options.expires.empty() && ReadDateClaim(options.expires) <= ReadDateClaim(DateInDays(0))) {
        problem = "--expires must be a date YYYY-MM-DD after today (UTC)";
        return false;
    }
    return true;
}

// Adds days times 86400 seconds to the current time and formats the result as a UTC date
// YYYY-MM-DD. DateInDays(0) is today and DateInDays(180) the default end of a list. The 16-byte
// buffer holds the ten characters and the terminator.
std::string DateInDays(int days) {
    const std::time_t then = std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60;
    std::tm parts = {};
    gmtime_r(&then, &parts);
    char text[16];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &parts);
    return text;
}

bool WriteFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // The stream's state after close also covers a write or flush that failed, so a full disk is
    // reported rather than a cut file passing as written.
    return static_cast<bool>(out);
}

// The list this run publishes: the base as given, the claims a launcher with the key needs (comment lines
// older launchers skip), the self-update's announcement and the patch. A NAME that does not split into
// SKU, language and version gives no claims of the request: such a list serves only launchers without the
// key.
PatchList PublishedList(const Options& options, const std::string& patchName, const std::vector<uint8_t>& patch) {
    PatchList list;
    list.baseUrl = options.baseUrl + "/";  // as the reader gives it
    PatchListClaims& claims = list.claims;
    // Only a name that splits sets sku, language and fromVersion, and only then are sequence,
    // expires and toVersion filled in. Mirrors, notes and the entries below are written either
    // way.
    if (SplitListName(options.listName, claims.sku, claims.language, claims.fromVersion)) {
        claims.sequence = static_cast<uint32_t>(std::time(nullptr));
        // CheckListTexts has already refused a --sequence that does not read, so when one is given
        // the parse succeeds and overwrites the current time.
        claims.hasSequence = options.sequence.empty() || ReadSequenceClaim(options.sequence, claims.sequence);
        claims.expires = ReadDateClaim(options.expires.empty() ? DateInDays(180) : options.expires);
        // The version the list leaves: its manifest, published in the same run, has the whole files.
        std::string toSku, toLanguage;
        // Without --manifest the split fails and toVersion stays as it was, so no ";@to" version
        // is claimed. The manifest's SKU and language go into throwaway strings.
        SplitListName(options.manifest, toSku, toLanguage, claims.toVersion);
    }
    // Mirrors are claims too: older launchers skip them, and with a key they are signed with the list.
    for (const std::string& mirror : options.mirrors) claims.mirrors.push_back(mirror + "/");
    claims.notes = options.notes;
    // The self-update entry is pushed before the patch entry, so it comes first in the list.
    if (options.self) {
        PatchEntry self;
        self.op = OpPatchSelf;
        self.name = "launcher";
        list.entries.push_back(self);
    }
    PatchEntry entry;
    entry.op = OpPatch;
    entry.name = patchName;
    // PublishList refuses a patch above 0x7FFFFFFF bytes before this point, so the cast to the
    // signed 32-bit size keeps the value.
    entry.size = static_cast<int32_t>(patch.size());
    // Two digests of the same bytes: the list's own hash field, and the SHA-256 claim that a
    // launcher with the key checks.
    entry.hash = PatchFileHash(patch.data(), patch.size());
    entry.sha256 = Sha256Hex(patch.data(), patch.size());
    list.entries.push_back(entry);
    return list;
}

// Turns the paths into the strings SignFile takes. False means openssl could not sign, and every
// caller answers that by removing what it wrote.
bool Sign(const std::string& keyFile, const fs::path& file, const fs::path& signature) {
    return SignFile(keyFile, file.string(), signature.string());
}

void RemoveFiles(const std::vector<fs::path>& files) {
    // Errors are ignored, so removing a file that was never written, such as the signature of an
    // unsigned run, is harmless.
    std::error_code ignored;
    for (const fs::path& file : files) fs::remove(file, ignored);
}

// Every file below the tree, as the patch names them: "\\" between folders, sorted.
bool ListTree(const fs::path& root, std::vector<std::pair<std::string, fs::path>>& files, std::string& problem) {
    std::error_code error;
    // The loop also stops at the iterator's first error, whether from opening root or from
    // stepping; that error is reported below.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // Only regular files are listed; folders and other entries give no name of their own.
        if (!it->is_regular_file()) continue;
        // A file at data/maps/a.dat below root becomes data\maps\a.dat, the form the patch uses.
        std::string path = fs::relative(it->path(), root).generic_string();
        for (char& c : path)
            if (c == '/') c = '\\';
        // A name that IsSafePatchPath rejects, or that holds the list's field separator |, stops
        // the whole listing rather than being skipped.
        if (!IsSafePatchPath(path) || path.find('|') != std::string::npos) {
            problem = path + ": not a name an installation can hold";
            return false;
        }
        files.emplace_back(path, it->path());
    }
    if (error) {
        problem = "cannot list " + root.string() + ": " + error.message();
        return false;
    }
    // Sorted by name, so the manifest lines come in the same order from one run to the next.
    std::sort(files.begin(), files.end());
    return true;
}

// The manifest of the new tree and the whole copies of its files; the path of the manifest written.
// The bytes of a file written earlier; empty when there is none.
std::string ExistingText(const fs::path& file) {
    // A missing file and an empty one both give an empty string, which the callers take as nothing
    // published yet.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compares entry by entry, so the same files in another order count as different. The whole-copy
// name is not compared, since it is files/ followed by the SHA-256, which is.
bool SameFiles(const std::vector<ManifestFile>& a, const std::vector<ManifestFile>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].size != b[i].size || a[i].sha256 != b[i].sha256) return false;
    return true;
}

// A version once published is what its players have: a manifest of the same version with other files would
// make -verify call their installations damaged. Only --replace, for a version no player has taken yet,
// writes over it.
bool RefusesToReplaceManifest(const Options& options, const fs::path& file, const VersionManifest& manifest,
                              std::string& problem) {
    const std::string text = ExistingText(file);
    // With no earlier manifest, or with --replace, the write goes ahead.
    if (text.empty() || options.replace) return false;
    VersionManifest existing;
    std::string unread;
    // Publishing the same tree again passes, because the earlier manifest parses and holds the
    // same paths, sizes and hashes. An earlier manifest that does not parse is refused like one
    // with other files.
    if (ParseManifestText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), existing, unread) &&
        SameFiles(existing.files, manifest.files))
        return false;
    problem = "refused: " + file.string() + " already describes version " + manifest.version +
              " with other files: players who took it would see their own files as damaged. Publish the "
              "changed tree as a higher version, or give --replace if no player has taken " +
              manifest.version + " yet";
    return true;
}

bool PublishManifest(const Options& options, fs::path& manifestFile, std::string& problem) {
    VersionManifest manifest;
    // CheckListTexts has already refused a --manifest that does not split, so the result is not
    // tested here.
    SplitListName(options.manifest, manifest.sku, manifest.language, manifest.version);
    manifest.baseUrl = options.baseUrl;
    std::vector<std::pair<std::string, fs::path>> files;
    if (!ListTree(options.newDir, files, problem)) return false;
    const fs::path wholeFolder = fs::path(options.outDir) / "files";
    std::error_code error;
    fs::create_directories(wholeFolder, error);
    if (error) {
        problem = "cannot create " + wholeFolder.string() + ": " + error.message();
        return false;
    }
    for (const auto& [path, source] : files) {
        ManifestFile file;
        file.path = path;
        // FileSha256 also gives the file's size; an empty hash means the file could not be read.
        file.sha256 = FileSha256(source, file.size);
        if (file.sha256.empty()) {
            problem = "cannot read " + source.string();
            return false;
        }
        file.whole = "files/" + file.sha256;
        const fs::path whole = wholeFolder / file.sha256;
        // A copy whose name already exists is kept. Its name is the SHA-256 of its bytes, so
        // identical files in this tree, or a copy from an earlier run, are stored once. The copies
        // are made before the refusal check below, so a refused run may leave some of them behind.
        if (!fs::exists(whole, error) && !fs::copy_file(source, whole, error)) {
            problem = "cannot write " + whole.string() + ": " + error.message();
            return false;
        }
        manifest.files.push_back(std::move(file));
    }
    const fs::path target =
        fs::path(options.outDir) / ManifestFileName(manifest.sku, manifest.language, manifest.version);
    if (RefusesToReplaceManifest(options, target, manifest, problem)) return false;
    // manifestFile is set only after the refusal check has passed. Callers that remove it on a
    // later failure therefore never remove a manifest published by an earlier run.
    manifestFile = target;
    const std::string text = ManifestText(manifest);
    if (!WriteFile(manifestFile, text.data(), text.size())) {
        problem = "cannot write " + manifestFile.string();
        return false;
    }
    return true;
}

int PublishManifestOf(const Options& options, fs::path& manifestFile) {
    std::string problem;
    if (!PublishManifest(options, manifestFile, problem)) return Fail(problem);
    const fs::path manifestSignature = manifestFile.string() + ".sig";
    // A signature from an earlier run would not match the new manifest, so it goes first; without
    // --key the manifest then stands unsigned.
    RemoveFiles({manifestSignature});
    if (!options.keyFile.empty() && !Sign(options.keyFile, manifestFile, manifestSignature)) {
        // Launchers with the key refuse a manifest that has no signature, so neither file stays
        // when openssl fails.
        RemoveFiles({manifestFile, manifestSignature});
        return Fail("openssl could not sign with " + options.keyFile + "; no manifest was published");
    }
    std::printf("%s\n", manifestFile.string().c_str());
    return 0;
}

// Declared ahead because Publish, defined before it, calls it.
int PublishList(const Options& options);

// What the patch changes, file by file, as the publisher should see it before uploading.
void PrintSummary(const std::vector<uint8_t>& patch, const std::string& patchName) {
    std::vector<PatchRecord> records;
    std::string error;
    // A patch that ReadPatch cannot read prints no summary; the patch has already been written by
    // then.
    if (!ReadPatch(patch.data(), patch.size(), records, error)) return;
    // counts is indexed by each record's PatchChange value, and the totals line prints slots 1, 2
    // and 3 as added, deleted and patched.
    int counts[4] = {};
    for (const PatchRecord& record : records) {
        ++counts[int(record.change)];
        const char* what = record.change == PatchChange::Add      ? "added  "
                           : record.change == PatchChange::Delete ? "deleted"
                                                                  : "patched";
        std::printf("  %s %s\n", what, record.path.c_str());
    }
    std::printf("%s: %zu bytes, %d added, %d deleted, %d patched\n", patchName.c_str(), patch.size(), counts[1],
                counts[2], counts[3]);
}

// Whether a reads as a lower version than b when the numbers between the dots are taken as numbers
// ("1.9" below "1.10"); parts that are not plain numbers compare as text.
bool NumericallyLower(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    // Walks both strings one dot-separated part at a time. For 1.9 against 1.10, the parts 1 and 1
    // are equal; then 9 and 10 are both numbers, and 9 < 10 gives true.
    while (i < a.size() && j < b.size()) {
        const size_t aEnd = std::min(a.find('.', i), a.size());
        const size_t bEnd = std::min(b.find('.', j), b.size());
        const std::string left = a.substr(i, aEnd - i);
        const std::string right = b.substr(j, bEnd - j);
        // Parts of fewer than ten digits fit an unsigned long, so stoul cannot overflow. A longer
        // part, or one with a non-digit, falls back to comparing as text.
        const bool numbers = !left.empty() && !right.empty() && left.size() < 10 && right.size() < 10 &&
                             std::all_of(left.begin(), left.end(), ::isdigit) &&
                             std::all_of(right.begin(), right.end(), ::isdigit);
        if (numbers && std::stoul(left) != std::stoul(right)) return std::stoul(left) < std::stoul(right);
        if (!numbers && left != right) return left < right;
        i = aEnd + 1;
        j = bEnd + 1;
    }
    // When one side runs out, the one with less left over is lower. For 1.2 against 1.2.1, i ends
    // at 4, past a's 3 characters, and j at 4 of b's 5, so 0 < 1 and 1.2 is lower.
    return a.size() - std::min(i, a.size()) < b.size() - std::min(j, b.size());
}

// The launcher takes the version that sorts highest as text; a publisher counting 1.9, 1.10 means otherwise.
void WarnAboutVersionOrder(const std::string& from, const std::string& to) {
    // Warns only when the new version is below the old one read as numbers, for example from 1.10
    // to 1.9: as text 1.9 sorts higher, but 9 < 10.
    if (!NumericallyLower(to, from)) return;
    std::fprintf(stderr,
                 "patchpublish: WARNING: %s sorts above %s only as text, which is how a launcher compares versions; "
                 "read as numbers it is lower. If %s is meant to be the newer version, name both so that they "
                 "sort as text (for example 1.09 and 1.10)\n",
                 to.c_str(), from.c_str(), to.c_str());
}

// The update this run publishes, taken from the trees: the one --list names, or the only one they hold.
bool ChooseUpdate(Options& options, std::string& problem) {
    std::vector<PlannedUpdate> updates;
    // PlanUpdates reads the candidate updates from both trees and sets problem itself when it
    // fails.
    if (!PlanUpdates(options.oldDir, options.newDir, updates, problem)) return false;
    const PlannedUpdate* chosen = nullptr;
    if (!options.listName.empty()) {
        chosen = FindPlannedUpdate(updates, options.listName, false);
        if (!chosen) {
            problem = "no launcher of " + options.oldDir + " requests the list " + options.listName +
                      "; its trees give: " + ListNames(updates);
            return false;
        }
    } else if (updates.size() == 1) {
        // Without --list, a single candidate is taken. Its name becomes listName, which later
        // steps use for the patch and list file names.
        chosen = &updates[0];
        options.listName = chosen->ListName();
    } else {
        problem = "the trees hold several SKUs or languages; pick one with --list: " + ListNames(updates);
        return false;
    }
    // A typed --manifest must name, ignoring ASCII case, the new version of the chosen update, so
    // the list's ";@to" claim and the manifest agree.
    if (!options.manifest.empty() && !EqualIgnoringAsciiCase(options.manifest, chosen->ManifestName())) {
        problem = "--manifest " + options.manifest + " is not the version " + options.newDir +
                  " holds: " + chosen->ManifestName();
        return false;
    }
    std::printf("update %s %s: %s -> %s\n", chosen->sku.c_str(), chosen->language.c_str(), chosen->fromVersion.c_str(),
                chosen->toVersion.c_str());
    // Only a warning: the launcher's text order decides, and the publisher may mean it that way.
    WarnAboutVersionOrder(chosen->fromVersion, chosen->toVersion);
    return true;
}

// A manifest published alone names a version the tree really is.
bool CheckManifestName(const Options& options, std::string& problem) {
    std::vector<TreeVersion> versions;
    // A manifest-only run has no old tree to plan from, so the name is checked against the
    // versions read from the new tree alone, ignoring ASCII case.
    if (!ReadTreeVersions(options.newDir, "", versions, problem)) return false;
    for (const TreeVersion& version : versions)
        if (EqualIgnoringAsciiCase(version.sku + "_" + version.language + "_" + version.version, options.manifest))
            return true;
    // With no match, every version found goes into the message, or "none".
    std::string names;
    for (const TreeVersion& version : versions)
        names += (names.empty() ? "" : ", ") + version.sku + "_" + version.language + "_" + version.version;
    problem = "--manifest " + options.manifest + " is not a version " + options.newDir +
              " holds (from its newest SkuDef files: " + (names.empty() ? "none" : names) + ")";
    return false;
}

// The manifest first: when the list cannot be published, the manifest of this run goes too (the whole
// copies, named by their bytes, may stay).
int Publish(const Options& options) {
    fs::path manifestFile;
    // With --manifest, the manifest is written and signed first; a manifest-only run, with no
    // listName, ends there.
    if (!options.manifest.empty()) {
        const int status = PublishManifestOf(options, manifestFile);
        if (status != 0 || options.listName.empty()) return status;
    }
    const int status = PublishList(options);
    // If the list fails after the manifest was written, this run's manifest and its signature are
    // removed, so a failed run leaves no new manifest behind.
    if (status != 0 && !manifestFile.empty()) RemoveFiles({manifestFile, manifestFile.string() + ".sig"});
    return status;
}

// Whether the list written earlier at file names a patch other than the one with this SHA-256.
bool PublishedWithAnotherPatch(const fs::path& file, const std::string& sha256) {
    const std::string text = ExistingText(file);
    // With nothing published there yet, the write goes ahead.
    if (text.empty()) return false;
    PatchList existing;
    // A file there that does not parse as a list with patches counts as another patch, so only
    // --replace writes over it.
    if (ParsePatchListText(existing, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr) !=
        PatchesAvailable)
        return true;
    for (const PatchEntry& entry : existing.entries)
        if (entry.op == OpPatch && entry.sha256 != sha256) return true;
    return false;
}

int PublishList(const Options& options) {
    std::vector<uint8_t> patch;
    std::string error;
    // The patch is built in memory before anything is written, so a failed build leaves OUT_DIR
    // untouched.
    if (!BuildTreePatch(options.oldDir, options.newDir, patch, error)) return Fail(error);
    // The list's size field is a signed 32-bit number.
    if (patch.size() > 0x7FFFFFFFu) return Fail("the patch is larger than a patch list can describe");

    std::error_code fsError;
    fs::create_directories(options.outDir, fsError);
    if (fsError) return Fail("cannot create " + options.outDir + ": " + fsError.message());

    // The patch file keeps the case of listName, while the list file is lowered because the
    // launcher asks for the lower-case name.
    const std::string patchName = options.listName + ".ivp";
    const fs::path patchFile = fs::path(options.outDir) / patchName;
    const fs::path listFile = fs::path(options.outDir) / (AsciiLowered(options.listName) + ".patchinfo");
    const fs::path patchSignature = patchFile.string() + ".sig";
    const fs::path listSignature = listFile.string() + ".sig";
    // The existing list is compared with the SHA-256 of the patch just built; a different patch is
    // refused unless --replace is given.
    if (!options.replace && PublishedWithAnotherPatch(listFile, Sha256Hex(patch.data(), patch.size())))
        return Fail("refused: " + listFile.string() + " already brings " + options.listName +
                    " to another new tree: players who took it keep that one. Publish the changed tree as a higher "
                    "version, or give --replace if no player has taken this update yet");
    // Signatures of an earlier run would not match the files written now.
    RemoveFiles({patchSignature, listSignature});

    // The list text is made from the patch bytes before either file is written, so its size and
    // hashes describe exactly what is written next.
    const std::string list = WritePatchListText(PublishedList(options, patchName, patch));
    // Both files are removed on failure, not only the one that failed, so no list is left naming a
    // patch that is not there.
    if (!WriteFile(patchFile, patch.data(), patch.size()) || !WriteFile(listFile, list.data(), list.size())) {
        RemoveFiles({patchFile, listFile});
        return Fail("cannot write into " + options.outDir);
    }
    if (!options.keyFile.empty() &&
        !(Sign(options.keyFile, patchFile, patchSignature) && Sign(options.keyFile, listFile, listSignature))) {
        RemoveFiles({patchFile, listFile, patchSignature, listSignature});
        return Fail("openssl could not sign with " + options.keyFile + "; nothing was published");
    }
    // Prints the list's path and text, then what the patch changes, for the publisher to look over
    // before uploading.
    std::printf("%s\n%s", listFile.string().c_str(), list.c_str());
    PrintSummary(patch, patchName);
    return 0;
}

}  // namespace

namespace {

int Check(const Options& options) {
    UpdateCheckOptions check{options.oldDir,   options.newDir,  options.outDir,
                             options.checkUrl, options.keyFile, options.publicKey};
    std::vector<std::string> report;
    std::string problem;
    // CheckPublishedUpdate does the work; in a --check-url run, outDir stays empty unless --out
    // was also given.
    const bool good = CheckPublishedUpdate(check, report, problem);
    // The report is printed whether or not the check passed, so a failure shows the steps that led
    // up to it.
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
    if (!good) return Fail("check failed: " + problem);
    const std::string update = options.checkUrl.empty() ? "the update" : "the update at " + options.checkUrl;
    // Either key counts as signed, since CheckPublishedUpdate received both for verifying the
    // signatures.
    if (!options.keyFile.empty() || !options.publicKey.empty()) {
        std::printf("patchpublish: %s checks out, signed\n", update.c_str());
        return 0;
    }
    // Without a key only an unsigned update passes: said as such, never as a plain pass.
    std::printf("patchpublish: %s checks out UNSIGNED: every launcher that has publisher.key refuses it\n",
                update.c_str());
    std::error_code ignored;
    // Checked only for an unsigned update: a new tree that installs publisher.key makes its
    // players refuse unsigned updates from then on.
    if (std::filesystem::exists(std::filesystem::path(options.newDir) / "publisher.key", ignored))
        std::fprintf(stderr,
                     "patchpublish: WARNING: the new tree carries publisher.key, so its players take only signed "
                     "updates: publish with --key and check with --key or --public-key\n");
    return 0;
}

// A published list made valid again without a new patch: its claims are read back, its sequence number
// (the current time unless --sequence) and its end date (180 days unless --expires) renewed, and the list
// written again through a new name and moved over the old one, then signed. Launchers that took the
// list before take it again; no file it names changes.
int Resign(const Options& options) {
    std::ifstream in(options.resign, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PatchList list;
    // A file that cannot be opened sets failbit without eof, so it is refused here. Reading to the
    // end sets eof, which is no error.
    if (!in.good() && !in.eof()) return Fail("refused: " + options.resign + " cannot be read");
    // A list without a ";@sequence" claim is refused, since it has no number to raise.
    if (ParsePatchListText(list, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr) !=
            PatchesAvailable ||
        !list.claims.hasSequence)
        return Fail("refused: " + options.resign + " is no patch list with a sequence number to renew");
    const uint32_t before = list.claims.sequence;
    list.claims.sequence = static_cast<uint32_t>(std::time(nullptr));
    // CheckResignTexts has already refused an unreadable --sequence, so the parse replaces the
    // current time.
    if (!options.sequence.empty()) ReadSequenceClaim(options.sequence, list.claims.sequence);
    list.claims.expires = ReadDateClaim(options.expires.empty() ? DateInDays(180) : options.expires);
    // The new number must be above the old one. A list at 500 given --sequence 400, or 500 again,
    // is refused before anything is written.
    if (list.claims.sequence <= before)
        return Fail("refused: the new sequence number " + std::to_string(list.claims.sequence) +
                    " is not above the list's " + std::to_string(before) + ": give a higher --sequence");
    const fs::path file = options.resign;
    // The new text goes to LIST.new first and is renamed over LIST only once written whole, so a
    // failed write leaves the old list in place.
    const fs::path fresh = file.string() + ".new";
    const fs::path signature = file.string() + ".sig";
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    const std::string written = WritePatchListText(list);
    out.write(written.data(), static_cast<std::streamsize>(written.size()));
    out.close();
    std::error_code error;
    // The comma expression runs the rename only when the write succeeded, then tests the error the
    // rename set.
    if (!out || (fs::rename(fresh, file, error), error)) {
        RemoveFiles({fresh});
        return Fail("could not write " + file.string());
    }
    // By this point the renamed list has already replaced the old one, so a signing failure leaves
    // no list at all.
    if (!Sign(options.keyFile, file, signature)) {
        // A list without its signature is refused by every launcher that has the key: neither is left.
        RemoveFiles({file, signature});
        return Fail("openssl could not sign " + file.string() + "; the list was removed, publish it again");
    }
    // expires is printed as the number ReadDateClaim gave, not as a date.
    std::printf("%s: sequence %u, expires %u\n", file.string().c_str(), list.claims.sequence, list.claims.expires);
    return 0;
}

int ExportPublicKey(const Options& options) {
    // Reads the private key from keyFile and writes its public half to the --export-public-key
    // path; any failure is reported as an unreadable key.
    if (!WritePublicKey(options.keyFile, options.exportPublicKey, true))
        return Fail("openssl could not read the private key " + options.keyFile);
    std::printf("%s\n", options.exportPublicKey.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem;
    // Exit codes follow the usage text: 2 for arguments that do not parse or read, 1 for a refusal
    // or failure, 0 for success.
    if (!ParseOptions(argc, argv, options, problem)) return UsageError(problem);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // --check and --check-url run before the key-strength test, so they take a key of any size.
    if (options.check) return Check(options);
    // A key that players' launchers trust for years must be strong enough to stay unforgeable.
    if (!options.keyFile.empty()) {
        const unsigned bits = KeyBits(options.keyFile);
        // A key that cannot be read fails where it is used, which removes whatever an earlier run left.
        if (bits != 0 && bits < kMinKeyBits)
            return Fail("refused: the key has " + std::to_string(bits) + " bits; make one of " +
                        std::to_string(kMinKeyBits) +
                        " bits or more (openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048)");
    }
    // Exporting and renewing need no trees, so they run before the texts and trees of publishing
    // are checked.
    if (!options.exportPublicKey.empty()) return ExportPublicKey(options);
    if (!options.resign.empty()) {
        if (!CheckResignTexts(options, problem)) return UsageError(problem);
        return Resign(options);
    }
    // The typed texts are checked before any tree is read; a failure here is an argument error
    // with exit code 2.
    if (!CheckListTexts(options, problem)) return UsageError(problem);
    if (!ReadNotesFiles(options, problem)) return Fail("refused: " + problem);
    // With --old the update is planned from both trees, which may fill listName; without it only
    // the manifest name is checked against the new tree.
    if (!options.oldDir.empty() ? !ChooseUpdate(options, problem) : !CheckManifestName(options, problem))
        return Fail("refused: " + problem);
    // A name taken from the trees' SkuDef files passes the same rules as a typed one.
    if (!CheckListTexts(options, problem)) return Fail("refused: the name from the SkuDef files: " + problem);
    // Unsigned publishing still goes ahead; only this warning on stderr marks it.
    if (options.keyFile.empty())
        std::fprintf(stderr,
                     "patchpublish: WARNING: no --key: nothing is signed, and every launcher that has a\n"
                     "patchpublish: WARNING: publisher.key installed refuses this update as forged.\n");
    return Publish(options);
}
