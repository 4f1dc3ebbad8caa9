// A plain `cmake` build where Xlib's Damage and X-Resource extensions are
// missing (hidden from CMake here, as on a machine with GLUT's packages
// alone) builds the program and leaves the tools out, saying so in one line;
// asked for, the tools fail the configure with that line. cmake --install
// names what is not built yet and how to build it.
#include "program_fixture.h"
#include "xautomation/system/files.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr xautomation::milliseconds kCmakeBudget(120000);
constexpr const char *kLeftOut =
    "threepoints: left out: the snapshot tool and the display probe need X Damage, X-Resource "
    "(Debian: libxdamage-dev libxres-dev)";
constexpr const char *kNeeded = "threepoints: the snapshot tool and the display probe need X "
                                "Damage, X-Resource (Debian: libxdamage-dev libxres-dev)";

class PlainBuild : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // CMake's own FindX11, with the two extensions reported missing.
        fs::create_directories(dir_ / "modules");
        std::ofstream(dir_ / "modules" / "FindX11.cmake")
            << "include(${CMAKE_ROOT}/Modules/FindX11.cmake)\n"
            << "set(X11_Xdamage_FOUND FALSE)\nset(X11_XRes_FOUND FALSE)\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    static xautomation::Completed cmake(const std::vector<std::string> &arguments)
    {
        xautomation::ChildProcess::Options options;
        options.argv = {CMAKE_COMMAND};
        options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
        if (const char *path = std::getenv("PATH"))
            options.environment.push_back(std::string("PATH=") + path);
        return xautomation::runToEnd(options, kCmakeBudget);
    }
    xautomation::Completed configure(const fs::path &tree, const std::vector<std::string> &extra)
    {
        std::vector<std::string> arguments = {"-S",
                                              sourceDir().string(),
                                              "-B",
                                              tree.string(),
                                              "-DBUILD_TESTING=OFF",
                                              "-DCMAKE_MODULE_PATH=" + (dir_ / "modules").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return cmake(arguments);
    }

    // The lines of `text` that the project wrote, "threepoints: ...".
    static std::vector<std::string> projectLines(const std::string &text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("threepoints: ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // `text` with every run of white space, new lines too, as one space.
    static std::string joinedWords(const std::string &text)
    {
        std::istringstream in(text);
        std::string joined;
        for (std::string word; in >> word;)
            joined += (joined.empty() ? "" : " ") + word;
        return joined;
    }

    fs::path dir_ = xautomation::makeTemporaryDirectory("threepoints-plain");
};

TEST_F(PlainBuild, LeavesTheToolsOutInOneLineAndBuildsTheProgram)
{
    const auto tree = dir_ / "build";
    const auto configured = configure(tree, {});
    ASSERT_TRUE(configured.status.exitedWith(0)) << configured.error;
    EXPECT_EQ(projectLines(configured.output + configured.error),
              std::vector<std::string>{kLeftOut});

    // Nothing built yet: install says what is missing and how to build it.
    // CMake wraps its error messages at spaces, wherever a long path falls,
    // so the words are looked for with the lines joined.
    const auto early = cmake({"--install", tree.string(), "--prefix", (dir_ / "early").string()});
    EXPECT_FALSE(early.status.exitedWith(0));
    const std::string said = joinedWords(early.error);
    EXPECT_NE(said.find("not built yet: " + (tree / "src" / "threepoints").string()),
              std::string::npos)
        << early.error;
    EXPECT_NE(said.find("cmake --build " + tree.string()), std::string::npos) << early.error;
    EXPECT_FALSE(fs::exists(dir_ / "early" / "bin"));

    const auto built = cmake({"--build", tree.string(), "--parallel", "4"});
    ASSERT_TRUE(built.status.exitedWith(0)) << built.output << built.error;
    EXPECT_TRUE(fs::exists(tree / "src" / "threepoints"));
    EXPECT_FALSE(fs::exists(tree / "tools"));

    const auto installed =
        cmake({"--install", tree.string(), "--prefix", (dir_ / "prefix").string()});
    EXPECT_TRUE(installed.status.exitedWith(0)) << installed.error;
    EXPECT_TRUE(fs::exists(dir_ / "prefix" / "bin" / "threepoints"));
    EXPECT_TRUE(fs::exists(dir_ / "prefix" / "share" / "man" / "man1" / "threepoints.1.gz"));
}

// Without libpng too, only the tools, which need it, are left out: the
// program draws its window's icons itself and still carries them.
TEST_F(PlainBuild, WithoutLibpngLeavesOnlyTheToolsOutInOneLine)
{
    std::ofstream(dir_ / "modules" / "FindPNG.cmake") << "set(PNG_FOUND FALSE)\n";
    const auto tree = dir_ / "build";
    const auto configured = configure(tree, {});
    ASSERT_TRUE(configured.status.exitedWith(0)) << configured.error;
    EXPECT_EQ(projectLines(configured.output + configured.error),
              (std::vector<std::string>{
                  "threepoints: left out: the snapshot tool and the display probe need X Damage, "
                  "X-Resource, libpng (Debian: libxdamage-dev libxres-dev libpng-dev)"}));
    const auto built = cmake({"--build", tree.string(), "--target", "threepoints"});
    ASSERT_TRUE(built.status.exitedWith(0)) << built.output << built.error;
    EXPECT_TRUE(fs::exists(tree / "src" / "threepoints"));
}

TEST_F(PlainBuild, ToolsAskedForFailTheConfigureNamingWhatTheyNeed)
{
    const auto configured = configure(dir_ / "build", {"-DTHREEPOINTS_TOOLS=ON"});
    EXPECT_FALSE(configured.status.exitedWith(0)) << configured.status.describe();
    EXPECT_EQ(projectLines(configured.error), std::vector<std::string>{kNeeded});
    EXPECT_NE(configured.error.find("THREEPOINTS_TOOLS is ON"), std::string::npos)
        << configured.error;
}

} // namespace
