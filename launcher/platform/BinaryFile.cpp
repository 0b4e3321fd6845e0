// Binary reading by wide path. Windows opens the wide name directly; the host converts the UTF-16 units
// to the UTF-8 bytes its file names use.
#include "launcher/platform/BinaryFile.h"

#include "launcher/platform/Utf8.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

BinaryFile::~BinaryFile() {
    if (file_) std::fclose(file_);
}

bool BinaryFile::Open(const std::wstring& path) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // A zero inside the path would silently open a different, shorter name.
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return false;
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"rb");
#else
    const std::string name = Utf16ToUtf8(path);
    file_ = std::fopen(name.c_str(), "rb");
    // The host C library opens folders for reading too; only regular files are files here, as on Windows.
    struct stat info {};
    if (file_ && (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file_);
        file_ = nullptr;
    }
#endif
    return file_ != nullptr;
}

bool BinaryFile::Seek(uint64_t offset) {
    if (!file_ || offset > static_cast<uint64_t>(INT64_MAX)) return false;
#ifdef _WIN32
    return _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool BinaryFile::Size(uint64_t& size) {
    if (!file_) return false;
#ifdef _WIN32
    const __int64 here = _ftelli64(file_);
    if (here < 0 || _fseeki64(file_, 0, SEEK_END) != 0) return false;
    const __int64 end = _ftelli64(file_);
    const bool restored = _fseeki64(file_, here, SEEK_SET) == 0;
#else
    const off_t here = ftello(file_);
    if (here < 0 || fseeko(file_, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file_);
    const bool restored = fseeko(file_, here, SEEK_SET) == 0;
#endif
    if (end < 0 || !restored) return false;
    size = static_cast<uint64_t>(end);
    return true;
}

size_t BinaryFile::Read(void* buffer, size_t count) {
    if (!file_ || count == 0) return 0;
    return std::fread(buffer, 1, count, file_);
}
