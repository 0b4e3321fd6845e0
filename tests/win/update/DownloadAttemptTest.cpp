// One download attempt on its own thread, stopped at the point where a chunk has arrived and is about to
// be written: once Stop has returned, nothing more reaches the partial file, and the handle the caller
// closes then (whose value the system may hand to the next file opened) is never written through.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "launcher/platform/TextConversion.h"
#include "launcher/update/download/DownloadAttempt.h"
#include "launcher/update/list/PatchHash.h"
#include "launcher/update/trust/PublisherKey.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    return bytes;
}

uint64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return ~uint64_t(0);
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct StopCase {
    const char* name;
    int stopAtChunk;     // the chunk (from 1) that has arrived when the attempt is stopped
    uint64_t keptBytes;  // what the partial file holds afterwards: the chunks written before the stop
};

class StoppedAttempt : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedAttempt, WritesNothingAfterTheStop) {
    const StopCase& c = GetParam();
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::vector<uint8_t> file = Pattern(4 * kPatchHashBlock);
    ASSERT_TRUE(folder.WriteFile(L"base\\update.ivp", file));
    const std::wstring partPath = folder.PathOf(L"00000000.dat.part");
    const std::wstring bystanderPath = folder.PathOf(L"bystander.txt");
    const std::string bystanderText = "opened after the attempt was stopped";
    ASSERT_TRUE(folder.WriteFile(L"bystander.txt", bystanderText));

    PatchEntry entry;
    entry.op = OpPatch;
    entry.name = "update.ivp";
    entry.size = static_cast<int32_t>(file.size());
    entry.hash = PatchFileHash(file.data(), file.size());
    PublisherKey noKey;

    HANDLE part = CreateFileW(partPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(part, INVALID_HANDLE_VALUE);
    ScopedHandle arrived(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ScopedHandle resume(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    int chunks = 0;
    AttemptJob job;
    job.location = ToNarrow(folder.PathOf(L"base\\update.ivp"));
    job.part = part;
    job.recordPath = partPath + L".rec";
    job.record = {"test binding", file.size()};
    // On the attempt's thread: at the chosen chunk, wait there until the test has stopped the attempt.
    job.chunkArrived = [&] {
        if (++chunks != c.stopAtChunk) return;
        SetEvent(arrived.get());
        WaitForSingleObject(resume.get(), 20000);
    };

    DownloadAttempt attempt(job, entry, noKey);
    ASSERT_TRUE(attempt.Start());
    ASSERT_EQ(WaitForSingleObject(arrived.get(), 20000), WAIT_OBJECT_0) << "the chunk never arrived";
    attempt.Stop();
    // As the download does after a stop: the handle is closed, and the next file opened may get its value.
    CloseHandle(part);
    ScopedHandle bystander(CreateFileW(bystanderPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(bystander);
    SetEvent(resume.get());
    ASSERT_EQ(WaitForSingleObject(attempt.DoneEvent(), 20000), WAIT_OBJECT_0);
    bystander.reset();

    EXPECT_EQ(attempt.Result(), AttemptResult::Stopped);
    EXPECT_EQ(SizeOf(partPath), c.keptBytes) << "bytes were written after the stop";
    EXPECT_EQ(ReadFileBytes(bystanderPath), bystanderText) << "a write went through a reused handle";
}

INSTANTIATE_TEST_SUITE_P(Chunks, StoppedAttempt,
                         ::testing::Values(StopCase{"BeforeTheFirstWrite", 1, 0},
                                           StopCase{"AfterTwoChunks", 3, 2 * kPatchHashBlock}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
