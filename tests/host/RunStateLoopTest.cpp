// The run-state loop: which handler runs for which number, and which numbers end the loop.
#include <gtest/gtest.h>

#include <vector>

#include "launcher/app/RunStateLoop.h"

using enum RunState;

namespace {

// Handlers are plain functions, so the scripted results and the trace live here.
std::vector<RunState> script;  // results handed out in order
size_t scriptPos = 0;
std::vector<RunState> trace;  // the state of every handler that ran

// Numbers that name no state: the loop must end on them.
constexpr RunState kAboveTable = static_cast<RunState>(6);
constexpr RunState kNegative = static_cast<RunState>(-1);
constexpr RunState kLarge = static_cast<RunState>(1000);

template <RunState State>
RunState Record() {
    trace.push_back(State);
    return scriptPos < script.size() ? script[scriptPos++] : Exit;
}

RunStateTable FullTable() {
    RunStateTable table;
    table[Launch] = Record<Launch>;
    table[GetPatch] = Record<GetPatch>;
    table[Menu] = Record<Menu>;
    table[Uninstall] = Record<Uninstall>;
    table[CheckForUpdates] = Record<CheckForUpdates>;
    return table;
}

struct LoopCase {
    const char* name;
    RunState first;
    std::vector<RunState> results;   // what the handlers return, in order
    std::vector<RunState> expected;  // the handlers that must have run
    RunState last;                   // the number that ended the loop
};

const LoopCase kLoopCases[] = {
    {"launch then exit", Launch, {Exit}, {Launch}, Exit},
    {"menu, play, back to menu, quit", Menu, {Launch, Menu, Exit}, {Menu, Launch, Menu}, Exit},
    {"every handler in turn",
     Launch,
     {GetPatch, Menu, Uninstall, CheckForUpdates, Exit},
     {Launch, GetPatch, Menu, Uninstall, CheckForUpdates},
     Exit},
    {"a number above the table ends the loop", GetPatch, {kAboveTable}, {GetPatch}, kAboveTable},
    {"a negative number ends the loop", CheckForUpdates, {kNegative}, {CheckForUpdates}, kNegative},
    {"a large number ends the loop", Menu, {kLarge}, {Menu}, kLarge},
    {"starting with Exit runs nothing", Exit, {}, {}, Exit},
    {"starting with 6 runs nothing", kAboveTable, {}, {}, kAboveTable},
    {"starting with -1 runs nothing", kNegative, {}, {}, kNegative},
};

TEST(RunStateLoop, RunsHandlersUntilANumberWithoutHandler) {
    const RunStateTable table = FullTable();
    for (const LoopCase& c : kLoopCases) {
        SCOPED_TRACE(c.name);
        script = c.results;
        scriptPos = 0;
        trace.clear();
        EXPECT_EQ(RunStateLoop(c.first, table), c.last);
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(scriptPos, c.results.size());
    }
}

TEST(RunStateLoop, AnEmptyEntryEndsTheLoop) {
    RunStateTable table = FullTable();
    table[Uninstall] = nullptr;
    script = {Uninstall, Menu};
    scriptPos = 0;
    trace.clear();
    EXPECT_EQ(RunStateLoop(Menu, table), Uninstall);
    EXPECT_EQ(trace, (std::vector<RunState>{Menu}));
}

}  // namespace
