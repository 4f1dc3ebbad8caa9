// The Windows program's files as Windows loads them: their PE headers read
// back with objdump (a GUI program, its imports, its hardening), and the
// program's version resource as Windows reads it.
#include "cases.h"
#include "program_fixture.h"
#include "windows_fixture.h"
#include "xautomation/system/command_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;

std::string objdumpHeaders(const std::string &file)
{
    const auto dumped = run({xautomation::requireOnPath("objdump", "binutils").string(), "-p",
                             (unpackedZip() / file).string()});
    if (!dumped.status.exitedWith(0))
        throw std::runtime_error("objdump -p " + file + " " + dumped.status.describe() + ": " +
                                 dumped.error);
    return dumped.output;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A GUI program: Windows opens no console window for it.
TEST(WindowsProgramFile, IsAWindowsGuiProgram)
{
    EXPECT_TRUE(std::regex_search(objdumpHeaders("threepoints.exe"),
                                  std::regex(R"(\nSubsystem\s+00000002\s+\(Windows GUI\))")));
}

// What Explorer's Properties and the task manager show, as Windows reads it.
TEST_F(WindowsProgram, VersionResourceNamesTheProgramItsVersionAndCopyright)
{
    std::map<std::string, std::string> values;
    for (const auto &line : lines(probe({"version", programPath()}))) {
        const auto equals = line.find('=');
        values[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    std::ifstream licence(sourceDir() / "LICENSE");
    std::string copyright;
    while (std::getline(licence, copyright) && copyright.rfind("Copyright (c) ", 0) != 0) {
    }
    // The company is the holder, without the years.
    const std::string company = std::regex_replace(
        copyright, std::regex(R"(^Copyright \(c\) [0-9]+([-, ]+[0-9]+)* +)"), "");
    const std::string version = THREEPOINTS_VERSION;
    const std::map<std::string, std::string> expected{{"CompanyName", company},
                                                      {"ProductName", "threepoints"},
                                                      {"FileDescription", THREEPOINTS_DESCRIPTION},
                                                      {"ProductVersion", version},
                                                      {"FileVersion", version},
                                                      {"FixedProductVersion", version + ".0"},
                                                      {"FixedFileVersion", version + ".0"},
                                                      {"LegalCopyright", copyright},
                                                      {"InternalName", "threepoints"},
                                                      {"OriginalFilename", "threepoints.exe"}};
    EXPECT_EQ(values, expected);
}

struct Imports : cases::Row {
    const char *file;
    std::set<std::string> dlls; // upper case: Windows does not tell case apart
};

class WindowsImports : public ::testing::TestWithParam<Imports> {};

// Nothing that Windows lacks but GLUT's DLL, which comes in the ZIP: no MinGW
// runtime DLL. The program's message boxes come from USER32, and the stack
// protector's random guard from ADVAPI32.
TEST_P(WindowsImports, AreOnlyWhatWindowsHasAndGlut)
{
    const std::string headers = objdumpHeaders(GetParam().file);
    std::set<std::string> dlls;
    const std::regex name(R"(DLL Name: (\S+))");
    for (auto match = std::sregex_iterator(headers.begin(), headers.end(), name);
         match != std::sregex_iterator(); ++match)
        dlls.insert(upper((*match)[1]));
    EXPECT_EQ(dlls, GetParam().dlls);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WindowsImports,
    ::testing::Values(Imports{{"Program"},
                              "threepoints.exe",
                              {"LIBGLUT.DLL", "GLU32.DLL", "OPENGL32.DLL", "KERNEL32.DLL",
                               "MSVCRT.DLL", "USER32.DLL", "ADVAPI32.DLL"}},
                      Imports{{"Glut"},
                              "libglut.dll",
                              {"ADVAPI32.DLL", "GDI32.DLL", "KERNEL32.DLL", "MSVCRT.DLL",
                               "OPENGL32.DLL", "USER32.DLL", "WINMM.DLL"}}),
    cases::RowName());

struct PeMark : cases::Row {
    std::string pattern; // what objdump -p must show
};

class WindowsHardening
    : public ::testing::TestWithParam<std::tuple<const char * /*file*/, PeMark>> {};

TEST_P(WindowsHardening, IsInTheHeaders)
{
    const auto &[file, mark] = GetParam();
    const std::string headers = objdumpHeaders(file);
    EXPECT_TRUE(std::regex_search(headers, std::regex(mark.pattern))) << headers;
}

// objdump lists the names of the DllCharacteristics flags that are set, one
// per line, under the field.
std::string dllCharacteristic(const std::string &flag)
{
    return R"(DllCharacteristics\s+[0-9a-f]+\n(\s+[A-Z_]+\n)*\s+)" + flag + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Marks, WindowsHardening,
    ::testing::Combine(::testing::Values("threepoints.exe", "libglut.dll"),
                       ::testing::Values(
                           // Loaded at a random address, out of the whole 64-bit space (ASLR)...
                           PeMark{{"Aslr"}, dllCharacteristic("DYNAMIC_BASE")},
                           PeMark{{"HighEntropyAslr"}, dllCharacteristic("HIGH_ENTROPY_VA")},
                           // ...which needs the relocations kept.
                           PeMark{{"Relocations"},
                                  R"(Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation)"},
                           // Data cannot be run (DEP).
                           PeMark{{"NonExecutableData"}, dllCharacteristic("NX_COMPAT")})),
    [](const ::testing::TestParamInfo<std::tuple<const char *, PeMark>> &info) {
        return fs::path(std::get<0>(info.param)).stem().string() + "_" +
               std::get<1>(info.param).name;
    });

} // namespace
