#pragma once
// A kernel handle (file, token, process) closed when it goes out of scope. Callers store only handles
// that were opened: a failed CreateFileW gives INVALID_HANDLE_VALUE, which is never handed over.
#include <windows.h>

#include <memory>

struct KernelHandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, KernelHandleCloser>;
