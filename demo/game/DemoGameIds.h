#pragma once
// Control ids of the demo game's window, shared with the tests that read and click them.

constexpr int kTitleId = 100;
constexpr int kVersionId = 101;
constexpr int kProgramId = 102;
constexpr int kArgumentsLabelId = 103;
constexpr int kProgramLabelId = 105;
constexpr int kArgumentsId = 104;
constexpr int kQuitId = 200;
constexpr int kQuitForUpdateId = 201;
constexpr int kRestartId = 202;
