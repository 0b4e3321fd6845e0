// patchpublish: turns two installation trees into what an update folder or server publishes: one patch
// file, the patch list that names it with its size and hash, and, with a key, their signatures.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/update/PatchHash.h"
#include "patchkit/PatchBuilder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: patchpublish --old OLD_DIR --new NEW_DIR --out OUT_DIR --list NAME --base-url URL\n"
    "                    [--self] [--key PRIVATE_KEY.pem]\n"
    "       patchpublish --help\n"
    "\n"
    "Builds one patch file that turns the tree OLD_DIR into NEW_DIR and writes into OUT_DIR:\n"
    "  NAME.rtp              the patch file\n"
    "  name.patchinfo        the patch list, NAME in lower case (the launcher asks for the lower-case name):\n"
    "                          the base URL exactly as given,\n"
    "                          \"patch_self|launcher|0\" with --self (the launcher's own files change),\n"
    "                          \"patch|NAME.rtp|<size>|<hash>\", the hash in hexadecimal,\n"
    "                          \"*\".\n"
    "With --key, each of the two files gets a detached signature FILE.sig (RSA PKCS#1 v1.5 over SHA-256, made\n"
    "by \"openssl dgst -sha256 -sign\"). When openssl fails, nothing of this run is left in OUT_DIR.\n"
    "NAME is the product's SKU, language and installed version joined by underscores, e.g. ivl3_english_1.1.\n";

struct Options {
    std::string oldDir;
    std::string newDir;
    std::string outDir;
    std::string listName;
    std::string baseUrl;
    std::string keyFile;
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
        std::string* value = arg == "--old"        ? &options.oldDir
                             : arg == "--new"      ? &options.newDir
                             : arg == "--out"      ? &options.outDir
                             : arg == "--list"     ? &options.listName
                             : arg == "--base-url" ? &options.baseUrl
                             : arg == "--key"      ? &options.keyFile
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
    if (options.oldDir.empty() || options.newDir.empty() || options.outDir.empty() || options.listName.empty() ||
        options.baseUrl.empty()) {
        problem = "--old, --new, --out, --list and --base-url are required";
        return false;
    }
    return true;
}

// The list's reader splits fields at "|", cuts comments at ";" and trims blanks; a name that any of this
// would change could never be found again, and a base URL must stay one line that is not an HTML page.
bool CheckListTexts(const Options& options, std::string& problem) {
    const std::string& name = options.listName;
    if (name.find_first_of("|;/\\\r\n\t ") != std::string::npos || name == "." || name == "..") {
        problem = "--list NAME must be a plain file name without |, ;, slashes or blanks";
        return false;
    }
    const std::string& base = options.baseUrl;
    if (base.find_first_of("\r\n") != std::string::npos || base[0] == '<') {
        problem = "--base-url must be one line that does not begin with <";
        return false;
    }
    return true;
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
    if (options.self) text += "patch_self|launcher|0\r\n";
    text += "patch|" + patchName + "|" + std::to_string(patch.size()) + "|" +
            Hex(PatchFileHash(patch.data(), patch.size())) + "\r\n";
    text += "*\r\n";
    return text;
}

// openssl by its argument vector, never through a shell: paths may hold any character.
bool Sign(const std::string& keyFile, const fs::path& file, const fs::path& signature) {
    std::vector<std::string> args = {"openssl", "dgst",           "-sha256", "-sign", keyFile,
                                     "-out",    signature.string(), file.string()};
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

int Publish(const Options& options) {
    std::vector<uint8_t> patch;
    std::string error;
    if (!BuildTreePatch(options.oldDir, options.newDir, patch, error)) return Fail(error);
    // The list's size field is a signed 32-bit number.
    if (patch.size() > 0x7FFFFFFFu) return Fail("the patch is larger than a patch list can describe");

    std::error_code fsError;
    fs::create_directories(options.outDir, fsError);
    if (fsError) return Fail("cannot create " + options.outDir + ": " + fsError.message());

    const std::string patchName = options.listName + ".rtp";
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
