// The run-state loop: which handler runs for which number, and which numbers end the loop.
#include <gtest/gtest.h>

#include <vector>

#include "launcher/app/RunStateLoop.h"

namespace {

// Handlers are plain functions, so the scripted results and the trace live here.
std::vector<int> script;  // results handed out in order
size_t scriptPos = 0;
std::vector<int> trace;   // the state of every handler that ran

template <int State>
int Record() {
    trace.push_back(State);
    return scriptPos < script.size() ? script[scriptPos++] : Exit;
}

RunStateTable FullTable() {
    RunStateTable table;
    table.handlers[Launch] = Record<Launch>;
    table.handlers[GetPatch] = Record<GetPatch>;
    table.handlers[Menu] = Record<Menu>;
    table.handlers[Uninstall] = Record<Uninstall>;
    table.handlers[CheckForUpdates] = Record<CheckForUpdates>;
    return table;
}

struct LoopCase {
    const char* name;
    int first;
    std::vector<int> results;   // what the handlers return, in order
    std::vector<int> expected;  // the handlers that must have run
    int last;                   // the number that ended the loop
};

const LoopCase kLoopCases[] = {
    {"launch then exit", Launch, {Exit}, {Launch}, Exit},
    {"menu, play, back to menu, quit", Menu, {Launch, Menu, Exit}, {Menu, Launch, Menu}, Exit},
    {"every handler in turn", Launch, {GetPatch, Menu, Uninstall, CheckForUpdates, Exit},
     {Launch, GetPatch, Menu, Uninstall, CheckForUpdates}, Exit},
    {"a number above the table ends the loop", GetPatch, {6}, {GetPatch}, 6},
    {"a negative number ends the loop", CheckForUpdates, {-1}, {CheckForUpdates}, -1},
    {"a large number ends the loop", Menu, {1000}, {Menu}, 1000},
    {"starting with Exit runs nothing", Exit, {}, {}, Exit},
    {"starting with 6 runs nothing", 6, {}, {}, 6},
    {"starting with -1 runs nothing", -1, {}, {}, -1},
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
    table.handlers[Uninstall] = nullptr;
    script = {Uninstall, Menu};
    scriptPos = 0;
    trace.clear();
    EXPECT_EQ(RunStateLoop(Menu, table), Uninstall);
    EXPECT_EQ(trace, (std::vector<int>{Menu}));
}

}  // namespace
