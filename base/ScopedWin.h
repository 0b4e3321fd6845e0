#pragma once
// Win32 resources released when they go out of scope: kernel handles, find handles, GDI objects, objects
// selected into a device context, loaded modules and registry keys. Header-only, so that the launcher,
// stagehand, the update helper, the demo game and the tests all use the same few types without linking
// anything of each other.
#include <windows.h>

#include <utility>

// One owned resource. Traits name its type, say which values hold nothing and release a value.
template <typename Traits>
class Scoped {
public:
    using Type = typename Traits::Type;

    Scoped() = default;
    explicit Scoped(Type value) : value_(value) {}
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    Scoped(Scoped&& other) noexcept : value_(other.release()) {}
    Scoped& operator=(Scoped&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Scoped() { reset(); }

    Type get() const { return value_; }
    explicit operator bool() const { return !Traits::IsEmpty(value_); }
    // For calls that return the resource through a pointer (RegOpenKeyExW); releases what is held first.
    Type* receive() {
        reset();
        return &value_;
    }
    Type release() { return std::exchange(value_, Traits::Empty()); }
    void reset(Type value = Traits::Empty()) {
        if (!Traits::IsEmpty(value_)) Traits::Release(value_);
        value_ = value;
    }

private:
    Type value_ = Traits::Empty();
};

// Files, processes, threads, events, mutexes, tokens. A failed CreateFileW gives INVALID_HANDLE_VALUE and
// most other calls give null: both hold nothing.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Empty() { return nullptr; }
    static bool IsEmpty(Type handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }
    static void Release(Type handle) { CloseHandle(handle); }
};
using ScopedHandle = Scoped<KernelHandleTraits>;

struct FindHandleTraits {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool IsEmpty(Type handle) { return handle == INVALID_HANDLE_VALUE || handle == nullptr; }
    static void Release(Type handle) { FindClose(handle); }
};
using ScopedFind = Scoped<FindHandleTraits>;

// Brushes, pens, fonts, bitmaps, regions. An object must not be selected into a device context when it
// goes: ScopedSelection puts the previous object back first.
template <typename Object>
struct GdiObjectTraits {
    using Type = Object;
    static Type Empty() { return nullptr; }
    static bool IsEmpty(Type object) { return object == nullptr; }
    static void Release(Type object) { DeleteObject(object); }
};
template <typename Object = HGDIOBJ>
using ScopedGdiObject = Scoped<GdiObjectTraits<Object>>;

struct ModuleTraits {
    using Type = HMODULE;
    static Type Empty() { return nullptr; }
    static bool IsEmpty(Type module) { return module == nullptr; }
    static void Release(Type module) { FreeLibrary(module); }
};
using ScopedModule = Scoped<ModuleTraits>;

struct RegistryKeyTraits {
    using Type = HKEY;
    static Type Empty() { return nullptr; }
    static bool IsEmpty(Type key) { return key == nullptr; }
    static void Release(Type key) { RegCloseKey(key); }
};
using ScopedRegKey = Scoped<RegistryKeyTraits>;

// An object selected into a device context for one scope; the previous object is selected again at the end.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object != nullptr ? SelectObject(dc, object) : nullptr) {}
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
    ~ScopedSelection() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};
