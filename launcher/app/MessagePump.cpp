/*
 * Dispatches each queued message of the calling thread and returns once the queue is empty.
 */
#include "launcher/app/MessagePump.h"

#include <windows.h>

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
