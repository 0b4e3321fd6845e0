// The run-state loop: each handler returns the next state; a number without a handler ends the run.
#include "launcher/app/RunStateLoop.h"

namespace {

RunStateHandler HandlerOf(int state, const RunStateTable& table) {
    constexpr int count = static_cast<int>(sizeof(table.handlers) / sizeof(table.handlers[0]));
    if (state < 0 || state >= count) return nullptr;
    return table.handlers[state];
}

}  // namespace

int RunStateLoop(int first, const RunStateTable& table) {
    int state = first;
    while (RunStateHandler handler = HandlerOf(state, table)) state = handler();
    return state;
}
