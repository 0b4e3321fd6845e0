// The demo game: stands in for the game program of the demo installation. It shows the version it was
// started as and its arguments, tells the launcher when its splash may close, and ends in the three ways
// a real game ends: a plain quit, a quit that asks the launcher for the update check, and a restart
// through the launcher.
#include <windows.h>

#include <string>

#include "base/ScopedWin.h"
#include "base/GameInterface.h"
#include "demo/game/DemoGameIds.h"
#include "demo/game/GameCommandLine.h"

namespace {

constexpr wchar_t kLauncherName[] = L"IVL3EP1.exe";
// How long the game "loads": its window stays hidden meanwhile, so the player sees the launcher's splash.
constexpr UINT kLoadingMs = 1500;
constexpr UINT_PTR kLoadedTimer = 1;
// A restarted launcher announces its new game and ends within moments; this only bounds the wait.
constexpr DWORD kLauncherWaitMs = 30000;

constexpr int kClientWidth = 600;
constexpr int kClientHeight = 380;
constexpr COLORREF kBackground = RGB(28, 32, 44);
constexpr COLORREF kText = RGB(236, 226, 200);
constexpr COLORREF kAccent = RGB(232, 150, 60);

// What the window shows and uses, read once from the command line.
struct GameState {
    std::vector<CommandToken> tokens;
    std::wstring programPath;
    std::wstring version;
    std::wstring configPath;
    int showCommand = SW_SHOWNORMAL;
    int exitCode = 0;
    ScopedGdiObject<HFONT> titleFont;
    ScopedGdiObject<HFONT> textFont;
    ScopedGdiObject<HBRUSH> background;
};

GameState& State() {
    static GameState state;
    return state;
}

std::wstring ModulePath() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

HFONT MakeFont(int height, int weight) {
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

HWND AddControl(HWND parent, const wchar_t* type, const std::wstring& text, DWORD style, int id, RECT box, HFONT font) {
    HWND control =
        CreateWindowExW(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, box.left, box.top, box.right - box.left,
                        box.bottom - box.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void CreateControls(HWND window) {
    GameState& state = State();
    HFONT title = state.titleFont.get();
    HFONT text = state.textFont.get();
    const std::wstring version = state.version.empty() ? L"unknown" : state.version;
    AddControl(window, L"STATIC", L"Ironvale 3: Emberfall", SS_LEFT, kTitleId, {24, 20, 576, 60}, title);
    AddControl(window, L"STATIC", L"Demo game, version " + version, SS_LEFT, kVersionId, {24, 64, 576, 88}, text);
    AddControl(window, L"STATIC", L"Program:", SS_LEFT, kProgramLabelId, {24, 100, 90, 120}, text);
    AddControl(window, L"STATIC", state.programPath, SS_LEFT | SS_PATHELLIPSIS, kProgramId, {90, 100, 576, 120}, text);
    AddControl(window, L"STATIC", L"Arguments:", SS_LEFT, kArgumentsLabelId, {24, 130, 576, 150}, text);
    AddControl(window, L"EDIT", ArgumentLineOf(state.tokens),
               WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, kArgumentsId, {24, 152, 576, 272},
               text);
    AddControl(window, L"BUTTON", L"Quit", BS_DEFPUSHBUTTON | WS_TABSTOP, kQuitId, {24, 300, 124, 336}, text);
    AddControl(window, L"BUTTON", L"Quit and request the update check", BS_PUSHBUTTON | WS_TABSTOP, kQuitForUpdateId,
               {136, 300, 396, 336}, text);
    HWND restart =
        AddControl(window, L"BUTTON", L"Restart", BS_PUSHBUTTON | WS_TABSTOP, kRestartId, {408, 300, 576, 336}, text);
    // Without a "-config" file the game does not know where its launcher is.
    EnableWindow(restart, !state.configPath.empty());
}

// The launcher that started the game keeps its splash up until this event is signalled. The event is
// opened when the launcher made it; made otherwise, it is gone again once this handle closes.
void SignalSplashMayClose() {
    ScopedHandle event(CreateEventW(nullptr, FALSE, FALSE, kCloseSplashEventName));
    if (event.get() != nullptr) SetEvent(event.get());
}

// Loading is over: the game's window comes up and the launcher's splash may go.
void OnLoaded(HWND window) {
    ShowWindow(window, State().showCommand);
    SetForegroundWindow(window);
    SignalSplashMayClose();
}

// Starts the launcher beside the SKU definition file, which announces its new game to the launcher
// following this one. This game waits until the new launcher has done that, so that the follower never
// sees this process end before the announcement.
bool RestartThroughLauncher(HWND window) {
    GameState& state = State();
    const std::wstring folder = FolderOf(state.configPath);
    const std::wstring launcher = folder + L"\\" + kLauncherName;
    std::wstring commandLine = L"\"" + launcher + L"\" " + RestartArguments(state.tokens);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(launcher.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
        const std::wstring message = L"The launcher could not be started:\n" + launcher;
        MessageBoxW(window, message.c_str(), L"Ironvale 3: Emberfall", MB_OK | MB_ICONERROR);
        return false;
    }
    ScopedHandle process(started.hProcess);
    ScopedHandle thread(started.hThread);
    ShowWindow(window, SW_HIDE);
    WaitForSingleObject(process.get(), kLauncherWaitMs);
    return true;
}

void EndGame(HWND window, int exitCode) {
    State().exitCode = exitCode;
    DestroyWindow(window);
}

void OnCommand(HWND window, int id) {
    switch (id) {
    case kQuitId: EndGame(window, 0); break;
    case kQuitForUpdateId: EndGame(window, RequestUpdateExitCode); break;
    case kRestartId:
        if (RestartThroughLauncher(window)) EndGame(window, 0);
        break;
    }
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        CreateControls(window);
        SetTimer(window, kLoadedTimer, kLoadingMs, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == kLoadedTimer) {
            KillTimer(window, kLoadedTimer);
            OnLoaded(window);
        }
        return 0;
    case WM_COMMAND: OnCommand(window, LOWORD(wParam)); return 0;
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        SetTextColor(dc, id == kTitleId ? kAccent : kText);
        SetBkColor(dc, kBackground);
        return reinterpret_cast<LRESULT>(State().background.get());
    }
    case WM_DESTROY: PostQuitMessage(State().exitCode); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateGameWindow(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = GameWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = State().background.get();
    windowClass.lpszClassName = kGameWindowClass;
    if (RegisterClassExW(&windowClass) == 0) return nullptr;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    const std::wstring version = State().version.empty() ? L"" : L" " + State().version;
    const std::wstring caption = L"Ironvale 3: Emberfall" + version + L" (demo game)";
    return CreateWindowExW(0, kGameWindowClass, caption.c_str(), style, x, y, width, height, nullptr, nullptr, instance,
                           nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    GameState& state = State();
    state.tokens = SplitGameCommandLine(GetCommandLineW());
    state.programPath = ModulePath();
    state.configPath = ConfigPathOf(state.tokens);
    state.version = StartedVersion(state.tokens, state.programPath);
    state.showCommand = showCommand;
    state.titleFont.reset(MakeFont(28, FW_BOLD));
    state.textFont.reset(MakeFont(14, FW_NORMAL));
    state.background.reset(CreateSolidBrush(kBackground));

    HWND window = CreateGameWindow(instance);
    if (window == nullptr) return 1;

    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return state.exitCode;
}
