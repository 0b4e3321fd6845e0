// Reading a replay file's header from disk; the byte rules are in ReplayHeader.cpp.
#include "launcher/replays/ReplayHeaderWin.h"

#include <windows.h>

#include <cstdint>
#include <new>
#include <vector>

#include "launcher/files/FileSystem.h"
#include "launcher/replays/ReplayHeader.h"

namespace {

// The longest replay path, in characters, without the terminator.
constexpr size_t kMaxReplayPathChars = MAX_PATH - 1;
// Room for each of the date and time parts: 254 characters and the terminator.
constexpr int kDateTimeChars = 255;

// Never more than a header can take, in one read: the rest of a replay is of no interest here.
std::vector<uint8_t> ReadHeaderBytes(const std::wstring& path, bool& opened) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    opened = file != INVALID_HANDLE_VALUE;
    if (!opened) return bytes;
    bytes.resize(kReplayHeaderMaxBytes);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

bool Parse(const std::vector<uint8_t>& bytes, ReplayHeader& header, std::wstring& version) {
    ReplayHeaderFields fields;
    const ReplayHeaderStatus status = ParseReplayHeader(bytes.data(), bytes.size(), fields);
    header.title = fields.title;
    header.description = fields.description;
    header.mapName = fields.mapName;
    if (status == ReplayHeaderStatus::WrongMagic || status == ReplayHeaderStatus::Valid)
        header.playerCount = std::to_wstring(fields.playerCount);
    if (status != ReplayHeaderStatus::Valid) return false;
    version = ReplayVersionText(fields.major, fields.minor);
    return true;
}

bool ReadAndParse(const std::wstring& path, ReplayHeader& header, std::wstring& version) {
    if (path.empty() || path.size() > kMaxReplayPathChars || !FileSystem::PathExists(path)) return false;
    header.fileDate = FileCreationText(path);
    bool opened = false;
    const std::vector<uint8_t> bytes = ReadHeaderBytes(path, opened);
    return opened && Parse(bytes, header, version);
}

// The time zone is read once: the system would otherwise look it up again for every file of a listing.
const TIME_ZONE_INFORMATION* CurrentTimeZone() {
    static TIME_ZONE_INFORMATION zone;
    static const bool known = GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
    return known ? &zone : nullptr;
}

// One locale picture of the user's; empty when it cannot be read, and the system's default is used.
std::wstring LocaleText(LCTYPE type) {
    wchar_t text[kDateTimeChars] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, kDateTimeChars) == 0) return L"";
    return text;
}

}  // namespace

std::wstring UnquoteReplayPath(const std::wstring& path) {
    if (path.empty() || path.front() != L'"') return path;
    const size_t close = path.find(L'"', 1);
    return path.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
}

bool ReplayHeader::Read(const std::wstring& path, std::wstring& version) {
    // Building the texts may run out of memory; that makes the file unreadable, not the launcher.
    try {
        return ReadAndParse(UnquoteReplayPath(path), *this, version);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ReplayHeader::ReadListed(const std::wstring& path, const FILETIME& created, const FileTimeWriter& dates,
                              std::wstring& version) {
    try {
        if (path.empty() || path.size() > kMaxReplayPathChars) return false;
        fileDate = dates.Text(created);
        bool opened = false;
        const std::vector<uint8_t> bytes = ReadHeaderBytes(path, opened);
        return opened && Parse(bytes, *this, version);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::wstring FileCreationText(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return L"";
    return FileTimeText(data.ftCreationTime);
}

std::wstring FileTimeText(const FILETIME& created) {
    return FileTimeWriter().Text(created);
}

FileTimeWriter::FileTimeWriter()
    : datePicture_(LocaleText(LOCALE_SSHORTDATE)), timePicture_(LocaleText(LOCALE_STIMEFORMAT)) {}

// The pictures are the ones DATE_SHORTDATE and the default time format stand for, so the texts are the same.
std::wstring FileTimeWriter::Text(const FILETIME& created) const {
    SYSTEMTIME utc = {};
    SYSTEMTIME local = {};
    if (!FileTimeToSystemTime(&created, &utc) || !SystemTimeToTzSpecificLocalTime(CurrentTimeZone(), &utc, &local))
        return L"";
    const wchar_t* datePicture = datePicture_.empty() ? nullptr : datePicture_.c_str();
    const wchar_t* timePicture = timePicture_.empty() ? nullptr : timePicture_.c_str();
    wchar_t date[kDateTimeChars] = {};
    wchar_t time[kDateTimeChars] = {};
    if (!GetDateFormatW(LOCALE_USER_DEFAULT, datePicture ? 0 : DATE_SHORTDATE, &local, datePicture, date,
                        kDateTimeChars))
        date[0] = 0;
    if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &local, timePicture, time, kDateTimeChars)) time[0] = 0;
    return std::wstring(date) + L" " + time;
}
