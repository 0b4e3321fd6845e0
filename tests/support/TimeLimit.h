#pragma once
// How long a test waits for the programs it drives. The limits are written for a machine that runs
// Windows programs at full speed; under emulation (the virtual machine of scripts/vm.sh) everything takes
// several times as long, and IVL3_TEST_TIME_SCALE=N gives every wait N times its limit. Only the upper
// bounds of waits grow: what a test asserts stays the same.
#include <windows.h>

DWORD ScaledLimit(DWORD limitMs);
