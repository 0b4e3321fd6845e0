#pragma once
// Run-state numbers and the platform-free loop that drives the handlers.

enum RunState : int {
    Launch = 0,
    Exit = 1,
    GetPatch = 2,
    Menu = 3,
    Uninstall = 4,
    CheckForUpdates = 5,
};

using RunStateHandler = int (*)();

// One handler per state number 0..5; a null entry (Exit) has no handler.
struct RunStateTable {
    RunStateHandler handlers[6] = {};
};

// Calls the handler of each state in turn and ends on the first number without a handler.
// Returns that number.
int RunStateLoop(int first, const RunStateTable& table);
