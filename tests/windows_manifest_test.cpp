// The Windows program's manifest: what it says, read back with wrestool, and
// what Windows itself takes from it when it makes the process.
#include "cases.h"
#include "windows_fixture.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program's manifest as Windows finds it: the resource of type 24
// (RT_MANIFEST) named 1, which Windows reads when it makes the process.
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
    return extracted.output;
}

// libxml2's objects, each freed by its own function.
template <typename T, void (*destroy)(T *)> struct Freeing {
    void operator()(T *object) const { destroy(object); }
};
using Document = std::unique_ptr<xmlDoc, Freeing<xmlDoc, xmlFreeDoc>>;
using XPathContext =
    std::unique_ptr<xmlXPathContext, Freeing<xmlXPathContext, xmlXPathFreeContext>>;
using XPathResult = std::unique_ptr<xmlXPathObject, Freeing<xmlXPathObject, xmlXPathFreeObject>>;

std::string text(const xmlChar *characters)
{
    return characters == nullptr ? "" : reinterpret_cast<const char *>(characters);
}

// What libxml2 hands over to be freed with xmlFree.
std::string taken(xmlChar *characters)
{
    std::string result = text(characters);
    xmlFree(characters);
    return result;
}

// What an element of the manifest says: its attributes (namespace
// declarations are not attributes), its text, and whether it holds other
// elements.
struct Element {
    std::map<std::string, std::string> attributes;
    std::string text;
    bool holdsElements = false;

    bool operator==(const Element &other) const
    {
        return attributes == other.attributes && text == other.text &&
               holdsElements == other.holdsElements;
    }
    friend std::ostream &operator<<(std::ostream &out, const Element &element)
    {
        out << ::testing::PrintToString(element.attributes) << " text '" << element.text << "'";
        return element.holdsElements ? out << " and elements" : out;
    }
};

Element read(xmlNode *node)
{
    Element element;
    for (xmlAttr *attribute = node->properties; attribute != nullptr; attribute = attribute->next)
        element.attributes[text(attribute->name)] =
            taken(xmlNodeListGetString(node->doc, attribute->children, 1));
    element.text = taken(xmlNodeGetContent(node));
    for (const xmlNode *child = node->children; child != nullptr; child = child->next)
        element.holdsElements = element.holdsElements || child->type == XML_ELEMENT_NODE;
    return element;
}

// An entry of the manifest: the element that holds it, by its path from the
// root, each step in the namespace it must be in ("" for its parent's, as an
// element without a namespace of its own is in its parent's); and what the
// element says, all of it.
struct ManifestEntry : cases::Row {
    std::vector<std::pair<std::string, std::string>> path; // element, namespace
    Element says;
};

class WindowsManifest : public ::testing::TestWithParam<ManifestEntry> {};

// Read as Windows reads it, by an XML parser: version 1.0 in UTF-8, standing
// alone, with exactly one element at the entry's path that says what the
// entry says.
TEST_P(WindowsManifest, SaysIt)
{
    const auto &entry = GetParam();
    const std::string xml = manifest();
    const Document document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "manifest",
                                          nullptr, XML_PARSE_NONET));
    ASSERT_NE(document, nullptr) << "not well-formed XML:\n" << xml;
    EXPECT_EQ(text(document->version), "1.0");
    EXPECT_EQ(text(document->encoding), "UTF-8");
    EXPECT_EQ(document->standalone, 1) << "not standalone=\"yes\"";

    // The path in XPath, with a prefix for each namespace.
    const XPathContext context(xmlXPathNewContext(document.get()));
    ASSERT_NE(context, nullptr);
    std::string path, ns;
    std::map<std::string, std::string> prefixes;
    for (const auto &[element, stated] : entry.path) {
        ns = stated.empty() ? ns : stated;
        const auto [prefix, added] =
            prefixes.try_emplace(ns, "n" + std::to_string(prefixes.size()));
        if (added)
            xmlXPathRegisterNs(context.get(),
                               reinterpret_cast<const xmlChar *>(prefix->second.c_str()),
                               reinterpret_cast<const xmlChar *>(ns.c_str()));
        path += "/" + prefix->second + ":" + element;
    }
    const XPathResult found(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(path.c_str()), context.get()));
    ASSERT_NE(found, nullptr) << path;
    std::vector<Element> elements;
    for (int i = 0; found->nodesetval != nullptr && i < found->nodesetval->nodeNr; ++i)
        elements.push_back(read(found->nodesetval->nodeTab[i]));
    EXPECT_EQ(std::count(elements.begin(), elements.end(), entry.says), 1)
        << "expected " << entry.says << " at " << path << " (" << ::testing::PrintToString(prefixes)
        << "), found " << ::testing::PrintToString(elements) << "\nin\n"
        << xml;
}

constexpr const char *kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
constexpr const char *kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
constexpr const char *kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";

ManifestEntry supportedOs(const char *name, const char *id)
{
    return {{name},
            {{"assembly", kAsmV1},
             {"compatibility", kCompatibility},
             {"application", ""},
             {"supportedOS", ""}},
            {{{"Id", std::string("{") + id + "}"}}, "", false}};
}

ManifestEntry windowsSetting(const char *name, const std::string &element, const std::string &ns,
                             const std::string &value)
{
    return {{name},
            {{"assembly", kAsmV1}, {"application", kAsmV3}, {"windowsSettings", ""}, {element, ns}},
            {{}, value, false}};
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WindowsManifest,
    ::testing::Values(
        // Its own name and version, for the 64-bit processor.
        ManifestEntry{{"Identity"},
                      {{"assembly", kAsmV1}, {"assemblyIdentity", ""}},
                      {{{"type", "win32"},
                        {"name", "org.example.threepoints"},
                        {"version", THREEPOINTS_VERSION ".0"},
                        {"processorArchitecture", "amd64"}},
                       "",
                       false}},
        // The invoker's rights: User Account Control asks for nothing.
        ManifestEntry{{"AsInvoker"},
                      {{"assembly", kAsmV1},
                       {"trustInfo", kAsmV3},
                       {"security", ""},
                       {"requestedPrivileges", ""},
                       {"requestedExecutionLevel", ""}},
                      {{{"level", "asInvoker"}, {"uiAccess", "false"}}, "", false}},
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
                      {{{"type", "win32"},
                        {"name", "Microsoft.Windows.Common-Controls"},
                        {"version", "6.0.0.0"},
                        {"processorArchitecture", "*"},
                        {"publicKeyToken", "6595b64144ccf1df"},
                        {"language", "*"}},
                       "",
                       false}}),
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
