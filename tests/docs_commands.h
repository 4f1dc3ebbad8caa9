#ifndef THREEPOINTS_TESTS_DOCS_COMMANDS_H
#define THREEPOINTS_TESTS_DOCS_COMMANDS_H

// The commands that README.md and docs/*.md show in `sh` blocks, each with
// what the text says it does. docs_commands_test.cpp checks that the docs
// show these and no others; docs_run_test.cpp runs them as written.
#include <vector>

namespace docs {

enum class Kind {
    Run,    // runs to its end: its status, the file it makes, what it says
    Window, // opens the program's window: the exact picture, then a clean close
    Ci,     // .ci/run runs it, or a line of .ci/run that runs it
};

// The tree a command runs in: the plain copy, the copy changed as the README
// says before its commands ("move a point ..."), or a plain copy of its own
// for a command that needs nothing the others build (so that it runs beside
// them).
enum class Copy { Plain, Changed, Apart };

struct DocCommand {
    const char *file = nullptr;
    const char *command = nullptr; // as the docs show it, without its comment
    Kind kind = Kind::Run;
    Copy copy = Copy::Plain;
    int status = 0;
    const char *makes = nullptr; // a file it makes, in the copy (~ is the copy's home)
    int width = 0;               // when it makes a PNG: the picture's size
    int height = 0;
    const char *says = nullptr;   // words of its output (stdout and stderr)
    const char *ciLine = nullptr; // Ci: the line of .ci/run, when not the command itself
    const char *ranBy = nullptr;  // Ci: a file of the tree that holds `says`, run by ciLine
    const char *before = nullptr; // a command that makes what the text presumes
};

// In the docs' order, which is the order they are run in: the README's
// scripts/run builds what packaging.md's cmake --install installs.
const std::vector<DocCommand> &docCommands();

} // namespace docs

#endif
