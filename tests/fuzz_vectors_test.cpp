// The command-line fuzz's vectors: made again alike from the same seed, of
// every family, and, where a run has no namespaces of its own, naming no
// display but that run's own server.
#include "cases.h"
#include "fuzz/vectors.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

// Which display names the fuzz may give a run that has no namespaces of its
// own: only those that reach nothing but that run's server (:57 here).
struct Reach : cases::Row {
    const char *display;
    bool onlyOwn;
};

class DisplayName : public ::testing::TestWithParam<Reach> {};

TEST_P(DisplayName, ReachIsJudgedAsTheXLibrariesWouldConnect)
{
    EXPECT_EQ(fuzz::reachesOnlyOwnServer(GetParam().display, 57), GetParam().onlyOwn);
}

INSTANTIATE_TEST_SUITE_P(
    FuzzVectors, DisplayName,
    ::testing::Values(Reach{{"Own"}, ":57", true}, Reach{{"OwnScreen"}, ":57.0", true},
                      Reach{{"UnixHost"}, "unix:57.1", true},
                      Reach{{"UnixProtocol"}, "unix/:57", true},
                      Reach{{"NumberWrapsToOwn"}, ":4294967353", true},
                      Reach{{"LeadingZeros"}, ":0057", true}, Reach{{"NoColon"}, "nonsense", true},
                      Reach{{"NoNumber"}, ":x", true}, Reach{{"BadScreen"}, ":1.x", true},
                      Reach{{"Empty"}, "", true}, Reach{{"OtherNumber"}, ":0", false},
                      Reach{{"MinusOne"}, ":-1", false},
                      Reach{{"OtherHost"}, "localhost:57", false},
                      Reach{{"TcpProtocol"}, "tcp/:57", false}, Reach{{"Ipv6"}, "::1:57", false}),
    cases::RowName());

TEST(FuzzVectors, AreTheSameFromTheSameSeedAndIndex)
{
    for (std::uint64_t index = 0; index < 200; ++index)
        EXPECT_EQ(fuzz::encode(fuzz::generate(7, index, true)),
                  fuzz::encode(fuzz::generate(7, index, true)));
    EXPECT_NE(fuzz::encode(fuzz::generate(7, 0, true)), fuzz::encode(fuzz::generate(8, 0, true)));
}

TEST(FuzzVectors, TakeTurnsByFamily)
{
    std::set<std::string> seen;
    for (std::uint64_t index = 0; index < fuzz::families().size(); ++index)
        seen.insert(fuzz::generate(1, index, true).family);
    EXPECT_EQ(seen.size(), fuzz::families().size());
}

TEST(FuzzVectors, ComeBackByteForByteFromTheirFiles)
{
    fuzz::Vector vector{"family", "", {}, std::string("\\x41\n\r", 6)};
    for (int byte = 0; byte < 256; ++byte)
        vector.arguments.emplace_back(1, static_cast<char>(byte));
    vector.arguments.emplace_back(65536, '\xff');
    vector.arguments.emplace_back("");
    const fuzz::Vector read = fuzz::decode("# a comment\n" + fuzz::encode(vector));
    EXPECT_EQ(read.family, vector.family);
    EXPECT_EQ(read.programName, vector.programName);
    EXPECT_EQ(read.arguments, vector.arguments);
    EXPECT_EQ(read.display, vector.display);
    EXPECT_FALSE(fuzz::decode("program-name x\n").display);
    EXPECT_THROW(fuzz::decode("argument \\x4\n"), std::runtime_error);
    EXPECT_THROW(fuzz::decode("argument x\n"), std::runtime_error); // no program-name
}

// Without namespaces, no vector names anything but the run's own server.
TEST(FuzzVectors, WithoutNamespacesNameOnlyTheOwnServer)
{
    for (std::uint64_t index = 0; index < 3000; ++index) {
        const fuzz::Vector vector = fuzz::generate(1, index, false);
        auto own = [](std::string name) {
            for (auto at = name.find("{n}"); at != std::string::npos; at = name.find("{n}"))
                name.replace(at, 3, "57");
            return fuzz::reachesOnlyOwnServer(name, 57);
        };
        for (std::size_t i = 0; i + 1 < vector.arguments.size(); ++i) {
            if (vector.arguments[i] == "-display") {
                EXPECT_TRUE(own(vector.arguments[i + 1])) << vector.arguments[i + 1];
            }
        }
        if (vector.display) {
            EXPECT_TRUE(own(*vector.display)) << *vector.display;
        }
    }
}

} // namespace
