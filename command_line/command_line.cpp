#include "command_line/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include <getopt.h>

namespace command_line {
namespace {

constexpr int kFirstLong = 1000; // getopt_long's value of the first option; -h is 'h'

// The option that an unknown or ambiguous word begins, for the message.
std::string nameOf(const std::string &word)
{
    return word.substr(0, word.find('='));
}

// The message for a word that getopt_long took for no option of ours: an
// abbreviation of more than one, or none at all.
std::string unknown(const std::string &word, const std::vector<Option> &options)
{
    const std::string name = nameOf(word);
    std::vector<std::string> meant;
    if (name.rfind("--", 0) == 0 && name.size() > 2)
        for (const auto &option : options)
            if (std::string_view(option.name).rfind(name.substr(2), 0) == 0)
                meant.push_back(std::string("--") + option.name);
    if (meant.size() < 2)
        return "unknown option '" + name + "'";
    std::string list;
    for (const auto &one : meant)
        list += (list.empty() ? "" : ", ") + one;
    return "ambiguous option '" + name + "': " + list;
}

} // namespace

Arguments parse(int argc, char **argv, const std::vector<Option> &options)
{
    Arguments arguments;
    // Past the first "--" nothing is an option, whatever it looks like.
    int ours = 1;
    while (ours < argc && std::strcmp(argv[ours], "--") != 0)
        ++ours;
    if (ours < argc) {
        arguments.separator = true;
        arguments.afterSeparator.assign(argv + ours + 1, argv + argc);
    }

    std::vector<option> table;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const int takes = options[i].takes == Option::Takes::kNothing ? no_argument
                          : options[i].takes == Option::Takes::kValue ? required_argument
                                                                      : optional_argument;
        table.push_back({options[i].name, takes, nullptr, kFirstLong + static_cast<int>(i)});
    }
    table.push_back({"help", no_argument, nullptr, 'h'});
    table.push_back({nullptr, 0, nullptr, 0});
    // How the user wrote the option that getopt_long stopped at, from its
    // value in the table.
    const auto optionName = [&options](int value) {
        if (value == 'h')
            return std::string("--help");
        if (value >= kFirstLong && value < kFirstLong + static_cast<int>(options.size()))
            return std::string("--") + options[static_cast<std::size_t>(value - kFirstLong)].name;
        return std::string("-") + static_cast<char>(value);
    };

    opterr = 0; // the messages are the tool's, below
    optind = 0; // read from the start, also when read before
    for (;;) {
        const int found = getopt_long(ours, argv, ":h", table.data(), nullptr);
        if (found == -1)
            break;
        if (found == 'h') {
            arguments.help = true;
            return arguments;
        }
        if (found == ':')
            throw UsageError(optionName(optopt) + " needs a value");
        if (found == '?') {
            if (optopt >= kFirstLong || optopt == 'h') // --quick=1, say
                throw UsageError(optionName(optopt) + " takes no value");
            if (optopt != 0)
                throw UsageError("unknown option '" + optionName(optopt) + "'");
            throw UsageError(unknown(argv[optind - 1], options));
        }
        const Option &given = options[static_cast<std::size_t>(found - kFirstLong)];
        // getopt_long has not reordered what follows yet: the next word is
        // the one the user wrote after the option.
        if (given.takes == Option::Takes::kOptionalValue && optarg == nullptr && optind < ours &&
            argv[optind][0] != '-')
            arguments.optionalValueApart.push_back(std::string("--") + given.name);
        given.take(optarg);
    }
    arguments.operands.assign(argv + optind, argv + ours);
    return arguments;
}

std::optional<std::uint64_t> wholeNumber(const std::string &text, std::uint64_t least,
                                         std::uint64_t most)
{
    std::uint64_t value = 0;
    const char *const end = text.data() + text.size();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto read = std::from_chars(text.data(), end, value);
    if (read.ec != std::errc() || read.ptr != end) // beyond 64 bits
        return std::nullopt;
    if (value < least || value > most)
        return std::nullopt;
    return value;
}

std::uint64_t wholeNumber(const std::string &option, const char *value, std::uint64_t least,
                          std::uint64_t most, const std::string &unit)
{
    const std::string text = value != nullptr ? value : "";
    const auto number = wholeNumber(text, least, most);
    if (!number)
        throw UsageError(option + " takes " + unit + " from " + std::to_string(least) + " to " +
                         std::to_string(most) + ", not '" + text + "'");
    return *number;
}

int misuse(const std::string &tool, const UsageError &error, const std::string &usage)
{
    const char *const script = std::getenv("THREEPOINTS_USAGE"); // NOLINT(concurrency-mt-unsafe)
    std::string shown = script != nullptr && *script != '\0' ? script : usage;
    if (shown.empty() || shown.back() != '\n')
        shown += '\n';
    std::cerr << tool << ": " << error.what() << "\n" << shown;
    return 2;
}

} // namespace command_line
