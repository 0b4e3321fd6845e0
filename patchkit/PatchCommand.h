#pragma once
// The command text of the patch library: "\"<patch file>\" <target folder>". Platform-free.
#include <string>

// The quoted patch file (or, unquoted, the first word) and the rest as the target folder, blanks trimmed;
// a missing folder means "." (the current folder). False when there is no patch file or a quote is open.
bool SplitPatchCommand(const std::string& text, std::string& patchFile, std::string& folder);
