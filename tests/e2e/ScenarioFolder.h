#pragma once
// A fresh folder for one scenario: <build>\e2e-fixtures\<suite>.<test>, emptied when it is made and
// deleted at the end unless the scenario failed (then it stays for people to look at).
#include <string>

class ScenarioFolder {
public:
    ScenarioFolder();
    // The scenario's folder below another folder than the build's (a drive of a test's own).
    explicit ScenarioFolder(const std::wstring& parent);
    ScenarioFolder(const ScenarioFolder&) = delete;
    ScenarioFolder& operator=(const ScenarioFolder&) = delete;
    ~ScenarioFolder();

    const std::wstring& Path() const { return path_; }
    std::wstring PathOf(const std::wstring& relative) const;

private:
    std::wstring path_;
};
