/*
 * Reads PE headers from two byte buffers, the program image and the file carrying the COFF symbol
 * table, and reports each __imp_ slot and each TLS callback with what the file already stores
 * there. ReadHeaders gathers the section table, the image base and the import, relocation and TLS
 * directories; ReadAt turns a relative address into file bytes through that table. From the
 * program come the import descriptors' slot runs, the set of base-relocated addresses and the TLS
 * callback array; each symbol is placed by its section number and value and checked against them.
 * EmptyImportSlots and BrokenTlsCallbacks only filter a finished reading.
 */
#include "tools/ImportSlots.h"

#include <optional>
#include <set>

namespace {

constexpr uint32_t kExecutable = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
constexpr uint32_t kCode = 0x00000020;        // IMAGE_SCN_CNT_CODE
constexpr size_t kSymbolSize = 18;            // one COFF symbol record
constexpr size_t kSectionHeaderSize = 40;
constexpr uint32_t kDynamicBase = 0x0040;     // IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;
};

// The headers every reading needs: where the sections are and, in an image, its base and import table.
struct Headers {
    uint64_t imageBase = 0;
    size_t pointerSize = 4;
    bool movable = false;
    uint32_t importTable = 0;  // relative address of the import descriptors, 0 when there are none
    uint32_t baseRelocations = 0;  // relative address and size of the base relocation blocks
    uint32_t baseRelocationsSize = 0;
    uint32_t tlsDirectory = 0;
    uint32_t symbolTable = 0;  // file offset of the COFF symbols, 0 when there are none
    uint32_t symbolCount = 0;
    std::vector<Section> sections;
};

// Reads size bytes little-endian, so bytes 34 12 give 0x1234; nothing when the range runs past the
// end, and testing the offset first keeps the subtraction from wrapping.
std::optional<uint64_t> Read(const std::string& bytes, size_t offset, size_t size) {
    if (offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;) value = (value << 8) | uint8_t(bytes[offset + i]);
    return value;
}

std::optional<Headers> ReadHeaders(const std::string& bytes, std::string& error) {
    // The DOS header's field at 0x3C gives where the "PE\0\0" signature sits; the 20-byte file
    // header follows it, then the optional header.
    const auto peOffset = Read(bytes, 0x3c, 4);
    if (bytes.compare(0, 2, "MZ") != 0 || !peOffset || bytes.compare(*peOffset, 4, std::string("PE\0\0", 4)) != 0) {
        error = "not a Windows program";
        return std::nullopt;
    }
    const size_t fileHeader = *peOffset + 4;
    const size_t optional = fileHeader + 20;
    const auto sectionCount = Read(bytes, fileHeader + 2, 2);
    const auto optionalSize = Read(bytes, fileHeader + 16, 2);
    const auto magic = Read(bytes, optional, 2);
    // 0x10b marks PE32 and 0x20b PE32+; any other magic is refused.
    if (!sectionCount || !optionalSize || !magic || (*magic != 0x10b && *magic != 0x20b)) {
        error = "the optional header cannot be read";
        return std::nullopt;
    }
    Headers headers;
    const bool wide = *magic == 0x20b;  // PE32+: 8-byte pointers and image base
    headers.pointerSize = wide ? 8 : 4;
    // ImageBase sits at 24 in PE32+ and at 28 in PE32, after BaseOfData; DllCharacteristics sits
    // at 70 in both, and unreadable fields read as 0.
    headers.imageBase = Read(bytes, optional + (wide ? 24 : 28), wide ? 8 : 4).value_or(0);
    headers.movable = Read(bytes, optional + 70, 2).value_or(0) & kDynamicBase;
    // NumberOfRvaAndSizes sits just before the directories; each directory is 8 bytes, address
    // then size.
    const size_t directories = optional + (wide ? 112 : 96);
    const uint64_t directoryCount = Read(bytes, optional + (wide ? 108 : 92), 4).value_or(0);
    // Directories the image does not declare read as 0, which the readers below take as absent.
    const auto directory = [&](uint64_t index, size_t field) {
        return index < directoryCount ? uint32_t(Read(bytes, directories + index * 8 + field, 4).value_or(0)) : 0;
    };
    // Indices 1, 5 and 9 are the import, base relocation and TLS directories of the PE format.
    headers.importTable = directory(1, 0);
    headers.baseRelocations = directory(5, 0);
    headers.baseRelocationsSize = directory(5, 4);
    headers.tlsDirectory = directory(9, 0);
    // PointerToSymbolTable and NumberOfSymbols from the file header; a file without symbols has 0
    // here.
    headers.symbolTable = uint32_t(Read(bytes, fileHeader + 8, 4).value_or(0));
    headers.symbolCount = uint32_t(Read(bytes, fileHeader + 12, 4).value_or(0));
    // The section table starts after the optional header's declared size, whatever the directory
    // count implies.
    const size_t table = optional + *optionalSize;
    for (size_t i = 0; i < *sectionCount; ++i) {
        const size_t at = table + i * kSectionHeaderSize;
        // Characteristics is the last field of the 40-byte header, so once it is in range the
        // earlier fields read below are too.
        const auto characteristics = Read(bytes, at + 36, 4);
        if (!characteristics) {
            error = "the section table is cut short";
            return std::nullopt;
        }
        Section section;
        section.virtualSize = uint32_t(*Read(bytes, at + 8, 4));
        section.virtualAddress = uint32_t(*Read(bytes, at + 12, 4));
        section.rawSize = uint32_t(*Read(bytes, at + 16, 4));
        section.rawOffset = uint32_t(*Read(bytes, at + 20, 4));
        section.characteristics = uint32_t(*characteristics);
        headers.sections.push_back(section);
    }
    return headers;
}

const Section* SectionAt(const Headers& headers, uint64_t rva) {
    for (const Section& section : headers.sections) {
        // A zero VirtualSize falls back to the raw size: a section at 0x1000 of size 0x200 holds
        // relative addresses 0x1000 to 0x11FF, and testing the difference avoids overflow at the
        // top.
        const uint32_t size = section.virtualSize ? section.virtualSize : section.rawSize;
        if (rva >= section.virtualAddress && rva - section.virtualAddress < size) return &section;
    }
    return nullptr;
}

// A value at a relative address; what lies beyond a section's raw data (its zero-filled tail) reads 0.
uint64_t ReadAt(const std::string& bytes, const Headers& headers, uint64_t rva, size_t size) {
    const Section* section = SectionAt(headers, rva);
    if (!section) return 0;
    const uint64_t inSection = rva - section->virtualAddress;
    // A value that would run past the raw data also reads 0 rather than mixing file bytes with
    // fill.
    if (inSection + size > section->rawSize) return 0;
    return Read(bytes, section->rawOffset + inSection, size).value_or(0);
}

// Every slot address the loader fills: each descriptor's run of slots up to its zero entry.
std::vector<std::pair<uint64_t, uint64_t>> ImportTableRuns(const std::string& bytes, const Headers& headers) {
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    if (!headers.importTable) return runs;
    // Descriptors are 20 bytes, with Name at 12 and FirstThunk at 16; one with both zero ends the
    // list.
    for (uint64_t descriptor = headers.importTable;; descriptor += 20) {
        const uint64_t name = ReadAt(bytes, headers, descriptor + 12, 4);
        const uint64_t firstSlot = ReadAt(bytes, headers, descriptor + 16, 4);
        if (!name && !firstSlot) break;
        uint64_t end = firstSlot;
        while (ReadAt(bytes, headers, end, headers.pointerSize)) end += headers.pointerSize;
        runs.emplace_back(headers.imageBase + firstSlot, headers.imageBase + end);
    }
    return runs;
}

// The relative addresses that base relocations adjust when the image is loaded elsewhere.
std::set<uint64_t> RelocatedAddresses(const std::string& bytes, const Headers& headers) {
    std::set<uint64_t> relocated;
    uint64_t block = headers.baseRelocations;
    // Each block is a page address and a block size that counts its own 8-byte head, followed by
    // 2-byte entries.
    const uint64_t end = block + headers.baseRelocationsSize;
    while (block + 8 <= end) {
        const uint64_t page = ReadAt(bytes, headers, block, 4);
        const uint64_t size = ReadAt(bytes, headers, block + 4, 4);
        // A size under 8 would never advance the block, so reading stops there.
        if (size < 8) break;
        for (uint64_t entry = block + 8; entry + 2 <= block + size; entry += 2) {
            const uint64_t value = ReadAt(bytes, headers, entry, 2);
            // The top 4 bits are the type and the low 12 the offset in the page: entry 0xA010 in
            // page 0x3000 marks 0x3010.
            if (value >> 12) relocated.insert(page + (value & 0xfff));  // type 0 only pads a block
        }
        block += size;
    }
    return relocated;
}

// The callbacks of the TLS directory: a zero-ended array of addresses, itself named by address.
std::vector<TlsCallback> ReadTlsCallbacks(const std::string& bytes, const Headers& headers) {
    std::vector<TlsCallback> callbacks;
    if (!headers.tlsDirectory) return callbacks;
    // AddressOfCallBacks is the fourth pointer-sized field of the TLS directory and holds a
    // virtual address, hence the subtraction of the image base below.
    const uint64_t array = ReadAt(bytes, headers, headers.tlsDirectory + 3 * headers.pointerSize, headers.pointerSize);
    // An address below the base cannot become a relative one, so no callbacks are reported.
    if (array < headers.imageBase) return callbacks;
    for (uint64_t at = array - headers.imageBase;; at += headers.pointerSize) {
        TlsCallback callback;
        callback.address = headers.imageBase + at;
        callback.value = ReadAt(bytes, headers, at, headers.pointerSize);
        if (!callback.value) break;
        callbacks.push_back(callback);
    }
    return callbacks;
}

// A symbol's name: inline when it fits in 8 bytes, else a zero-ended string in the table after the symbols.
std::optional<std::string> SymbolName(const std::string& bytes, size_t record, size_t strings) {
    // A zero first word marks a long name; value_or(1) keeps a cut-short record from being taken
    // as one.
    if (Read(bytes, record, 4).value_or(1) == 0) {
        // The offset counts from the start of the string table, including its 4-byte length field,
        // which begins right after the last symbol record.
        const size_t at = strings + size_t(Read(bytes, record + 4, 4).value_or(0));
        const size_t end = at < bytes.size() ? bytes.find('\0', at) : std::string::npos;
        if (end == std::string::npos) return std::nullopt;
        return bytes.substr(at, end - at);
    }
    const std::string inline_name = bytes.substr(record, 8);
    // An inline name that fills all eight bytes has no zero, so find gives npos and the whole
    // eight are kept.
    return inline_name.substr(0, inline_name.find('\0'));
}

// Takes a virtual address; the section holding it must carry the execute or the code flag.
bool InCode(const Headers& headers, uint64_t value) {
    if (value < headers.imageBase) return false;
    const Section* section = SectionAt(headers, value - headers.imageBase);
    return section && (section->characteristics & (kExecutable | kCode));
}

}  // namespace

ImportSlotReading ReadImportSlots(const std::string& program, const std::string& symbols) {
    ImportSlotReading reading;
    // Both readings write to the same error, so the first failure is the one reported and the
    // lists stay empty.
    const auto image = ReadHeaders(program, reading.error);
    if (!image) return reading;
    const auto named = ReadHeaders(symbols, reading.error);
    if (!named) return reading;
    if (!named->symbolTable || !named->symbolCount) {
        reading.error = "no symbol table names the slots";
        return reading;
    }
    const auto runs = ImportTableRuns(program, *image);
    const auto relocated = RelocatedAddresses(program, *image);
    reading.movable = image->movable;
    for (TlsCallback callback : ReadTlsCallbacks(program, *image)) {
        callback.valueInCode = InCode(*image, callback.value);
        callback.relocated = relocated.count(callback.address - image->imageBase) > 0;
        reading.tlsCallbacks.push_back(callback);
    }
    // The string table follows the fixed-size symbol records.
    const size_t strings = named->symbolTable + size_t(named->symbolCount) * kSymbolSize;
    for (size_t index = 0; index < named->symbolCount; ++index) {
        const size_t record = named->symbolTable + index * kSymbolSize;
        // NumberOfAuxSymbols sits at 17; those records follow the symbol and are skipped by the
        // index step below.
        const auto auxiliary = Read(symbols, record + 17, 1);
        if (!auxiliary) {
            reading.error = "the symbol table is cut short";
            return reading;
        }
        const auto name = SymbolName(symbols, record, strings);
        if (!name) {
            reading.error = "the symbol names are cut short";
            return reading;
        }
        // Section numbers are 1-based and signed: 0 means undefined and negatives mark absolute or
        // debug symbols, all skipped below.
        const int section = int16_t(Read(symbols, record + 12, 2).value_or(0));
        index += *auxiliary;
        if (name->rfind("__imp_", 0) != 0 || section <= 0 || size_t(section) > named->sections.size()) continue;
        ImportSlot slot;
        slot.name = *name;
        // The symbol's value is its offset inside its section, so the slot's relative address is
        // that section's address plus the value.
        const uint64_t rva = named->sections[size_t(section) - 1].virtualAddress + Read(symbols, record + 8, 4).value_or(0);
        slot.address = image->imageBase + rva;
        // The slot's contents come from the program's bytes, not from the symbol file.
        slot.value = ReadAt(program, *image, rva, image->pointerSize);
        // A slot inside any run counts as filled by the loader.
        for (const auto& [first, end] : runs) slot.inImportTable |= slot.address >= first && slot.address < end;
        slot.valueInCode = InCode(*image, slot.value);
        slot.relocated = relocated.count(rva) > 0;
        reading.slots.push_back(slot);
    }
    return reading;
}

std::vector<ImportSlot> EmptyImportSlots(const ImportSlotReading& reading) {
    std::vector<ImportSlot> empty;
    for (const ImportSlot& slot : reading.slots) {
        // In a movable image an address counts as code only when relocated: a movable slot holding
        // a code address with no relocation, outside the import table, is reported; in a fixed
        // image no relocation is needed.
        const bool holdsCode = slot.valueInCode && (slot.relocated || !reading.movable);
        if (!slot.inImportTable && !holdsCode) empty.push_back(slot);
    }
    return empty;
}

std::vector<TlsCallback> BrokenTlsCallbacks(const ImportSlotReading& reading) {
    std::vector<TlsCallback> broken;
    for (const TlsCallback& callback : reading.tlsCallbacks) {
        // The same rule as EmptyImportSlots, without the import-table exception.
        if (!callback.valueInCode || (reading.movable && !callback.relocated)) broken.push_back(callback);
    }
    return broken;
}
