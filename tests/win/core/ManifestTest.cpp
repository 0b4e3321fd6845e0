// The application manifest of every shipped program, read back from the built files. On Windows a program
// that requests an execution level gets neither installer detection nor file and registry virtualization;
// Wine applies neither, so the manifest's text is what is checked. A program whose manifest names an
// assembly of another architecture does not start, on Windows or Wine: the activation context the loader
// builds from the manifest is built here too.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/ScopedWin.h"
#include "tests/support/BuildTree.h"

namespace {

struct ProgramCase {
    const wchar_t* path;  // below the build folder
    bool themedControls;  // only the launcher has windows with common controls
};

const ProgramCase kPrograms[] = {
    {L"launcher\\IVL3EP1.exe", true},
    {L"support\\LauncherSupport.dat", false},
    {L"stagehand\\stagehand.exe", false},
};

// Vista, 7, 8, 8.1, and 10 (which 11 shares).
const char* const kSupportedOs[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

// The manifest the loader reads when it starts the program (RT_MANIFEST, id 1); the file is mapped as
// data only, so nothing of it runs.
std::string ManifestOf(const std::wstring& path) {
    ScopedModule image(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!image) return {};
    HRSRC found = FindResourceW(image.get(), CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    HGLOBAL loaded = found ? LoadResource(image.get(), found) : nullptr;
    const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return text ? std::string(text, SizeofResource(image.get(), found)) : std::string();
}

// Every processorArchitecture value the manifest gives, in order.
std::vector<std::string> Architectures(const std::string& manifest) {
    const std::string attribute = "processorArchitecture=\"";
    std::vector<std::string> values;
    for (size_t at = manifest.find(attribute); at != std::string::npos; at = manifest.find(attribute, at)) {
        at += attribute.size();
        values.push_back(manifest.substr(at, manifest.find('"', at) - at));
    }
    return values;
}

TEST(ProgramManifests, EveryShippedProgramRunsAsInvokerAndNamesEveryWindowsFromVista) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(testing::Message() << c.path);
        const std::wstring path = BuildPath(c.path);
        const std::string manifest = ManifestOf(path);
        ASSERT_FALSE(manifest.empty()) << "no manifest resource";

        EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
                  std::string::npos);
        for (const char* id : kSupportedOs)
            EXPECT_NE(manifest.find("<supportedOS Id=\"" + std::string(id) + "\"/>"), std::string::npos) << id;
        EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos, c.themedControls);

        // One text for both builds: the wildcard takes the architecture of the program that carries it, in
        // the program's own identity and in the launcher's common controls.
        const std::vector<std::string> architectures = Architectures(manifest);
        EXPECT_EQ(architectures.size(), c.themedControls ? 2u : 1u);
        for (const std::string& architecture : architectures) EXPECT_EQ(architecture, "*");

        // What the loader does with it at start: parse it and bind the assemblies it names in this
        // process's architecture, the same as the program's.
        ACTCTXW context = {};
        context.cbSize = sizeof(context);
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = path.c_str();
        context.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
        HANDLE activation = CreateActCtxW(&context);
        EXPECT_NE(activation, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        if (activation != INVALID_HANDLE_VALUE) ReleaseActCtx(activation);
    }
}

}  // namespace
