// patchpublish: turns two installation trees into what an update folder or server publishes: one patch
// file, the patch list that names it with its size and hash, the manifest of the new version with a whole
// copy of each of its files, and, with a key, their signatures.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/update/list/PatchHash.h"
#include "launcher/update/list/PatchListText.h"
#include "launcher/update/repair/VersionManifest.h"
#include "patchkit/PatchFormat.h"
#include "patchkit/PatchBuilder.h"
#include "patchkit/Sha256.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: patchpublish --old OLD_DIR --new NEW_DIR --out OUT_DIR --list NAME --base-url URL\n"
    "                    [--self] [--key PRIVATE_KEY.pem] [--sequence N] [--expires YYYY-MM-DD]\n"
    "                    [--mirror URL]...\n"
    "                    [--manifest VERSION_NAME]\n"
    "       patchpublish --new NEW_DIR --out OUT_DIR --base-url URL --manifest VERSION_NAME [--key KEY.pem]\n"
    "       patchpublish --help\n"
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
    "                          \"patch_self|launcher|0\" with --self (the launcher's own files change),\n"
    "                          \"patch|NAME.ivp|<size>|<hash> ;@sha256 <SHA-256>\", hexadecimal,\n"
    "                          \"*\".\n"
    "With --key, each of the two files gets a detached signature FILE.sig (RSA PKCS#1 v1.5 over SHA-256, made\n"
    "by \"openssl dgst -sha256 -sign\"). When openssl fails, nothing of this run is left in OUT_DIR.\n"
    "NAME is the product's SKU, language and installed version joined by underscores, e.g. ivl3_english_1.1.\n"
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
    "fetches a file whole when a patch cannot apply to the file found.\n";

struct Options {
    std::string oldDir;
    std::string newDir;
    std::string outDir;
    std::string listName;
    std::string baseUrl;
    std::string keyFile;
    std::string sequence;
    std::string expires;
    std::vector<std::string> mirrors;
    std::string manifest;
    bool self = false;
    bool help = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "patchpublish: %s\n", message.c_str());
    return 1;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "patchpublish: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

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
        if (arg == "--mirror") {
            if (i + 1 >= argc) {
                problem = arg + " needs a value";
                return false;
            }
            options.mirrors.push_back(argv[++i]);
            continue;
        }
        std::string* value = arg == "--old"        ? &options.oldDir
                             : arg == "--new"      ? &options.newDir
                             : arg == "--out"      ? &options.outDir
                             : arg == "--list"     ? &options.listName
                             : arg == "--base-url" ? &options.baseUrl
                             : arg == "--key"      ? &options.keyFile
                             : arg == "--sequence" ? &options.sequence
                             : arg == "--expires"  ? &options.expires
                             : arg == "--manifest" ? &options.manifest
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
    if (options.newDir.empty() || options.outDir.empty() || options.baseUrl.empty() ||
        (options.manifest.empty() && (options.oldDir.empty() || options.listName.empty()))) {
        problem = "--new, --out and --base-url are required, and --old and --list unless --manifest is given";
        return false;
    }
    if (options.oldDir.empty() != options.listName.empty()) {
        problem = "--old and --list go together";
        return false;
    }
    return true;
}

// "<SKU>_<language>_<version>": the SKU and the language end at the first two underscores.
bool SplitListName(const std::string& name, std::string& sku, std::string& language, std::string& version) {
    const size_t first = name.find('_');
    const size_t second = first == std::string::npos ? first : name.find('_', first + 1);
    if (first == 0 || second == std::string::npos || second == first + 1 || second + 1 == name.size()) return false;
    sku = name.substr(0, first);
    language = name.substr(first + 1, second - first - 1);
    version = name.substr(second + 1);
    return true;
}

// The list's reader splits fields at "|", cuts comments at ";" and trims blanks; a name that any of this
// would change could never be found again, and a base URL must stay one line that is not an HTML page.
bool CheckListTexts(const Options& options, std::string& problem) {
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
    if (base.find_first_of("\r\n") != std::string::npos || base[0] == '<') {
        problem = "--base-url must be one line that does not begin with <";
        return false;
    }
    uint32_t sequence = 0;
    if (!options.sequence.empty() && !ReadSequenceClaim(options.sequence, sequence)) {
        problem = "--sequence must be a decimal number below 4294967296";
        return false;
    }
    if (!options.expires.empty() && ReadDateClaim(options.expires) == 0) {
        problem = "--expires must be a date YYYY-MM-DD";
        return false;
    }
    for (const std::string& mirror : options.mirrors) {
        if (ReadMirrorClaim(mirror).empty()) {
            problem = "--mirror must be one http://, https:// or ftp:// location without blanks: " + mirror;
            return false;
        }
    }
    if (options.mirrors.size() > kMaxMirrors) {
        problem = "at most " + std::to_string(kMaxMirrors) + " --mirror locations";
        return false;
    }
    return true;
}

std::string DateInDays(int days) {
    const std::time_t then = std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60;
    std::tm parts = {};
    gmtime_r(&then, &parts);
    char text[16];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &parts);
    return text;
}

// The claims a launcher with the key needs, as comment lines older launchers skip. A NAME that does not
// split into SKU, language and version gives none: such a list serves only launchers without the key.
std::string ClaimLines(const Options& options) {
    std::string sku;
    std::string language;
    std::string version;
    if (!SplitListName(options.listName, sku, language, version)) return {};
    const std::string sequence =
        options.sequence.empty() ? std::to_string(static_cast<uint32_t>(std::time(nullptr))) : options.sequence;
    const std::string expires = options.expires.empty() ? DateInDays(180) : options.expires;
    std::string lines = ";@sku " + sku + "\r\n;@language " + language + "\r\n;@from " + version + "\r\n;@sequence " +
                        sequence + "\r\n;@expires " + expires + "\r\n";
    // The version the list leaves: its manifest, published in the same run, has the whole files.
    std::string toSku, toLanguage, toVersion;
    if (SplitListName(options.manifest, toSku, toLanguage, toVersion)) lines += ";@to " + toVersion + "\r\n";
    return lines;
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
    return text;
}

bool WriteFile(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

std::string PatchListText(const Options& options, const std::string& patchName, const std::vector<uint8_t>& patch) {
    std::string text = options.baseUrl + "\r\n";
    text += ClaimLines(options);
    // Mirrors are claims too: older launchers skip them, and with a key they are signed with the list.
    for (const std::string& mirror : options.mirrors) text += ";@mirror " + mirror + "\r\n";
    if (options.self) text += "patch_self|launcher|0\r\n";
    text += "patch|" + patchName + "|" + std::to_string(patch.size()) + "|" +
            Hex(PatchFileHash(patch.data(), patch.size())) + " ;@sha256 " + Sha256Hex(patch.data(), patch.size()) +
            "\r\n";
    text += "*\r\n";
    return text;
}

// openssl by its argument vector, never through a shell: paths may hold any character.
bool Sign(const std::string& keyFile, const fs::path& file, const fs::path& signature) {
    std::vector<std::string> args = {"openssl", "dgst", "-sha256",          "-sign",
                                     keyFile,   "-out", signature.string(), file.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "openssl", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    std::error_code error;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::file_size(signature, error) > 0 && !error;
}

void RemoveFiles(const std::vector<fs::path>& files) {
    std::error_code ignored;
    for (const fs::path& file : files) fs::remove(file, ignored);
}

// Every file below the tree, as the patch names them: "\\" between folders, sorted.
bool ListTree(const fs::path& root, std::vector<std::pair<std::string, fs::path>>& files, std::string& problem) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::string path = fs::relative(it->path(), root).generic_string();
        for (char& c : path)
            if (c == '/') c = '\\';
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
    std::sort(files.begin(), files.end());
    return true;
}

bool HashFile(const fs::path& path, uint64_t& size, std::string& hash) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Sha256 sha;
    std::vector<char> buffer(1 << 20);
    size = 0;
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        sha.Update(reinterpret_cast<const uint8_t*>(buffer.data()), size_t(got));
        size += uint64_t(got);
    }
    if (in.bad()) return false;
    hash = DigestHex(sha.Finish());
    return true;
}

// The manifest of the new tree and the whole copies of its files; the path of the manifest written.
bool PublishManifest(const Options& options, fs::path& manifestFile, std::string& problem) {
    VersionManifest manifest;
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
        if (!HashFile(source, file.size, file.sha256)) {
            problem = "cannot read " + source.string();
            return false;
        }
        file.whole = "files/" + file.sha256;
        const fs::path whole = wholeFolder / file.sha256;
        if (!fs::exists(whole, error) && !fs::copy_file(source, whole, error)) {
            problem = "cannot write " + whole.string() + ": " + error.message();
            return false;
        }
        manifest.files.push_back(std::move(file));
    }
    manifestFile = fs::path(options.outDir) / ManifestFileName(manifest.sku, manifest.language, manifest.version);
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
    RemoveFiles({manifestSignature});
    if (!options.keyFile.empty() && !Sign(options.keyFile, manifestFile, manifestSignature)) {
        RemoveFiles({manifestFile, manifestSignature});
        return Fail("openssl could not sign with " + options.keyFile + "; no manifest was published");
    }
    std::printf("%s\n", manifestFile.string().c_str());
    return 0;
}

int PublishList(const Options& options);

// The manifest first: when the list cannot be published, the manifest of this run goes too (the whole
// copies, named by their bytes, may stay).
int Publish(const Options& options) {
    fs::path manifestFile;
    if (!options.manifest.empty()) {
        const int status = PublishManifestOf(options, manifestFile);
        if (status != 0 || options.listName.empty()) return status;
    }
    const int status = PublishList(options);
    if (status != 0 && !manifestFile.empty()) RemoveFiles({manifestFile, manifestFile.string() + ".sig"});
    return status;
}

int PublishList(const Options& options) {
    std::vector<uint8_t> patch;
    std::string error;
    if (!BuildTreePatch(options.oldDir, options.newDir, patch, error)) return Fail(error);
    // The list's size field is a signed 32-bit number.
    if (patch.size() > 0x7FFFFFFFu) return Fail("the patch is larger than a patch list can describe");

    std::error_code fsError;
    fs::create_directories(options.outDir, fsError);
    if (fsError) return Fail("cannot create " + options.outDir + ": " + fsError.message());

    const std::string patchName = options.listName + ".ivp";
    const fs::path patchFile = fs::path(options.outDir) / patchName;
    const fs::path listFile = fs::path(options.outDir) / (LowerCase(options.listName) + ".patchinfo");
    const fs::path patchSignature = patchFile.string() + ".sig";
    const fs::path listSignature = listFile.string() + ".sig";
    // Signatures of an earlier run would not match the files written now.
    RemoveFiles({patchSignature, listSignature});

    const std::string list = PatchListText(options, patchName, patch);
    if (!WriteFile(patchFile, patch.data(), patch.size()) || !WriteFile(listFile, list.data(), list.size())) {
        RemoveFiles({patchFile, listFile});
        return Fail("cannot write into " + options.outDir);
    }
    if (!options.keyFile.empty() &&
        !(Sign(options.keyFile, patchFile, patchSignature) && Sign(options.keyFile, listFile, listSignature))) {
        RemoveFiles({patchFile, listFile, patchSignature, listSignature});
        return Fail("openssl could not sign with " + options.keyFile + "; nothing was published");
    }
    std::printf("%s\n%s", listFile.string().c_str(), list.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string problem;
    if (!ParseOptions(argc, argv, options, problem)) return UsageError(problem);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!CheckListTexts(options, problem)) return UsageError(problem);
    return Publish(options);
}
