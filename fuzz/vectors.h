#ifndef THREEPOINTS_FUZZ_VECTORS_H
#define THREEPOINTS_FUZZ_VECTORS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The argument vectors of the command-line fuzz: made from a seed and an
// index alone, so that any one of them can be made again, and written to and
// read from files byte for byte, for replay.
namespace fuzz {

// In names and words, "{n}" stands for the number of the run's own X server;
// as the program's name, "{program}" stands for its path.
struct Vector {
    std::string family;      // what the vector tries, for the summary
    std::string programName; // argv[0]
    std::vector<std::string> arguments;
    std::optional<std::string> display; // DISPLAY; unset when empty
};

// The families, in the order in which the vectors take turns.
const std::vector<std::string> &families();

// Vector `index` of the campaign `seed`. With `isolated`, display names may
// name any host or number (each run has a network and a /tmp of its own);
// without, only the run's own server by its unix socket, other numbers
// nobody can serve and names that the X libraries cannot parse.
Vector generate(std::uint64_t seed, std::uint64_t index, bool isolated);

// One line a field, bytes outside printable ASCII (and the backslash) as \xHH;
// lines starting with '#' are comments. decode throws std::runtime_error on a
// malformed text.
std::string encode(const Vector &vector);
Vector decode(const std::string &text);

// Whether the X libraries, given `name` (already substituted), could connect
// to nothing but display `own` on this machine by its unix socket: names
// they cannot parse connect nowhere.
bool reachesOnlyOwnServer(const std::string &name, unsigned long own);

} // namespace fuzz

#endif
