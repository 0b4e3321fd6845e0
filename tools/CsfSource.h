#pragma once
// The readable source form of CSF string files, UTF-8, one record per line:
//
//   # a comment line (blank lines are ignored too)
//   Launcher:Caption = "Ironvale 3: Emberfall"
//   Some:Label = "text of a WRTS record" extra "the extra 8-bit value"
//   Some:Label += "a further text record of the same label"
//   Empty:Label = none
//
// Escapes inside quotes: \n \r \t \" \\ and \uXXXX (one UTF-16 unit; in an 8-bit value one byte, at most
// \u00FF). A label that cannot stand bare (empty, with blanks, quotes, '=', bytes outside printable ASCII,
// a leading '#' or a trailing '+') is written in quotes like a text. Writing then reading gives back every
// label byte, every text unit, every extra value and the record order.
#include <string>
#include <vector>

#include "launcher/text/CsfTextFile.h"

struct CsfSourceError {
    int line = 0;  // 1-based
    std::string message;
};

// False with the first error's line and message. Labels and texts over the launcher's limits are errors,
// since the launcher would reject the whole file.
bool ParseCsfSource(const std::string& source, std::vector<CsfRecord>& records, CsfSourceError& error);
std::string WriteCsfSource(const std::vector<CsfRecord>& records);
