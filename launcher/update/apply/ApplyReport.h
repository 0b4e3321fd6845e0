#pragma once
// What a run of the list has to tell the player, gathered by the apply stage and told by the flow
// (flow/UpdateMessages): the patch library's own error texts in the order it gave them, and the problem
// the run stopped at with the thing it names. The stage itself never shows a message.
#include <string>
#include <vector>

enum class ApplyProblem {
    None,
    ProgramNotStarted,  // a program of the list could not be started, or not registered for the next start
    LibraryMissing,     // the patch library could not be loaded from the installation
    LibraryUnusable,    // the patch library has no entry point
    CopyTargetRefused,  // a target that is no path inside the installation
};

struct ApplyReport {
    // The library's error texts, as it gave them (at most one per patch while whole files may still help).
    std::vector<std::string> libraryErrors;
    ApplyProblem problem = ApplyProblem::None;
    // What the problem names: the stored program, the library's file name, the target as the list gives it.
    std::wstring subject;

    void Stop(ApplyProblem why, const std::wstring& what) {
        problem = why;
        subject = what;
    }
};
