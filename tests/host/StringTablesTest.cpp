// The launcher's own string tables (launcher/resources/strings/<language>.txt, the sources csftool compiles):
// every language holds exactly the labels the launcher asks for (TextLabels.h), and a text used as a format holds
// exactly the conversions its caller supplies, so no translation can make the formatter skip or misread an argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/AsciiCase.h"
#include "launcher/resources/TextLabels.h"

namespace {

const char* const kLanguages[] = {"english", "german", "french"};

// Labels are looked up without regard to ASCII letter case.
std::string Fold(std::string label) {
    return AsciiLowered(std::move(label));
}

// The texts used as formats and the conversions their callers supply, in order, by folded label; every other
// text must hold no percent sign at all.
std::map<std::string, std::string> FormatConversions() {
    std::map<std::string, std::string> formats;
    for (const TextLabel& label : kTextLabels) {
        if (label.format) formats[Fold(label.name)] = label.conversions;
    }
    return formats;
}

void AppendUtf8(std::string& out, unsigned unit) {
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// The quoted text of a line without its quotes, escapes decoded; false on a bad escape or a stray quote.
bool DecodeQuoted(const std::string& quoted, std::string& text) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
    const std::string body = quoted.substr(1, quoted.size() - 2);
    text.clear();
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '"') return false;
        if (body[i] != '\\') {
            text += body[i];
            continue;
        }
        if (++i == body.size()) return false;
        switch (body[i]) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'u': {
            if (i + 4 >= body.size()) return false;
            unsigned unit = 0;
            for (int k = 1; k <= 4; ++k) {
                const char h = body[i + k];
                const int digit = (h >= '0' && h <= '9')   ? h - '0'
                                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                           : -1;
                if (digit < 0) return false;
                unit = unit * 16 + static_cast<unsigned>(digit);
            }
            AppendUtf8(text, unit);
            i += 4;
            break;
        }
        default: return false;
        }
    }
    return true;
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

struct StringTable {
    std::map<std::string, std::string> texts;  // folded label -> decoded text
    std::vector<std::string> problems;         // unreadable lines and labels given twice
};

StringTable ReadTable(const std::string& language) {
    StringTable table;
    const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "launcher" / "resources" /
                      "strings" / (language + ".txt");
    std::ifstream in(path);
    if (!in) {
        table.problems.push_back("cannot open " + path.string());
        return table;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        std::string text;
        const std::string label = equals == std::string::npos ? "" : Trim(line.substr(0, equals));
        if (label.empty() || label.find_first_of(" \t\"") != std::string::npos ||
            !DecodeQuoted(Trim(line.substr(equals + 1)), text)) {
            table.problems.push_back(language + " line " + std::to_string(number) + ": " + line);
            continue;
        }
        if (!table.texts.emplace(Fold(label), text).second) {
            table.problems.push_back(language + " line " + std::to_string(number) + ": " + label + " again");
        }
    }
    return table;
}

std::set<std::string> LabelsOf(const StringTable& table) {
    std::set<std::string> labels;
    for (const auto& [label, text] : table.texts) labels.insert(label);
    return labels;
}

// The conversion letters of a format in order; "?" marks one the launcher's callers never supply.
std::string Conversions(const std::string& text) {
    std::string letters;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        ++i;
        if (next == '%') continue;
        letters += (next == 's' || next == 'u' || next == 'd') ? next : '?';
    }
    return letters;
}

TEST(StringTables, EveryLineIsACommentOrALabelWithAQuotedText) {
    for (const char* language : kLanguages) {
        const StringTable table = ReadTable(language);
        EXPECT_TRUE(table.problems.empty()) << ::testing::PrintToString(table.problems);
        EXPECT_FALSE(table.texts.empty()) << language;
    }
}

TEST(StringTables, EveryLanguageHoldsExactlyTheLabelsTheLauncherUses) {
    std::set<std::string> expected;
    for (const TextLabel& label : kTextLabels) expected.insert(Fold(label.name));
    for (const char* language : kLanguages) {
        const std::set<std::string> present = LabelsOf(ReadTable(language));
        std::vector<std::string> missing, unknown;
        for (const auto& label : expected) {
            if (!present.count(label)) missing.push_back(label);
        }
        for (const auto& label : present) {
            if (!expected.count(label)) unknown.push_back(label);
        }
        EXPECT_TRUE(missing.empty()) << language << " lacks " << ::testing::PrintToString(missing);
        EXPECT_TRUE(unknown.empty()) << language << " has unused " << ::testing::PrintToString(unknown);
    }
}

TEST(StringTables, FormatTextsCarryExactlyTheConversionsTheirCallersSupply) {
    const std::map<std::string, std::string> formats = FormatConversions();
    for (const char* language : kLanguages) {
        const StringTable table = ReadTable(language);
        for (const auto& [label, text] : table.texts) {
            const auto format = formats.find(label);
            if (format == formats.end()) {
                EXPECT_EQ(text.find('%'), std::string::npos) << language << " " << label << ": " << text;
            } else {
                EXPECT_EQ(Conversions(text), format->second) << language << " " << label << ": " << text;
            }
        }
        for (const auto& [label, conversions] : formats) {
            EXPECT_EQ(table.texts.count(label), 1u) << language << " " << label;
        }
    }
}

TEST(StringTables, TextsAreShownAsTheyAreMeant) {
    for (const char* language : kLanguages) {
        const StringTable table = ReadTable(language);
        for (const auto& [label, text] : table.texts) {
            EXPECT_FALSE(text.empty()) << language << " " << label;
        }
        // The language dialog merges display names that differ only in letter case.
        std::set<std::string> names;
        for (const char* other : kLanguages) {
            const auto name = table.texts.find(Fold(std::string("LanguageName:") + other));
            ASSERT_NE(name, table.texts.end()) << language << " " << other;
            EXPECT_TRUE(names.insert(Fold(name->second)).second) << language << " " << name->second;
        }
        // The Website button hands this text to the shell, which must see a web address.
        const auto url = table.texts.find(Fold("Launcher:URL"));
        ASSERT_NE(url, table.texts.end()) << language;
        EXPECT_EQ(url->second.rfind("https://", 0), 0u) << language << " " << url->second;
    }
}

}  // namespace
