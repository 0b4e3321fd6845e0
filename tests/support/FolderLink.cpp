// Junctions through the file system's own request; under a Wine that does not take it, a symbolic link
// made by the Linux "ln", which Wine shows to Windows programs as a reparse point.
#include "tests/support/FolderLink.h"

#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <vector>

#include "tests/support/LinuxSide.h"

namespace {

// The mount-point form of the reparse data (the system headers of user mode do not carry it).
struct MountPointHeader {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset;
    WORD substituteLength;
    WORD printOffset;
    WORD printLength;
};

bool IsReparsePointFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (folder != INVALID_HANDLE_VALUE) {
        const std::wstring substitute = L"\\??\\" + target;
        const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        // The substitute name, its terminator, then an empty print name with its terminator.
        const size_t pathBytes = substituteBytes + 2 * sizeof(wchar_t);
        std::vector<BYTE> buffer(sizeof(MountPointHeader) + pathBytes, 0);
        MountPointHeader header = {};
        header.tag = IO_REPARSE_TAG_MOUNT_POINT;
        header.dataLength = static_cast<WORD>(8 + pathBytes);
        header.substituteLength = substituteBytes;
        header.printOffset = static_cast<WORD>(substituteBytes + sizeof(wchar_t));
        memcpy(buffer.data(), &header, sizeof header);
        memcpy(buffer.data() + sizeof header, substitute.data(), substituteBytes);
        DWORD returned = 0;
        made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                               nullptr, 0, &returned, nullptr) != FALSE;
        CloseHandle(folder);
    }
    if (made && IsReparsePointFolder(link)) return true;
    RemoveDirectoryW(link.c_str());
    return false;
}

// A Linux symbolic link made with ln -s, ready once Windows sees it as shown (at most 20 s).
template <typename Shown>
bool MakeLinkWithLn(const std::wstring& link, const std::wstring& target, Shown shown) {
    const std::wstring unixLink = UnixPathOf(link);
    const std::wstring unixTarget = UnixPathOf(target);
    if (unixLink.empty() || unixTarget.empty()) return false;
    constexpr wchar_t kLn[] = L"Z:\\bin\\ln";
    if (!StartLinuxProgram(kLn, Quoted(kLn) + L" -s " + Quoted(unixTarget) + L" " + Quoted(unixLink))) return false;
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (!shown()) {
        if (GetTickCount64() > deadline) return false;
        Sleep(20);
    }
    return true;
}

bool MakeLinuxLink(const std::wstring& link, const std::wstring& target) {
    return MakeLinkWithLn(link, target, [&] { return IsReparsePointFolder(link); });
}

}  // namespace

bool MakeFileLink(const std::wstring& link, const std::wstring& target) {
    return MakeLinkWithLn(link, target, [&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

void RemoveFileLink(const std::wstring& link) {
    // The folder's Unix path and the link's own name: the Unix path of the link itself would be resolved
    // to what it leads to.
    const size_t slash = link.find_last_of(L'\\');
    if (slash == std::wstring::npos) return;
    const std::wstring unixFolder = UnixPathOf(link.substr(0, slash));
    const std::wstring unixLink = unixFolder.empty() ? std::wstring() : unixFolder + L"/" + link.substr(slash + 1);
    constexpr wchar_t kRm[] = L"Z:\\bin\\rm";
    if (unixLink.empty() || !StartLinuxProgram(kRm, Quoted(kRm) + L" -f " + Quoted(unixLink))) return;
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline) Sleep(20);
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    return MakeJunction(link, target) || MakeLinuxLink(link, target);
}

void RemoveFolderLink(const std::wstring& link) {
    // A junction is a folder to remove; a Linux link is a file name to delete, and where Wine 8 takes
    // neither call for a link to a folder, the Linux "rm" removes the link itself. None follows it.
    if (!RemoveDirectoryW(link.c_str()) && !DeleteFileW(link.c_str())) RemoveFileLink(link);
}
