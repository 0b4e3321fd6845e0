#pragma once
// The start of bench_minimal_launcher, the floor of the launch and follow benchmarks: it starts the
// fixture's game 1.0 from the launcher's folder, with the game's log, as the launcher would.
#include <string>

#include "tests/e2e/FixtureInstallation.h"
#include "tests/support/BuildTree.h"

inline ProgramStart MinimalLauncherStart(const FixtureInstallation& fixture) {
    ProgramStart start;
    start.program = BuildPath(L"bench\\programs\\bench_minimal_launcher.exe");
    start.arguments = L"\"" + fixture.GameProgram(L"1.0") + L"\"";
    start.currentFolder = fixture.LauncherDir();
    start.environment = {{L"IVL3_GAME_LOG", fixture.Game().Path()}};
    return start;
}
