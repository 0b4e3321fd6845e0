#pragma once
// What a built Windows program's import slots hold before Windows loads it. A call into another DLL goes
// through a slot named __imp_<function>: a slot of the import table is filled by the loader at start; any
// other slot (a library loaded at first use, a runtime's own pointer) must already hold an address in the
// program's code, or the first call through it jumps to nowhere.
//
// Read from the file's bytes and from a COFF symbol table: the program's own, or that of its separate
// debug file (objcopy --only-keep-debug keeps the same section table, so section numbers agree).
#include <cstdint>
#include <string>
#include <vector>

struct ImportSlot {
    std::string name;       // the __imp_ symbol
    uint64_t address = 0;   // where the slot is, as a virtual address
    uint64_t value = 0;     // what the file holds there
    bool inImportTable = false;  // the loader fills it from the import table
    bool valueInCode = false;    // it already holds an address inside an executable section
    bool relocated = false;      // a base relocation moves that address with the image
};

// A thread-local storage callback, which Windows calls before the program's entry point.
struct TlsCallback {
    uint64_t address = 0;  // where the pointer is
    uint64_t value = 0;
    bool valueInCode = false;
    bool relocated = false;
};

struct ImportSlotReading {
    std::string error;  // empty when both files could be read
    bool movable = false;  // the image says it may be loaded at another base (ASLR)
    std::vector<ImportSlot> slots;
    std::vector<TlsCallback> tlsCallbacks;
};

// program: the image's bytes; symbols: the bytes of the file whose COFF symbol table names the slots (the
// program itself when it keeps its symbols).
ImportSlotReading ReadImportSlots(const std::string& program, const std::string& symbols);

// The slots that would send a call to an address that is not code: outside the import table, they must hold
// an address in code, moved with the image by a base relocation when the image can be moved.
std::vector<ImportSlot> EmptyImportSlots(const ImportSlotReading& reading);

// The TLS callbacks that Windows would call at an address that is not code (the same rule).
std::vector<TlsCallback> BrokenTlsCallbacks(const ImportSlotReading& reading);
