#pragma once
// The common controls library is loaded when the first dialog needs it, not at start: a plain start creates
// the game without showing a single control, and loading the library (its classes, its theming) was a
// large share of the launcher's start.

// Registers the standard and common control classes of the library the manifest selects; cheap after the
// first call.
void LoadCommonControls();
