#include "support/CopyStartWin.h"

#include <windows.h>
#include <shellapi.h>

ScopedHandle StartElevated(const ElevatedStart& start) {
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    // SEE_MASK_CLASSNAME: the shell takes the verb from the named class, not from the file's type.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI | SEE_MASK_CLASSNAME;
    // "runas" shows the consent prompt on Windows (ERROR_CANCELLED on "No"); Wine starts the program with
    // its own, already elevated token and shows nothing.
    execute.lpVerb = start.verb.c_str();
    execute.lpClass = start.fileClass.c_str();
    execute.lpFile = start.file.c_str();
    execute.lpParameters = start.parameters.c_str();
    execute.lpDirectory = start.directory.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute)) return ScopedHandle();
    // A start through DDE may give no process; there is then nothing to wait for.
    if (execute.hProcess == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return ScopedHandle(execute.hProcess);
}
