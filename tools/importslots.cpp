// importslots: checks on the build machine that no import slot of a built Windows program is empty.
//   importslots [--record <file>] <program>[=<debug file>]...
// "=<debug file>" names the file that holds a program's symbols when they were moved out of it
// ("IVL3EP1.exe=IVL3EP1.debug"). Prints one line per program, and with --record writes those lines to the
// file when every program passed. Exits 1 when any slot outside the import table holds no address in code
// (the first call through it would jump there) or one that loading the image elsewhere would not move,
// or a TLS callback is such an address; 2 when a file cannot be read.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/ImportSlots.h"
#include "tools/WholeFile.h"

namespace {

// 0 when every slot holds an address, 1 when some are empty, 2 when the program cannot be read. The
// program's summary line is added to summary.
int CheckProgram(const std::string& argument, std::string& summary) {
    const size_t split = argument.find('=');
    const std::string program = argument.substr(0, split);
    const std::string symbolFile = split == std::string::npos ? program : argument.substr(split + 1);
    std::string image;
    std::string symbols;
    if (!ReadWholeFile(program, image) || !ReadWholeFile(symbolFile, symbols)) {
        std::fprintf(stderr, "importslots: cannot read %s\n", argument.c_str());
        return 2;
    }
    const ImportSlotReading reading = ReadImportSlots(image, symbols);
    if (!reading.error.empty() || reading.slots.empty()) {
        std::fprintf(stderr, "importslots: %s: %s\n", argument.c_str(),
                     reading.error.empty() ? "no import slot is named" : reading.error.c_str());
        return 2;
    }
    size_t filledByLoader = 0;
    for (const ImportSlot& slot : reading.slots) filledByLoader += slot.inImportTable;
    const auto empty = EmptyImportSlots(reading);
    const auto brokenCallbacks = BrokenTlsCallbacks(reading);
    char line[512];
    std::snprintf(line, sizeof line, "%s: %zu slots, %zu filled at start, %zu already point into code, %zu empty; "
                  "%zu TLS callbacks, %zu broken\n",
                  program.substr(program.find_last_of("/\\") + 1).c_str(), reading.slots.size(), filledByLoader,
                  reading.slots.size() - filledByLoader - empty.size(), empty.size(), reading.tlsCallbacks.size(),
                  brokenCallbacks.size());
    std::printf("importslots: %s", line);
    summary += line;
    for (const ImportSlot& slot : empty) {
        std::printf("  empty slot %s at 0x%llx holds 0x%llx%s\n", slot.name.c_str(),
                    static_cast<unsigned long long>(slot.address), static_cast<unsigned long long>(slot.value),
                    slot.valueInCode ? ", not relocated" : "");
    }
    for (const TlsCallback& callback : brokenCallbacks) {
        std::printf("  TLS callback at 0x%llx holds 0x%llx%s\n", static_cast<unsigned long long>(callback.address),
                    static_cast<unsigned long long>(callback.value), callback.valueInCode ? ", not relocated" : "");
    }
    return empty.empty() && brokenCallbacks.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::string record;
    if (argc > 2 && std::string(argv[1]) == "--record") {
        record = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: importslots [--record <file>] <program>[=<debug file>]...\n");
        return 2;
    }
    if (!record.empty()) std::remove(record.c_str());  // a failed check leaves no record of a passed one
    int worst = 0;
    std::string summary;
    for (int i = first; i < argc; ++i) {
        const int result = CheckProgram(argv[i], summary);
        if (result > worst) worst = result;
    }
    if (worst == 0 && !record.empty()) {
        std::ofstream out(record, std::ios::binary);
        out << summary;
        if (!out) {
            std::fprintf(stderr, "importslots: cannot write %s\n", record.c_str());
            return 2;
        }
    }
    return worst;
}
