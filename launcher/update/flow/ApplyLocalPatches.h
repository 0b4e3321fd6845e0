#pragma once
// The "-applyPatch" procedure: start-up runs it instead of the run states.

void ApplyLocalPatches();
