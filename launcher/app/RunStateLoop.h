#pragma once
// Run-state numbers and the platform-free loop that drives the handlers.

enum class RunState : int {
    Launch = 0,
    Exit = 1,
    GetPatch = 2,
    Menu = 3,
    Uninstall = 4,
    CheckForUpdates = 5,
};
// One past the greatest state: the number of entries of the handler table.
inline constexpr int kRunStateCount = static_cast<int>(RunState::CheckForUpdates) + 1;

using RunStateHandler = RunState (*)();

// One handler per state; a null entry (Exit) has no handler.
struct RunStateTable {
    RunStateHandler handlers[kRunStateCount] = {};
    RunStateHandler& operator[](RunState state) { return handlers[static_cast<int>(state)]; }
};

// Calls the handler of each state in turn and ends on the first state without a handler (a number
// outside the table has none). Returns that state.
RunState RunStateLoop(RunState first, const RunStateTable& table);
