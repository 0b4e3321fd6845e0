#pragma once
// The access list of the folders that programs running elevated make under the installation and then use
// (the update's copy folders, the elevated update's log folder), in the system's descriptor text:
// Administrators and SYSTEM full control, the users read and run, protected ("P") from the entries of the
// folder above, passed on to the files inside. No one else can put a file there or swap one.
constexpr wchar_t kAdministratorsFolderSddl[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)";
