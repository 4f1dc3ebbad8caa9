#include "fuzz/vectors.h"

#include "src/x11/display_name.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fuzz {
namespace {

// SplitMix64: the same numbers from the same seed with every compiler and
// library, which the standard distributions do not promise.
class Random {
  public:
    Random(std::uint64_t seed, std::uint64_t index) : state_(seed * 0x9E3779B97F4A7C15ULL + index)
    {
        next();
    }
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T> const T &pick(const std::vector<T> &from)
    {
        return from[below(from.size())];
    }

  private:
    std::uint64_t state_;
};

// Made before main; a failure to allocate them ends the tool there, as it
// should. NOLINTBEGIN(cert-err58-cpp)
const std::string k64KiB(65536, 'A');

// Display names that can reach only the run's own server, or none.
const std::vector<std::string> kGoodDisplays = {
    ":{n}", ":{n}.0", "unix:{n}", "unix:{n}.0", "unix/:{n}", ":{n}.4294967296", ": {n}", ":0{n}"};
const std::vector<std::string> kHugeDisplays = {
    ":{n}.4294967296",           ":{n}.2147483648",  ":{n}.99999999999999999999",
    ":{n}.18446744073709551615", ":{n}.+4294967295", ":99999999999999999999"};
const std::vector<std::string> kNegativeDisplays = {
    ":{n}.-1", ":{n}.-2147483648", ":{n}.-4294967296", ":{n}. -1", ":{n}.4294967295", ":-1",
    ":-{n}"};
const std::vector<std::string> kMalformedDisplays = {
    "nonsense", ":",     "::", ":x",     "{n}",      ":{n}.", ":{n}.x", ":{n}..0", ":{n}.0.0",
    ":{n}x",    "unix/", "/",  ":{n}.1", ":{n}.0x1", ".{n}:", ":{n}:",  ":0x{n}"};
const std::vector<std::string> kOddDisplays = {":{n}." + std::string(65536, '9'),
                                               ":" + std::string(65530, '0') + "{n}",
                                               k64KiB,
                                               ":{n}\xff",
                                               "\xff\xfe",
                                               ":{n}.\x80",
                                               "%s%s%s%n",
                                               ":{n}.%d",
                                               "%x:%n",
                                               ":%s"};
// Only where the run has a network of its own: other hosts and numbers,
// which reach nothing there.
const std::vector<std::string> kNetworkDisplays = {"localhost:{n}",
                                                   "127.0.0.1:{n}",
                                                   "tcp/localhost:{n}",
                                                   "[::1]:{n}",
                                                   "::1:{n}",
                                                   "inet6/::1:{n}",
                                                   "fuzz.invalid:0",
                                                   ":0",
                                                   ":1",
                                                   ":{n}9",
                                                   ":4294967296",
                                                   "unix:0.0",
                                                   "\xff\xfe:0",
                                                   "%s%n:0",
                                                   "/tmp/.X11-unix/X{n}",
                                                   "/tmp/.X11-unix/X{n}.0",
                                                   "host/:{n}"};

const std::vector<std::string> kGoodGeometries = {"300x200+10+10", "640x480", "+0+0", "1x1-0-0",
                                                  "=800x600+100+150"};
const std::vector<std::string> kHugeGeometries = {
    "4294967296x4294967296+4294967296+4294967296", "99999999999999999999x99999999999999999999",
    "2147483647x2147483647+2147483647+2147483647", "65536x65536"};
const std::vector<std::string> kNegativeGeometries = {"-1x-1-1-1", "-2147483648x-2147483648",
                                                      "0x0-0-0", "+-5+-5", "-100-100"};
const std::vector<std::string> kMalformedGeometries = {"nonsense", "x",     "=",  "1x",  "+1+",
                                                       "++",       "1x2x3", "0x", "x0+", "1e9x1e9"};
const std::vector<std::string> kOddWords = {k64KiB,
                                            std::string(65536, '1') + "x1",
                                            "\xff\xfe\x80",
                                            "caf\xe9",
                                            "\xc3\x28",
                                            "%s%s%s%s%n",
                                            "%x%x%x%x",
                                            "%99999999d",
                                            "%n%n%n%n",
                                            "\x1b[2J",
                                            "-",
                                            "--",
                                            "-displa",
                                            "-display=:{n}"};
const std::vector<std::string> kFlags = {"-direct", "-indirect", "-iconic", "-gldebug",
                                         "-sync",   "hello",     "--help",  "-v"};
const std::vector<std::string> kOddProgramNames = {
    "", std::string(65536, 'p'), "\xff\xfe", "%s%s%n", "threepoints", "./x", "-display"};
// NOLINTEND(cert-err58-cpp)

// Without a network and a /tmp of the run's own, only the names that can
// reach nothing but the run's own server.
std::vector<std::string> reachable(const std::vector<std::string> &names, bool isolated)
{
    if (isolated)
        return names;
    std::vector<std::string> kept;
    for (const auto &name : names) {
        std::string sample = name;
        for (auto at = sample.find("{n}"); at != std::string::npos; at = sample.find("{n}"))
            sample.replace(at, 3, "57");
        if (reachesOnlyOwnServer(sample, 57))
            kept.push_back(name);
    }
    return kept;
}

std::vector<std::string> displayPool(const std::string &family, bool isolated)
{
    std::vector<std::string> pool;
    auto add = [&pool](const std::vector<std::string> &more) {
        pool.insert(pool.end(), more.begin(), more.end());
    };
    if (family == "huge-value")
        add(kHugeDisplays);
    else if (family == "negative-value")
        add(kNegativeDisplays);
    else if (family == "malformed-value")
        add(kMalformedDisplays);
    else if (family == "good")
        add(kGoodDisplays);
    else {
        add(kGoodDisplays);
        add(kHugeDisplays);
        add(kNegativeDisplays);
        add(kMalformedDisplays);
        add(kOddDisplays);
        if (isolated)
            add(kNetworkDisplays);
    }
    return reachable(pool, isolated);
}

const std::vector<std::string> &geometryPool(const std::string &family)
{
    if (family == "huge-value")
        return kHugeGeometries;
    if (family == "negative-value")
        return kNegativeGeometries;
    if (family == "malformed-value")
        return kMalformedGeometries;
    if (family == "64k-word" || family == "not-utf8" || family == "format-string")
        return kOddWords;
    return kGoodGeometries;
}

// Words of the families that are about one kind of byte string.
std::vector<std::string> oddWords(const std::string &family)
{
    std::vector<std::string> words;
    for (const auto &word : kOddWords) {
        const bool long64 = word.size() >= 65536;
        const bool notUtf8 = word.find_first_of("\x80\xc3\xe9\xfe\xff") != std::string::npos;
        const bool format = word.find('%') != std::string::npos;
        if ((family == "64k-word" && long64) || (family == "not-utf8" && notUtf8) ||
            (family == "format-string" && format))
            words.push_back(word);
    }
    return words;
}

} // namespace

const std::vector<std::string> &families()
{
    static const std::vector<std::string> all = {
        "good",           "missing-value",   "empty-value",    "huge-value",
        "negative-value", "malformed-value", "64k-word",       "not-utf8",
        "format-string",  "empty-argv0",     "display-option", "display-variable"};
    return all;
}

Vector generate(std::uint64_t seed, std::uint64_t index, bool isolated)
{
    Random random(seed, index);
    Vector vector;
    vector.family = families()[index % families().size()];
    const std::string &family = vector.family;
    vector.programName = "{program}";
    vector.display = ":{n}";

    // Options that change nothing about the window, around what the family tries.
    const std::size_t fillers = random.below(4);
    for (std::size_t i = 0; i < fillers; ++i) {
        if (random.chance(25)) {
            vector.arguments.emplace_back("-geometry");
            vector.arguments.push_back(random.pick(kGoodGeometries));
        } else if (random.chance(10) && family != "display-variable") {
            vector.arguments.emplace_back("-display");
            vector.arguments.push_back(random.pick(kGoodDisplays));
        } else {
            vector.arguments.push_back(random.pick(kFlags));
        }
    }

    std::vector<std::string> tried;
    const bool display = random.chance(50);
    const std::string option = display ? "-display" : "-geometry";
    if (family == "missing-value") {
        vector.arguments.push_back(option); // last, so without a value
    } else if (family == "empty-value") {
        tried = {option, ""};
        if (display && random.chance(50))
            vector.display = random.chance(50) ? std::optional<std::string>("") : std::nullopt;
    } else if (family == "good" || family == "huge-value" || family == "negative-value" ||
               family == "malformed-value") {
        tried = {option, display ? random.pick(displayPool(family, isolated))
                                 : random.pick(geometryPool(family))};
    } else if (family == "64k-word" || family == "not-utf8" || family == "format-string") {
        const auto words = oddWords(family);
        switch (random.below(4)) {
        case 0:
            tried = {random.pick(words)};
            break;
        case 1:
            tried = {"-geometry", random.pick(words)};
            break;
        case 2: {
            std::vector<std::string> names;
            std::copy_if(kOddDisplays.begin(), kOddDisplays.end(), std::back_inserter(names),
                         [&family](const std::string &name) {
                             return (family == "64k-word" && name.size() >= 65536) ||
                                    (family == "not-utf8" &&
                                     name.find_first_of("\x80\xfe\xff") != std::string::npos) ||
                                    (family == "format-string" &&
                                     name.find('%') != std::string::npos);
                         });
            tried = {"-display", random.pick(reachable(names, isolated))};
            break;
        }
        default:
            for (const auto &name : kOddProgramNames)
                if ((family == "64k-word" && name.size() >= 65536) ||
                    (family == "not-utf8" && name.find('\xff') != std::string::npos) ||
                    (family == "format-string" && name.find('%') != std::string::npos))
                    vector.programName = name;
        }
    } else if (family == "empty-argv0") {
        vector.programName = random.chance(80) ? "" : random.pick(kOddProgramNames);
        if (random.chance(50))
            tried = {option, display ? random.pick(displayPool(family, isolated))
                                     : random.pick(geometryPool(family))};
    } else if (family == "display-option") {
        tried = {"-display", random.pick(displayPool(family, isolated))};
        if (random.chance(30)) // and a second one, which wins
            tried.insert(tried.end(), {"-display", random.pick(displayPool(family, isolated))});
    } else if (family == "display-variable") {
        if (random.chance(10))
            vector.display.reset();
        else
            vector.display = random.pick(displayPool(family, isolated));
        if (random.chance(20))
            tried = {"-display", ""}; // which means DISPLAY
    }
    const std::size_t at = random.below(vector.arguments.size() + 1);
    if (family == "missing-value")
        return vector;
    vector.arguments.insert(vector.arguments.begin() + static_cast<std::ptrdiff_t>(at),
                            tried.begin(), tried.end());
    return vector;
}

namespace {

std::string escape(const std::string &bytes)
{
    static const char *hex = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += c;
        } else {
            text += "\\x";
            text += hex[byte >> 4U];
            text += hex[byte & 0xfU];
        }
    }
    return text;
}

std::string unescape(const std::string &text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 3 >= text.size())
            throw std::runtime_error("a \\x escape is cut short");
        if (text[i + 1] != 'x')
            throw std::runtime_error("an escape other than \\xHH");
        bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
        i += 3;
    }
    return bytes;
}

} // namespace

std::string encode(const Vector &vector)
{
    std::string text = "family " + vector.family + "\n";
    text += "program-name " + escape(vector.programName) + "\n";
    for (const auto &argument : vector.arguments)
        text += "argument " + escape(argument) + "\n";
    if (vector.display)
        text += "display " + escape(*vector.display) + "\n";
    return text;
}

Vector decode(const std::string &text)
{
    Vector vector;
    bool named = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto space = line.find(' ');
        const std::string field = line.substr(0, space);
        const std::string value =
            space == std::string::npos ? "" : unescape(line.substr(space + 1));
        if (field == "family") {
            vector.family = value;
        } else if (field == "program-name") {
            vector.programName = value;
            named = true;
        } else if (field == "argument") {
            vector.arguments.push_back(value);
        } else if (field == "display") {
            vector.display = value;
        } else {
            throw std::runtime_error("unknown field '" + field + "'");
        }
    }
    if (!named)
        throw std::runtime_error("no program-name line");
    return vector;
}

bool reachesOnlyOwnServer(const std::string &name, unsigned long own)
{
    // Asked of libxcb itself, which libX11 connects through.
    const auto parts = threepoints::x11::parseDisplayName(name);
    if (!parts)
        return true; // it connects nowhere
    // It connects, so it must be by unix socket to the own number: no
    // protocol but "unix" before a '/', which libxcb leaves out of the
    // host, and no host but "unix".
    const auto slash = name.find('/');
    const bool unixProtocol =
        slash == std::string::npos ||
        (name.compare(0, slash, "unix") == 0 && name.find('/', slash + 1) == std::string::npos);
    const bool unixHost = parts->host.empty() || parts->host == "unix";
    return unixProtocol && unixHost && static_cast<unsigned int>(parts->display) == own;
}

} // namespace fuzz
