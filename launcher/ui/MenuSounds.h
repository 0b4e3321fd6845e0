#pragma once
// The menu's short sounds, WAVE resources of the launcher's own module, played asynchronously (a new sound
// cuts off the one still playing). The hover sound plays at most once until ResetHover, which the main
// window calls every 100 ms, so a sweep across several buttons sounds once.
#include "launcher/resources/ResourceIds.h"

constexpr int kHoverSoundId = IDW_SOUND_HOVER;
constexpr int kClickSoundId = IDW_SOUND_CLICK;
constexpr int kSlideSoundId = IDW_SOUND_SLIDE;

class MenuSounds {
public:
    void PlayHover();
    void PlayClick();
    void PlaySlide();
    void ResetHover() { hoverPlayed_ = false; }

    bool HoverPlayed() const { return hoverPlayed_; }
    // The resource of the sound started last (0 before any) and how many were started: what the menu asked
    // to hear, whether or not the machine has a sound device.
    int LastSound() const { return lastSound_; }
    int SoundsStarted() const { return soundsStarted_; }

private:
    void Play(int resourceId);

    bool hoverPlayed_ = false;
    int lastSound_ = 0;
    int soundsStarted_ = 0;
};

// The one sound player of the process.
MenuSounds& TheMenuSounds();
