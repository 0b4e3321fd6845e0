#pragma once
// A link in a folder tree that leads somewhere else, as an attacker would plant one below an installation.
#include <string>

// Makes link (which must not exist) lead to the existing folder target: a junction where the file system
// takes one, else, under Wine, a Linux symbolic link, which Wine reports as a reparse point folder. True
// when link now exists and is reported as a reparse point.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);

// Makes link (which must not exist) a Linux symbolic link to the existing file target (Wine 8 shows it
// as a plain file, which a file call follows). True when link now exists.
bool MakeFileLink(const std::wstring& link, const std::wstring& target);
// Removes a link made by MakeFileLink with the Linux "rm": Wine's own delete would follow it.
void RemoveFileLink(const std::wstring& link);

// Removes the link itself, never what it leads to.
void RemoveFolderLink(const std::wstring& link);
