#include "launcher/ui/MenuSounds.h"

#include <windows.h>
#include <mmsystem.h>

#include "launcher/app/LauncherApp.h"

void MenuSounds::PlayHover() {
    if (hoverPlayed_) return;
    hoverPlayed_ = true;
    Play(kHoverSoundId);
}

void MenuSounds::PlayClick() {
    Play(kClickSoundId);
}

void MenuSounds::PlaySlide() {
    Play(kSlideSoundId);
}

void MenuSounds::Play(int resourceId) {
    // The sounds live in the launcher's own module; before start-up has recorded it, the program's module
    // is the same one.
    auto module = static_cast<HINSTANCE>(TheApp().instance);
    if (module == nullptr) module = GetModuleHandleW(nullptr);
    // Asynchronous, so the menu never waits; no fallback beep when a sound cannot be played.
    PlaySoundW(MAKEINTRESOURCEW(resourceId), module, SND_RESOURCE | SND_ASYNC | SND_NODEFAULT);
    lastSound_ = resourceId;
    ++soundsStarted_;
}

MenuSounds& TheMenuSounds() {
    static MenuSounds sounds;
    return sounds;
}
