// The build check of import slots, on a small 32-bit image made here: a code section, an import table
// with one slot the loader fills, one slot outside it (as a library loaded at first use has), and the
// symbols that name both.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/ImportSlots.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kTextRva = 0x1000;   // at file offset 0x400
constexpr uint32_t kIdataRva = 0x2000;  // at 0x600
constexpr uint32_t kRelocRva = 0x3000;  // at 0x800
constexpr uint32_t kSymbols = 0xa00;

struct ImageOptions {
    uint32_t delayedSlotValue = kBase + kTextRva + 0x10;  // the loading code
    bool relocateDelayedSlot = true;
    bool movable = true;
    bool withSymbols = true;
};

void Put(std::string& bytes, size_t at, uint64_t value, size_t size) {
    if (bytes.size() < at + size) bytes.resize(at + size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

void PutText(std::string& bytes, size_t at, const std::string& text) {
    if (bytes.size() < at + text.size()) bytes.resize(at + text.size(), '\0');
    bytes.replace(at, text.size(), text);
}

void PutSection(std::string& bytes, size_t at, const char* name, uint32_t rva, uint32_t raw, uint32_t flags) {
    PutText(bytes, at, name);
    Put(bytes, at + 8, 0x200, 4);   // VirtualSize
    Put(bytes, at + 12, rva, 4);
    Put(bytes, at + 16, 0x200, 4);  // SizeOfRawData
    Put(bytes, at + 20, raw, 4);
    Put(bytes, at + 36, flags, 4);
}

void PutSymbol(std::string& bytes, size_t index, uint32_t nameOffset, uint32_t value, int16_t section) {
    const size_t at = kSymbols + index * 18;
    Put(bytes, at, 0, 4);  // a long name: its offset in the string table
    Put(bytes, at + 4, nameOffset, 4);
    Put(bytes, at + 8, value, 4);
    Put(bytes, at + 12, uint16_t(section), 2);
    Put(bytes, at + 16, 2, 1);  // external
}

std::string SmallImage(const ImageOptions& options) {
    std::string bytes(0xa00, '\0');
    PutText(bytes, 0, "MZ");
    Put(bytes, 0x3c, 0x40, 4);
    PutText(bytes, 0x40, std::string("PE\0\0", 4));
    Put(bytes, 0x44, 0x14c, 2);  // i386
    Put(bytes, 0x46, 3, 2);      // sections
    Put(bytes, 0x4c, options.withSymbols ? kSymbols : 0, 4);
    Put(bytes, 0x50, options.withSymbols ? 3 : 0, 4);
    Put(bytes, 0x54, 224, 2);  // optional header size
    const size_t optional = 0x58;
    Put(bytes, optional, 0x10b, 2);  // PE32
    Put(bytes, optional + 28, kBase, 4);
    Put(bytes, optional + 70, options.movable ? 0x40 : 0, 2);
    Put(bytes, optional + 92, 16, 4);
    Put(bytes, optional + 96 + 8, kIdataRva, 4);       // import table
    Put(bytes, optional + 96 + 40, kRelocRva, 4);      // base relocations
    Put(bytes, optional + 96 + 44, options.relocateDelayedSlot ? 12 : 8, 4);
    const size_t sections = optional + 224;
    PutSection(bytes, sections, ".text", kTextRva, 0x400, 0x60000020);
    PutSection(bytes, sections + 40, ".idata", kIdataRva, 0x600, 0xc0000040);
    PutSection(bytes, sections + 80, ".reloc", kRelocRva, 0x800, 0x42000040);
    // One descriptor (name, first slot) and its terminator; its slot holds a hint/name address until loaded.
    Put(bytes, 0x600 + 12, kIdataRva + 0x100, 4);
    Put(bytes, 0x600 + 16, kIdataRva + 0x40, 4);
    Put(bytes, 0x600 + 0x40, kIdataRva + 0x80, 4);
    Put(bytes, 0x600 + 0x50, options.delayedSlotValue, 4);  // the delayed slot
    // One relocation block for the .idata page: the delayed slot (type 3, 32-bit) and a padding entry.
    Put(bytes, 0x800, kIdataRva, 4);
    Put(bytes, 0x804, options.relocateDelayedSlot ? 12 : 8, 4);
    Put(bytes, 0x808, (3 << 12) | 0x50, 2);
    if (options.withSymbols) {
        PutSymbol(bytes, 0, 4, 0x40, 2);        // __imp__Loaded@4
        PutSymbol(bytes, 1, 20, 0x50, 2);       // __imp__Delayed@4
        PutSymbol(bytes, 2, 37, 0x10, 1);       // _Delayed@4, not a slot
        const std::string names = std::string("__imp__Loaded@4\0__imp__Delayed@4\0_Delayed@4\0", 45);
        Put(bytes, kSymbols + 3 * 18, 4 + names.size(), 4);
        PutText(bytes, kSymbols + 3 * 18 + 4, names);
    }
    return bytes;
}

TEST(ImportSlots, ReadsTheSlotsAndWhoFillsThem) {
    const std::string image = SmallImage({});
    const ImportSlotReading reading = ReadImportSlots(image, image);
    ASSERT_EQ(reading.error, "");
    ASSERT_EQ(reading.slots.size(), 2u);
    EXPECT_EQ(reading.slots[0].name, "__imp__Loaded@4");
    EXPECT_TRUE(reading.slots[0].inImportTable);
    EXPECT_EQ(reading.slots[1].name, "__imp__Delayed@4");
    EXPECT_EQ(reading.slots[1].address, kBase + kIdataRva + 0x50);
    EXPECT_FALSE(reading.slots[1].inImportTable);
    EXPECT_TRUE(reading.slots[1].valueInCode);
    EXPECT_TRUE(reading.slots[1].relocated);
    EXPECT_TRUE(EmptyImportSlots(reading).empty());
}

TEST(ImportSlots, ADelayedSlotMustHoldCodeThatMovesWithTheImage) {
    struct Case {
        const char* what;
        ImageOptions options;
        bool empty;
    };
    const Case cases[] = {
        {"holds 0, as the linker left it", {.delayedSlotValue = 0}, true},
        {"points into data", {.delayedSlotValue = kBase + kIdataRva + 0x80}, true},
        {"points outside the image", {.delayedSlotValue = 0x10}, true},
        {"holds code but no relocation moves it", {.relocateDelayedSlot = false}, true},
        {"holds code in an image that never moves", {.relocateDelayedSlot = false, .movable = false}, false},
    };
    for (const Case& c : cases) {
        const std::string image = SmallImage(c.options);
        const ImportSlotReading reading = ReadImportSlots(image, image);
        ASSERT_EQ(reading.error, "") << c.what;
        const auto empty = EmptyImportSlots(reading);
        EXPECT_EQ(!empty.empty(), c.empty) << c.what;
        if (!empty.empty()) EXPECT_EQ(empty[0].name, "__imp__Delayed@4") << c.what;
    }
}

TEST(ImportSlots, TakesTheSymbolsFromASeparateFile) {
    const std::string program = SmallImage({.delayedSlotValue = 0, .withSymbols = false});
    const std::string symbols = SmallImage({});
    const ImportSlotReading reading = ReadImportSlots(program, symbols);
    ASSERT_EQ(reading.error, "");
    ASSERT_EQ(EmptyImportSlots(reading).size(), 1u);  // the value comes from the program, not the symbols
    EXPECT_EQ(ReadImportSlots(program, program).error, "no symbol table names the slots");
}

TEST(ImportSlots, RefusesWhatIsNoProgramAndSurvivesCutFiles) {
    EXPECT_EQ(ReadImportSlots("", "").error, "not a Windows program");
    EXPECT_EQ(ReadImportSlots("MZ just text", "MZ").error, "not a Windows program");
    const std::string image = SmallImage({});
    for (size_t size : {0x40u, 0x60u, 0x150u, 0x1a0u, 0x700u, 0xa10u, 0xa40u}) {
        const std::string cut = image.substr(0, size);  // read under the sanitizers: nothing past the end
        EXPECT_NE(ReadImportSlots(cut, cut).error, "") << size;
    }
}

}  // namespace
