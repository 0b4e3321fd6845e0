#pragma once
// The claims of a publisher's text (the patch list, a version manifest): "@name value" comments that
// readers without claims skip, and that the signature covers. Each format lists its claims in one table of
// rules and reads, writes, checks and logs them by walking that table, so that a new claim is one row.
// Platform-free.
#include <cstddef>
#include <string>
#include <vector>

// One claim of a text whose claims are held in Holder and checked against Facts (what the installation
// expects).
template <typename Holder, typename Facts>
struct ClaimRule {
    const char* name;  // as written after "@"; read without regard to the letters' case
    // Takes the claim's value into the holder; what a value that does not read leaves is the claim's rule.
    void (*read)(Holder& holder, const std::string& value);
    // The values the holder claims, one claim line each; none when it makes no such claim.
    std::vector<std::string> (*write)(const Holder& holder);
    // Why the holder's claim cannot stand for the facts, empty when it can; nullptr for a claim that is
    // never required. A signed list is refused for the first rule with a problem.
    std::string (*problem)(const Holder& holder, const Facts& facts);
    // The claim as the diagnostic log shows it, name included.
    std::string (*log)(const Holder& holder);
};

// "@name value" in a comment's text, blanks around both dropped; false for a plain comment.
bool SplitClaim(const std::string& comment, std::string& name, std::string& value);
// Whether a name read from a text is the rule's name, letters compared without regard to case.
bool IsClaimName(const std::string& name, const char* ruleName);

// A text claim as the log shows it: name 'value'.
std::string QuotedClaim(const char* name, const std::string& value);

// Gives the value to the rule of that name; false when no rule has it (an unknown claim is ignored).
template <typename Holder, typename Facts, size_t N>
bool ReadClaim(const ClaimRule<Holder, Facts> (&rules)[N], const std::string& name, const std::string& value,
               Holder& holder) {
    for (const ClaimRule<Holder, Facts>& rule : rules) {
        if (!IsClaimName(name, rule.name)) continue;
        rule.read(holder, value);
        return true;
    }
    return false;
}

// Every claim of the holder in the table's order, each as prefix + "@name value" + lineEnd.
template <typename Holder, typename Facts, size_t N>
std::string WriteClaims(const ClaimRule<Holder, Facts> (&rules)[N], const Holder& holder, const char* prefix,
                        const char* lineEnd) {
    std::string text;
    for (const ClaimRule<Holder, Facts>& rule : rules) {
        for (const std::string& value : rule.write(holder)) {
            text += prefix;
            text += '@';
            text += rule.name;
            text += ' ';
            text += value;
            text += lineEnd;
        }
    }
    return text;
}

// The first required claim that cannot stand for the facts; empty when every one can. failedRule, when
// given, receives that claim's name.
template <typename Holder, typename Facts, size_t N>
std::string ClaimsProblem(const ClaimRule<Holder, Facts> (&rules)[N], const Holder& holder, const Facts& facts,
                          const char** failedRule = nullptr) {
    for (const ClaimRule<Holder, Facts>& rule : rules) {
        if (!rule.problem) continue;
        std::string problem = rule.problem(holder, facts);
        if (problem.empty()) continue;
        if (failedRule) *failedRule = rule.name;
        return problem;
    }
    return {};
}

// Every claim as the log shows it, in the table's order, separated by blanks.
template <typename Holder, typename Facts, size_t N>
std::string ClaimsLog(const ClaimRule<Holder, Facts> (&rules)[N], const Holder& holder) {
    std::string text;
    for (const ClaimRule<Holder, Facts>& rule : rules) {
        const std::string shown = rule.log(holder);
        if (shown.empty()) continue;
        text += (text.empty() ? "" : " ") + shown;
    }
    return text;
}
