// The run-state loop: each handler returns the next state; a number without a handler ends the run.
#include "launcher/app/RunStateLoop.h"

namespace {

RunStateHandler HandlerOf(RunState state, const RunStateTable& table) {
    const int index = static_cast<int>(state);
    if (index < 0 || index >= kRunStateCount) return nullptr;
    return table.handlers[index];
}

}  // namespace

RunState RunStateLoop(RunState first, const RunStateTable& table) {
    RunState state = first;
    while (RunStateHandler handler = HandlerOf(state, table)) state = handler();
    return state;
}
