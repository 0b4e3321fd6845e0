/*
 * Starts the openssl program for each job and turns its exit status into a bool; signing,
 * verifying and key conversion each pass one argument list to RunOpenSsl, and KeyBits reads back a
 * text file that openssl writes.
 */
#include "tools/OpenSsl.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

extern char** environ;

bool RunOpenSsl(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"openssl"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into all, which must stay alive and unchanged until the spawn returns.
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Its messages would only repeat what the caller reports in its own words.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error are sent to /dev/null in the child only.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp looks openssl up on PATH; a nonzero result means no child was started.
    const int spawned = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // A wait cut short by a signal is retried; any other failure gives false.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    // Death by a signal and a nonzero exit both give false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool SignFile(const std::string& privateKey, const std::string& file, const std::string& signature) {
    std::error_code error;
    // file_size with an error code returns a nonzero value on failure, so the error test is needed
    // as well as the size test.
    return RunOpenSsl({"dgst", "-sha256", "-sign", privateKey, "-out", signature, file}) &&
           std::filesystem::file_size(signature, error) > 0 && !error;
}

bool VerifyFile(const std::string& publicKeyPem, const std::string& file, const std::string& signature) {
    return RunOpenSsl({"dgst", "-sha256", "-verify", publicKeyPem, "-signature", signature, file});
}

bool WritePublicKey(const std::string& privateKey, const std::string& out, bool der) {
    return RunOpenSsl({"pkey", "-in", privateKey, "-pubout", "-outform", der ? "DER" : "PEM", "-out", out});
}

bool PublicKeyAsPem(const std::string& publicKey, const std::string& outPem) {
    std::ifstream in(publicKey, std::ios::binary);
    char start[11] = {};
    in.read(start, 10);
    // Reads the first ten bytes; a file that is shorter or cannot be opened leaves zeros and is
    // taken as DER.
    const bool pem = std::string(start) == "-----BEGIN";
    return RunOpenSsl({"pkey", "-pubin", "-inform", pem ? "PEM" : "DER", "-in", publicKey, "-out", outPem});
}

unsigned KeyBits(const std::string& privateKey) {
    const std::filesystem::path described =
        std::filesystem::temp_directory_path() / ("patchpublish-key-" + std::to_string(getpid()) + ".txt");
    unsigned bits = 0;
    if (RunOpenSsl({"pkey", "-in", privateKey, "-text_pub", "-noout", "-out", described.string()})) {
        // The first line reads "Public-Key: (2048 bit)".
        std::ifstream in(described);
        std::string line;
        std::getline(in, line);
        const size_t open = line.find('(');
        if (open != std::string::npos && line.find(" bit)", open) != std::string::npos)
            bits = static_cast<unsigned>(std::strtoul(line.c_str() + open + 1, nullptr, 10));
    }
    std::error_code ignored;
    // Removed whether or not openssl succeeded.
    std::filesystem::remove(described, ignored);
    return bits;
}
