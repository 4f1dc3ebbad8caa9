// The Windows program's manifest: what it says, read back with wrestool, and
// what Windows itself takes from it when it makes the process.
#include "cases.h"
#include "windows_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program's manifest as Windows finds it: the resource of type 24
// (RT_MANIFEST) named 1, which Windows reads when it makes the process,
// without its comments.
std::string manifest()
{
    const auto exe = (unpackedZip() / "threepoints.exe").string();
    const auto listed = run({WRESTOOL, "--list", "--type=24", exe});
    if (!listed.status.exitedWith(0))
        throw std::runtime_error("wrestool --list " + listed.status.describe() + ": " +
                                 listed.error);
    const auto resources = std::count(listed.output.begin(), listed.output.end(), '\n');
    if (resources != 1 || listed.output.rfind("--type=24 --name=1 ", 0) != 0)
        throw std::runtime_error("not one manifest named 1: " + listed.output);
    const auto extracted = run({WRESTOOL, "--extract", "--raw", "--type=24", "--name=1", exe});
    if (!extracted.status.exitedWith(0))
        throw std::runtime_error("wrestool --extract " + extracted.status.describe() + ": " +
                                 extracted.error);
    return std::regex_replace(extracted.output, std::regex(R"(<!--[\s\S]*?-->)"), "");
}

// What a manifest says: the text of the element that holds it (an empty
// pattern: the element must be there), and the element's path from the root,
// each step with the namespace it must be in, which the outermost element
// that states one gives to those within it.
struct ManifestEntry : cases::Row {
    std::vector<std::pair<std::string, std::string>> path; // element, namespace ("": inherited)
    std::string attributes; // a pattern for what follows the element's name and namespace
    std::string text;
};

class WindowsManifest : public ::testing::TestWithParam<ManifestEntry> {};

TEST_P(WindowsManifest, SaysIt)
{
    const auto &entry = GetParam();
    // Each step opens the element (with its namespace when one is given),
    // after anything that comes before it within its parent.
    std::string pattern = R"(^\s*<\?xml version="1\.0" encoding="UTF-8" standalone="yes"\?>\s*)";
    for (size_t step = 0; step < entry.path.size(); ++step) {
        const auto &[element, ns] = entry.path[step];
        if (step > 0)
            pattern += "(?:(?!</" + entry.path[step - 1].first + ">)[\\s\\S])*?";
        pattern += "<" + element + (ns.empty() ? "" : " xmlns=\"" + ns + "\"");
        if (step + 1 < entry.path.size())
            pattern += R"((\s[^>]*)?>)";
    }
    pattern += entry.attributes;
    if (!entry.text.empty())
        pattern += ">" + entry.text + "</" + entry.path.back().first + ">";
    const std::string text = manifest();
    EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << pattern << "\nin\n" << text;
}

const std::string kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
const std::string kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
const std::string kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";

ManifestEntry supportedOs(const char *name, const char *id)
{
    return {{name},
            {{"assembly", kAsmV1},
             {"compatibility", kCompatibility},
             {"application", ""},
             {"supportedOS", ""}},
            std::string(R"(\s+Id="\{)") + id + R"(\}"\s*/>)",
            ""};
}

ManifestEntry windowsSetting(const char *name, const std::string &element, const std::string &ns,
                             const std::string &value)
{
    return {{name},
            {{"assembly", kAsmV1}, {"application", kAsmV3}, {"windowsSettings", ""}, {element, ns}},
            R"(\s*)",
            value};
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WindowsManifest,
    ::testing::Values(
        // Its own name and version, for the 64-bit processor.
        ManifestEntry{{"Identity"},
                      {{"assembly", kAsmV1}, {"assemblyIdentity", ""}},
                      R"(\s+type="win32"\s+name="org\.example\.threepoints"\s+version=")" +
                          std::regex_replace(THREEPOINTS_VERSION, std::regex("\\."), "\\.") +
                          R"(\.0"\s+processorArchitecture="amd64"\s*/>)",
                      ""},
        // The invoker's rights: User Account Control asks for nothing.
        ManifestEntry{{"AsInvoker"},
                      {{"assembly", kAsmV1},
                       {"trustInfo", kAsmV3},
                       {"security", ""},
                       {"requestedPrivileges", ""},
                       {"requestedExecutionLevel", ""}},
                      R"(\s+level="asInvoker"\s+uiAccess="false"\s*/>)",
                      ""},
        supportedOs("Windows7", "35138b9a-5d96-4fbd-8e2d-a2440225f93a"),
        supportedOs("Windows8", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38"),
        supportedOs("Windows81", "1f676c76-80e1-4239-95bb-83d0f6d0da78"),
        supportedOs("Windows10And11", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"),
        // Per monitor, version 2, where Windows 10 1703 and later read it...
        windowsSetting("PerMonitorV2", "dpiAwareness",
                       "http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2"),
        // ...and before: per monitor on 8.1, the system's on 7 and 8.
        windowsSetting("DpiAwareFallback", "dpiAware",
                       "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true/pm"),
        // Common Controls 6, so that message boxes look like the system's.
        ManifestEntry{{"CommonControls6"},
                      {{"assembly", kAsmV1},
                       {"dependency", ""},
                       {"dependentAssembly", ""},
                       {"assemblyIdentity", ""}},
                      R"(\s+type="win32"\s+name="Microsoft\.Windows\.Common-Controls")"
                      R"(\s+version="6\.0\.0\.0"\s+processorArchitecture="\*")"
                      R"(\s+publicKeyToken="6595b64144ccf1df"\s+language="\*"\s*/>)",
                      ""}),
    cases::RowName());

// The manifest as Windows itself reads it into the activation context that
// it makes the process with: the settings it takes from it, and the
// assemblies it loads for it, Common Controls 6 among them.
TEST_F(WindowsProgram, WindowsReadsTheManifest)
{
    std::set<std::string> settings;
    std::vector<std::string> assemblies;
    for (const auto &line : lines(probe({"manifest", programPath()}))) {
        if (line.rfind("Assembly=", 0) == 0)
            assemblies.push_back(line.substr(std::string("Assembly=").size()));
        else
            settings.insert(line);
    }
    EXPECT_EQ(settings, (std::set<std::string>{
                            "dpiAware=true/pm", "dpiAwareness=PerMonitorV2", "RunLevel=asInvoker",
                            "UiAccess=0", "SupportedOS={35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                            "SupportedOS={4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                            "SupportedOS={1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                            "SupportedOS={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}));
    ASSERT_EQ(assemblies.size(), 2U) << ::testing::PrintToString(assemblies);
    EXPECT_EQ(
        assemblies[0],
        R"(org.example.threepoints,processorArchitecture="amd64",type="win32",version=")" THREEPOINTS_VERSION
        R"(.0")");
    EXPECT_TRUE(std::regex_match(
        assemblies[1],
        std::regex(R"(Microsoft\.Windows\.Common-Controls,processorArchitecture="amd64",)"
                   R"(publicKeyToken="6595b64144ccf1df",type="win32",version="6\.0\.[0-9.]+")")))
        << assemblies[1];
}

} // namespace
