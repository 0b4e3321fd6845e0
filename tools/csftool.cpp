// csftool: compiles the readable string-table source into a CSF file and back.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/text/CsfTextFile.h"
#include "tools/CsfSource.h"

namespace {

// Printed to stdout for --help and to stderr, with exit status 1, when the arguments match no
// command.
const char kUsage[] =
    "usage: csftool compile SOURCE.txt OUT.csf\n"
    "       csftool decompile IN.csf OUT.txt    (OUT.txt may be - for the standard output)\n"
    "       csftool --help\n"
    "\n"
    "The source is UTF-8 text, one record per line:\n"
    "  # a comment line (blank lines are ignored too)\n"
    "  Launcher:Caption = \"Ironvale 3: Emberfall\"\n"
    "  Some:Label = \"text of a WRTS record\" extra \"the extra 8-bit value\"\n"
    "  Some:Label += \"a further text record of the same label\"\n"
    "  Empty:Label = none\n"
    "Escapes inside quotes: \\n \\r \\t \\\" \\\\ and \\uXXXX (one UTF-16 unit; at most \\u00FF in a label or\n"
    "an extra value, which are 8-bit). '+=' adds a further text record to the label of the line above.\n"
    "A label that is not plain printable ASCII is written in quotes. Decompiling writes this form, and\n"
    "compiling it gives back every label, text record, extra value and the record order.\n";

// Binary mode keeps both the CSF bytes and the UTF-8 source unchanged; reaching the end of the
// file is expected, so only bad() means failure.
bool ReadFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Closing before testing the stream makes a failed final flush count as a write error.
bool WriteFile(const std::string& path, const void* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

// Returns 1 so that callers can return its result as the exit status.
int Fail(const std::string& message) {
    std::fprintf(stderr, "csftool: %s\n", message.c_str());
    return 1;
}

// Parses the text source into records, then serialises them with WriteCsf; a parse error names its
// line, as in "strings.txt:12: message".
int Compile(const std::string& sourcePath, const std::string& outPath) {
    std::string source;
    if (!ReadFile(sourcePath, source)) return Fail("cannot read " + sourcePath);
    std::vector<CsfRecord> records;
    CsfSourceError error;
    if (!ParseCsfSource(source, records, error))
        return Fail(sourcePath + ":" + std::to_string(error.line) + ": " + error.message);
    const std::vector<uint8_t> bytes = WriteCsf(records);
    if (!WriteFile(outPath, bytes.data(), bytes.size())) return Fail("cannot write " + outPath);
    return 0;
}

// Parses the binary into records, then renders the text form with WriteCsfSource; nothing is
// written when parsing fails.
int Decompile(const std::string& inPath, const std::string& outPath) {
    std::string bytes;
    if (!ReadFile(inPath, bytes)) return Fail("cannot read " + inPath);
    std::vector<CsfRecord> records;
    std::string problem;
    if (!ParseCsfRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), records, &problem))
        return Fail(inPath + ": " + problem);
    const std::string source = WriteCsfSource(records);
    // "-" sends the text to stdout, and fflush surfaces a write failure there.
    if (outPath == "-") {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the standard output");
    }
    if (!WriteFile(outPath, source.data(), source.size())) return Fail("cannot write " + outPath);
    return 0;
}

}  // namespace

// Commands are matched by exact argument count, so an extra or missing argument falls through to
// the usage text.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 3 && args[0] == "compile") return Compile(args[1], args[2]);
    if (args.size() == 3 && args[0] == "decompile") return Decompile(args[1], args[2]);
    std::fputs(kUsage, stderr);
    return 1;
}
