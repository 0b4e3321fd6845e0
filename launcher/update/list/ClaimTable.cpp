/*
 * Splits "@name value" claim comments and formats claims for the log, trimming a fixed set of
 * ASCII blanks.
 */
#include "launcher/update/list/ClaimTable.h"

#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

bool SplitClaim(const std::string& comment, std::string& name, std::string& value) {
    const std::string text = Trimmed(comment);
    if (text.size() < 2 || text[0] != '@') return false;
    // Example: "@sku  RA2 " trims to "@sku  RA2" and its first blank is at 4, so name is "sku" and
    // value "RA2"; "@to" alone gives name "to" and an empty value.
    const size_t end = text.find_first_of(" \t", 1);
    name = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    value = end == std::string::npos ? std::string() : Trimmed(text.substr(end));
    return true;
}

std::string QuotedClaim(const char* name, const std::string& value) {
    return std::string(name) + " '" + value + "'";
}
