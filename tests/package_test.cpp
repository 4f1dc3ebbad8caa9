// What a distribution and a desktop take from the project, used as they use
// it: the Debian package that CPack makes, judged by lintian and unpacked; the
// files that cmake --install puts under a prefix; the menu entry, started as
// a desktop starts it; the metadata, checked by the freedesktop validators;
// the icons, made afresh from the program's picture; and the conversion of
// CHANGELOG.md's release notes that packaging runs. The package is made once
// a run, before these tests, by CTest's debian_package fixture.
#include "cases.h"
#include "program_fixture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/system/files.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// The icons configure and build a tree of their own first.
constexpr xautomation::milliseconds kCommandBudget(240000);

// The icons' sizes, one per line, as scripts/icons makes them and the package
// installs them.
std::vector<int> iconSizes()
{
    std::ifstream in(sourceDir() / "packaging/icons/sizes");
    std::vector<int> sizes;
    for (int size = 0; in >> size;)
        sizes.push_back(size);
    if (sizes.empty())
        throw std::runtime_error("no sizes in packaging/icons/sizes");
    return sizes;
}

// Where the icon theme looks for an application's icon of a size.
std::string iconPath(int size, const std::string &name = "threepoints")
{
    const std::string side = std::to_string(size);
    return "share/icons/hicolor/" + side + "x" + side + "/apps/" + name + ".png";
}

// What the package holds under /usr, and what cmake --install puts under its
// prefix, sorted.
std::vector<std::string> expectedFiles()
{
    std::vector<std::string> files{"bin/threepoints",
                                   "share/applications/threepoints.desktop",
                                   "share/doc/threepoints/changelog.gz",
                                   "share/doc/threepoints/copyright",
                                   "share/lintian/overrides/threepoints",
                                   "share/man/man1/threepoints.1.gz",
                                   "share/metainfo/org.example.threepoints.metainfo.xml"};
    const auto sizes = iconSizes();
    std::transform(sizes.begin(), sizes.end(), std::back_inserter(files),
                   [](int size) { return iconPath(size); });
    std::sort(files.begin(), files.end());
    return files;
}

// The files under `directory`, relative to it, sorted.
std::vector<std::string> filesUnder(const std::filesystem::path &directory)
{
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(directory))
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(directory).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Runs a command as from a person's shell, in a UTF-8 locale; with
// `buildTree`, the scripts build there instead of in the tree under test.
xautomation::Completed run(std::vector<std::string> argv,
                           const std::optional<std::filesystem::path> &buildTree = std::nullopt)
{
    xautomation::ChildProcess::Options options;
    options.argv = std::move(argv);
    options.environment = shellEnvironment();
    if (buildTree) {
        auto &environment = options.environment;
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [](const std::string &variable) {
                                             return variable.rfind("THREEPOINTS_BUILD_DIR=", 0) ==
                                                    0;
                                         }),
                          environment.end());
        environment.push_back("THREEPOINTS_BUILD_DIR=" + buildTree->string());
    }
    options.environment.emplace_back("LC_ALL=C.UTF-8");
    return xautomation::runToEnd(options, kCommandBudget);
}

std::string describe(const xautomation::Completed &result)
{
    return result.status.describe() + "\n" + result.output + result.error;
}

// Runs an installed copy of the program on a private server, or what starts
// it, and checks its picture and its exit when the window is closed.
void expectWorkingProgram(const std::filesystem::path &binary,
                          const std::vector<std::string> &arguments = {},
                          const std::vector<std::string> &environment = {})
{
    ASSERT_TRUE(std::filesystem::exists(binary)) << binary;
    xautomation::XvfbServer server;
    const auto program =
        xautomation::startProgram({binary, arguments, server.displayName(), environment});
    xautomation::XClient x(server.displayName());
    const auto window = xautomation::waitForFirstPicture(x, *program, kBudget).window;
    EXPECT_TRUE(showsPicture(x, window, 640, 480));
    EXPECT_TRUE(carriesItsIdentity(server.displayName(), window, *program));
    EXPECT_TRUE(closesCleanly(x, window, *program));
}

std::vector<std::string> linesOf(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const std::filesystem::path &file)
{
    std::map<std::string, std::string> keys;
    bool inEntry = false;
    for (const auto &line : linesOf(file)) {
        if (!line.empty() && line[0] == '[')
            inEntry = line == "[Desktop Entry]";
        else if (const auto equals = line.find('=');
                 inEntry && equals != std::string::npos && line[0] != '#')
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

// An Exec value split into arguments as a desktop splits it, for an entry
// without quoting: at spaces, with "%%" as "%", and the field codes (%f, %U,
// ...) dropped, since nothing is opened.
std::vector<std::string> execArguments(const std::string &exec)
{
    std::istringstream words(exec);
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) {
        if (word.size() == 2 && word[0] == '%' && word[1] != '%')
            continue;
        for (auto at = word.find("%%"); at != std::string::npos; at = word.find("%%", at + 1))
            word.erase(at, 1);
        arguments.push_back(word);
    }
    return arguments;
}

// The package made by CPack from the tests' build (once per run, by CTest's
// debian_package fixture), unpacked as dpkg would install it.
class DebianPackage : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::vector<std::filesystem::path> packages;
        for (const auto &entry : std::filesystem::directory_iterator(DEBIAN_PACKAGE_DIR))
            if (entry.path().extension() == ".deb")
                packages.push_back(entry.path());
        ASSERT_EQ(packages.size(), 1U) << "in " DEBIAN_PACKAGE_DIR;
        package_ = packages.front();
        const auto unpacked = run({"/usr/bin/dpkg-deb", "-x", package_.string(), root_.string()});
        ASSERT_TRUE(unpacked.status.exitedWith(0)) << describe(unpacked);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string field(const std::string &name) const
    {
        const auto result = run({"/usr/bin/dpkg-deb", "--field", package_.string(), name});
        if (!result.status.exitedWith(0))
            throw std::runtime_error("dpkg-deb: " + result.error);
        return result.output;
    }

    std::filesystem::path directory_ = xautomation::makeTemporaryDirectory("threepoints-package");
    std::filesystem::path package_;
    std::filesystem::path root_ = directory_ / "root";
    std::filesystem::path usr_ = root_ / "usr";
};

TEST_F(DebianPackage, DependsOnItsLibraries)
{
    EXPECT_EQ(field("Package"), "threepoints\n");
    // Worked out from the binary: GLUT, GLU and the OpenGL libraries.
    const std::string depends = field("Depends");
    for (const char *library : {"libglut", "libglu1", "libopengl0", "libglx0"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
}

TEST_F(DebianPackage, HoldsTheProgramItsDocumentsAndWhatDesktopsShow)
{
    EXPECT_EQ(filesUnder(usr_), expectedFiles());
    EXPECT_EQ(filesUnder(root_).size(), expectedFiles().size()) << "files outside /usr";
}

// lintian judges a package as Debian builds one: hardened, which a sanitizer
// build or one with THREEPOINTS_HARDEN=OFF is not.
#if HARDENED_BUILD
TEST_F(DebianPackage, LintianFindsNothing)
{
    // Informational tags too; the overrides the package ships, each with its
    // reason, are honoured. lintian's scratch files go into the test's own
    // folder, which is removed after it: left in /tmp, they pile up.
    const auto scratch = directory_ / "tmp";
    std::filesystem::create_directories(scratch);
    const auto result = run({"/usr/bin/env", "TMPDIR=" + scratch.string(), "/usr/bin/lintian",
                             "--display-info", package_.string()});
    EXPECT_TRUE(result.status.exitedWith(0)) << describe(result);
    EXPECT_EQ(result.output, "");
}
#endif

TEST_F(DebianPackage, CopyrightFileHoldsTheLicence)
{
    // LICENSE's holders, and its text after them as DEP-5 writes a licence at
    // the end of the file: each line indented by one space, blank ones as " .".
    const auto licence = linesOf(sourceDir() / "LICENSE");
    size_t holders = 0;
    while (holders < licence.size() && licence[holders].rfind("Copyright (c) ", 0) != 0)
        ++holders;
    ASSERT_LT(holders + 2, licence.size()) << "LICENSE has no 'Copyright (c) ' line and text";
    std::vector<std::string> expected{"License: Expat"};
    for (size_t line = holders + 2; line < licence.size(); ++line)
        expected.push_back(licence[line].empty() ? " ." : " " + licence[line]);

    const auto copyright = linesOf(usr_ / "share/doc/threepoints/copyright");
    EXPECT_NE(
        std::find(copyright.begin(), copyright.end(), "Copyright: " + licence[holders].substr(14)),
        copyright.end());
    ASSERT_GE(copyright.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(
                  copyright.end() - static_cast<std::ptrdiff_t>(expected.size()), copyright.end()),
              expected);
}

TEST_F(DebianPackage, InstalledProgramShowsThePicture)
{
    expectWorkingProgram(usr_ / "bin/threepoints");
}

TEST_F(DebianPackage, MenuEntryStartsTheProgram)
{
    auto entry = desktopEntry(usr_ / "share/applications/threepoints.desktop");
    EXPECT_EQ(entry["Terminal"], "false");
    // The class that the program's window carries (carriesItsIdentity), by
    // which desktops match the window to this entry.
    EXPECT_EQ(entry["StartupWMClass"], "threepoints");
    for (const int size : iconSizes())
        EXPECT_TRUE(std::filesystem::exists(usr_ / iconPath(size, entry["Icon"])))
            << "no " << size << "-pixel icon named '" << entry["Icon"] << "'";
    ASSERT_EQ(entry["Exec"].find('"'), std::string::npos) << "quoting is not split here";
    const auto arguments = execArguments(entry["Exec"]);
    ASSERT_FALSE(arguments.empty()) << "Exec=" << entry["Exec"];
    // Found on PATH as a desktop finds it: the package's bin directory alone,
    // so that no other copy of the program can stand in for it.
    expectWorkingProgram("/usr/bin/env", arguments, {"PATH=" + (usr_ / "bin").string()});
}

// The values of an XML element's occurrences in a file, given as its opening
// tag with its attributes, for a file whose elements each sit on one line.
std::vector<std::string> elementValues(const std::filesystem::path &file, const std::string &open)
{
    std::vector<std::string> values;
    for (const auto &line : linesOf(file)) {
        const auto start = line.find(open);
        const auto end = line.find("</", start);
        if (start != std::string::npos && end != std::string::npos)
            values.push_back(line.substr(start + open.size(), end - start - open.size()));
    }
    return values;
}

// Software centres start an application through the menu entry that its
// metadata names, and find it by the binary that it says it provides: both
// must be in the package. The validator does not look.
TEST_F(DebianPackage, MetadataNamesTheMenuEntryAndProgramThatItInstalls)
{
    const auto metainfo = usr_ / "share/metainfo/org.example.threepoints.metainfo.xml";
    const auto launchables = elementValues(metainfo, "<launchable type=\"desktop-id\">");
    ASSERT_EQ(launchables.size(), 1U);
    EXPECT_TRUE(std::filesystem::exists(usr_ / "share/applications" / launchables.front()))
        << "no menu entry " << launchables.front() << " in the package";
    const auto binaries = elementValues(metainfo, "<binary>");
    ASSERT_EQ(binaries.size(), 1U);
    EXPECT_TRUE(std::filesystem::exists(usr_ / "bin" / binaries.front()))
        << "no program " << binaries.front() << " in the package";
}

struct Validator : cases::Row {
    std::vector<std::string> command; // the file is appended
    const char *file;                 // in the installed tree ("": the whole tree)
    const char *saysWhenValid;        // all it prints, hints included
    // Where an AppStream validator before 1.0 names the metadata's file and
    // indents its hints ("": it does not).
    const char *namesTheFileBeforeAppStream1 = "";
};

// The metadata names its developer in a <developer> element, which AppStream
// 1.0 brought in (it deprecates <developer_name>). A validator before it
// (AppStream 0.16, Debian 12's) does not know the element, and says so in one
// informational hint, its only one; the validator's version tells which it is.
bool validatorPredatesAppStream1(const std::vector<std::string> &command)
{
    if (command.front() != "/usr/bin/appstreamcli")
        return false;
    const auto version = run({command.front(), "--version"});
    const std::string prefix = "AppStream version: ";
    return version.output.rfind(prefix, 0) == 0 &&
           version.output.compare(prefix.size(), 2, "0.") == 0;
}

// What such a validator says of the installed metadata: the line of its
// <developer> element, by the file.
std::string unknownDeveloperHint(const std::filesystem::path &metainfo)
{
    const auto lines = linesOf(metainfo);
    const auto developer = std::find_if(lines.begin(), lines.end(), [](const std::string &line) {
        return line.find("<developer ") != std::string::npos;
    });
    return "I: org.example.threepoints:" + std::to_string(developer - lines.begin() + 1) +
           ": unknown-tag developer\n\n";
}

class PackagedMetadata : public DebianPackage, public ::testing::WithParamInterface<Validator> {};

TEST_P(PackagedMetadata, PassesItsValidator)
{
    const Validator &row = GetParam();
    auto command = row.command;
    command.push_back((root_ / row.file).string());
    const auto result = run(command);
    EXPECT_TRUE(result.status.exitedWith(0)) << describe(result);
    std::string expected = row.saysWhenValid;
    if (validatorPredatesAppStream1(row.command))
        expected =
            std::string(row.namesTheFileBeforeAppStream1) +
            unknownDeveloperHint(usr_ / "share/metainfo/org.example.threepoints.metainfo.xml") +
            u8"\u2714 Validation was successful: infos: 1\n";
    EXPECT_EQ(result.output + result.error, expected);
}

// The tree as it is installed, which software centres read: the metadata
// with the menu entry and the icons it names, and its file named after its
// component's id.
INSTANTIATE_TEST_SUITE_P(
    Freedesktop, PackagedMetadata,
    ::testing::Values(Validator{{"DesktopEntry"},
                                {"/usr/bin/desktop-file-validate"},
                                "usr/share/applications/threepoints.desktop",
                                ""},
                      Validator{{"AppStream"},
                                {"/usr/bin/appstreamcli", "validate", "--no-net", "--pedantic"},
                                "usr/share/metainfo/org.example.threepoints.metainfo.xml",
                                u8"\u2714 Validation was successful.\n"},
                      Validator{
                          {"AppStreamTree"},
                          {"/usr/bin/appstreamcli", "validate-tree", "--no-net", "--pedantic"},
                          "",
                          u8"\u2714 Validation was successful.\n",
                          "org.example.threepoints.metainfo.xml\n  "}),
    cases::RowName());

// Every entry under `directory`, relative to it, a folder's with a slash,
// and its mode, sorted.
std::vector<std::string> entriesUnder(const std::filesystem::path &directory)
{
    namespace fs = std::filesystem;
    std::vector<std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(directory)) {
        std::ostringstream line;
        line << entry.path().lexically_relative(directory).string()
             << (entry.is_directory() ? "/ " : " ") << std::oct
             << static_cast<unsigned>(entry.status().permissions() & fs::perms::mask);
        entries.push_back(line.str());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// cmake --install --strip, as packaging.md shows it, by an installer whose
// umask lets nobody else read what it makes: the package's files, readable
// by everyone as the package's are, and the package's program to the byte.
// Folders that were there already, one holding the installer's own file and
// one empty, are left as they were. Then the uninstall, as packaging.md
// shows it: the prefix as it was before the install, those two folders
// included. One test, since both write into the tree's install manifest.
TEST_F(DebianPackage, CmakeInstallIsReadableByAllWhateverTheUmaskAndUninstallLeavesThePrefixAsItWas)
{
    namespace fs = std::filesystem;
    const auto prefix = directory_ / "prefix";
    fs::create_directories(prefix / "share/applications");
    std::ofstream(prefix / "share/notes") << "the installer's own\n";
    fs::permissions(prefix / "share", fs::perms::owner_all);
    const auto applications = prefix / "share/applications";
    fs::permissions(applications,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const auto before = entriesUnder(prefix);
    const auto installed =
        run({"/bin/sh", "-c", R"(umask 077 && exec "$0" "$@")", CMAKE_COMMAND, "--install",
             buildDir().string(), "--prefix", prefix.string(), "--strip"});
    ASSERT_TRUE(installed.status.exitedWith(0)) << describe(installed);
    auto files = filesUnder(prefix);
    files.erase(std::remove(files.begin(), files.end(), "share/notes"), files.end());
    EXPECT_EQ(files, expectedFiles());
    EXPECT_EQ(xautomation::readFile(prefix / "bin/threepoints"),
              xautomation::readFile(usr_ / "bin/threepoints"))
        << "the installed program is not stripped as the package's is";

    const auto modeOf = [](const fs::path &path) {
        return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
    };
    for (const auto &entry : fs::recursive_directory_iterator(prefix)) {
        const bool program = entry.path() == prefix / "bin/threepoints";
        if (entry.path() == prefix / "share/notes")
            continue;
        const unsigned wanted = entry.path() == prefix / "share"  ? 0700U
                                : entry.path() == applications    ? 0750U
                                : entry.is_directory() || program ? 0755U
                                                                  : 0644U;
        EXPECT_EQ(modeOf(entry.path()), wanted) << std::oct << entry.path();
    }
    expectWorkingProgram(prefix / "bin/threepoints");

    const auto uninstalled =
        run({CMAKE_COMMAND, "--build", buildDir().string(), "--target", "uninstall"});
    ASSERT_TRUE(uninstalled.status.exitedWith(0)) << describe(uninstalled);
    EXPECT_EQ(entriesUnder(prefix), before);
}

// Made as a person makes them, by scripts/icons, which configures and builds
// the program in a tree of its own: the tree under test is left alone while
// the other tests run on it.
TEST(Icons, AreWhatTheProgramDraws)
{
    const auto fresh = xautomation::makeTemporaryDirectory("threepoints-icons");
    const auto result =
        run({(sourceDir() / "scripts/icons").string(), fresh.string()}, buildDir() / "icons-build");
    ASSERT_TRUE(result.status.exitedWith(0)) << describe(result);
    for (const int size : iconSizes()) {
        const auto name = "threepoints-" + std::to_string(size) + ".png";
        EXPECT_EQ(xautomation::describeDifference(
                      xautomation::readPng(sourceDir() / "packaging/icons" / name),
                      xautomation::readPng(fresh / name)),
                  "")
            << name << ": make the icons again with scripts/icons";
    }
    std::filesystem::remove_all(fresh);
}

// packaging/release_notes.cmake on a CHANGELOG.md of the case's own.
struct ReleaseNotes : cases::Row {
    const char *changelog;
    const char *version; // the project's
    const char *says;    // on failure, in its message; else empty
};

class ReleaseNotesConversion : public ::testing::TestWithParam<ReleaseNotes> {};

TEST_P(ReleaseNotesConversion, MakesTheDebianChangelogAndTheReleaseListOrSaysWhy)
{
    const auto directory = xautomation::makeTemporaryDirectory("threepoints-release-notes");
    std::ofstream(directory / "CHANGELOG.md") << GetParam().changelog;
    const auto result = run({CMAKE_COMMAND, "-DCHANGELOG=" + (directory / "CHANGELOG.md").string(),
                             "-DTEMPLATES=" + (sourceDir() / "packaging").string(),
                             "-DOUTPUT=" + directory.string(), "-DPROJECT_NAME=threepoints",
                             std::string("-DVERSION=") + GetParam().version,
                             "-DCONTACT=Someone <someone@example.org>", "-P",
                             (sourceDir() / "packaging/release_notes.cmake").string()});
    const std::string says = GetParam().says;
    if (!says.empty()) {
        EXPECT_FALSE(result.status.exitedWith(0)) << describe(result);
        EXPECT_NE(result.error.find(says), std::string::npos) << result.error;
    } else {
        ASSERT_TRUE(result.status.exitedWith(0)) << describe(result);
        EXPECT_EQ(linesOf(directory / "changelog"),
                  (std::vector<std::string>{
                      "threepoints (1.1.0) unstable; urgency=medium", "", "  * Second; a change",
                      "    that goes on.", "",
                      " -- Someone <someone@example.org>  Fri, 01 Mar 2024 00:00:00 +0000", "",
                      "threepoints (1.0.0) unstable; urgency=medium", "", "  * First.", "",
                      " -- Someone <someone@example.org>  Mon, 01 Jan 2024 00:00:00 +0000"}));
        const auto metainfo = linesOf(directory / "org.example.threepoints.metainfo.xml");
        for (const char *release : {R"(    <release version="1.1.0" date="2024-03-01"/>)",
                                    R"(    <release version="1.0.0" date="2024-01-01"/>)"})
            EXPECT_NE(std::find(metainfo.begin(), metainfo.end(), release), metainfo.end())
                << release;
        EXPECT_TRUE(std::filesystem::exists(directory / "changelog.gz"));
    }
    std::filesystem::remove_all(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Changelogs, ReleaseNotesConversion,
    ::testing::Values(
        ReleaseNotes{{"TwoReleases"},
                     "# Changelog\n\nIntroduction.\n\n## 1.1.0 - 2024-03-01\n\n- Second; a "
                     "change\n  that goes on.\n\n## 1.0.0 - 2024-01-01\n\n- First.\n",
                     "1.1.0",
                     ""},
        ReleaseNotes{{"LineThatIsNoItem"},
                     "# Changelog\n\n## 1.0.0 - 2024-01-01\n\nA sentence.\n",
                     "1.0.0",
                     "CHANGELOG.md:5: not a release heading"},
        ReleaseNotes{{"LongLine"},
                     "# Changelog\n\n## 1.0.0 - 2024-01-01\n\n- Long: "
                     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
                     "1.0.0",
                     "CHANGELOG.md:5: longer than 76 columns"},
        ReleaseNotes{{"NoSuchDay"},
                     "# Changelog\n\n## 1.0.0 - 2024-02-30\n\n- First.\n",
                     "1.0.0",
                     "CHANGELOG.md:3: not a date: 2024-02-30"},
        ReleaseNotes{{"NewestIsNotTheProjectsVersion"},
                     "# Changelog\n\n## 1.0.0 - 2024-01-01\n\n- First.\n",
                     "1.0.1",
                     "newest release is '1.0.0' but the project's version"}),
    cases::RowName());

} // namespace
