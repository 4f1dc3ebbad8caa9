#include "docs_commands.h"

namespace docs {

const std::vector<DocCommand> &docCommands()
{
    static const std::vector<DocCommand> rows = {
        {"README.md", "scripts/run", Kind::Window},
        {"README.md", "scripts/test", Kind::Ci},
        {"README.md", "scripts/snapshot shot.png", Kind::Run, Copy::Plain, 0, "shot.png", 640, 480},
        {"README.md", "scripts/snapshot big.png 1280x960", Kind::Run, Copy::Plain, 0, "big.png",
         1280, 960},
        {"README.md", "scripts/snapshot dbg.png -- -gldebug", Kind::Run, Copy::Plain, 0, "dbg.png",
         640, 480},
        {"README.md", "scripts/snapshot mine.png", Kind::Run, Copy::Changed, 0, "mine.png"},
        {"README.md", "scripts/snapshot mine.png --expect", Kind::Run, Copy::Changed, 1, "mine.png",
         0, 0, "did not show the expected picture"},
        // "A picture of your own": the original one, which --expect left beside mine.png.
        {"README.md", "scripts/snapshot --expect=task.png mine.png", Kind::Run, Copy::Changed, 1,
         "mine.png", 0, 0, "did not show the expected picture", nullptr, nullptr,
         "cp mine.expected.png task.png"},
        {"README.md", "scripts/snapshot --program ~/other-glut-program other.png", Kind::Run,
         Copy::Changed, 0, "other.png"},
        {"README.md", "scripts/build-windows", Kind::Ci, Copy::Plain, 0, nullptr, 0, 0,
         "scripts/build-windows", "scripts/test --windows", "scripts/test"},
        {"README.md", "scripts/build-web", Kind::Ci, Copy::Plain, 0, nullptr, 0, 0,
         "scripts/build-web", "scripts/test --web", "scripts/test"},
        {"docs/packaging.md", "cmake --install build --prefix ~/.local --strip", Kind::Run,
         Copy::Plain, 0, "~/.local/share/man/man1/threepoints.1.gz"},
        {"docs/packaging.md", "cmake --build build --target uninstall", Kind::Run, Copy::Plain, 0,
         nullptr, 0, 0, "Removing: "},
        {"docs/packaging.md", "cd build && cpack -G DEB", Kind::Run, Copy::Plain, 0, nullptr, 0, 0,
         "_amd64.deb generated"},
        // The time of the last commit: the copy's own, made first.
        {"docs/packaging.md",
         "cd build && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) cpack -G DEB", Kind::Run,
         Copy::Plain, 0, nullptr, 0, 0, "_amd64.deb generated", nullptr, nullptr,
         "git init -q && git add -A && git -c user.name=docs -c user.email=docs@localhost commit "
         "-qm copy"},
        {"docs/development-and-tests.md", "cmake -S . -B build -DBUILD_TESTING=OFF", Kind::Run},
        {"docs/development-and-tests.md", "cmake --build build", Kind::Run, Copy::Plain, 0,
         "build/src/threepoints"},
        {"docs/development-and-tests.md", "build/src/threepoints", Kind::Window},
        // scripts/test configures the tests' tree through this preset,
        // builds that tree and runs its suite, and .ci/run runs scripts/test.
        {"docs/development-and-tests.md", "cmake --preset tests", Kind::Ci, Copy::Plain, 0, nullptr,
         0, 0, "cmake -S \"$repo_root\" --preset", "scripts/test", "scripts/lib/common.sh"},
        {"docs/development-and-tests.md", "cmake --build --preset tests", Kind::Ci, Copy::Plain, 0,
         nullptr, 0, 0, "cmake --build \"$dir\"", "scripts/test", "scripts/lib/common.sh"},
        {"docs/development-and-tests.md", "ctest --preset tests", Kind::Ci, Copy::Plain, 0, nullptr,
         0, 0, "exec ctest --output-on-failure", "scripts/test", "scripts/test"},
        {"docs/development-and-tests.md", "scripts/setup --desktops", Kind::Ci},
        {"docs/development-and-tests.md", "scripts/test --desktops", Kind::Ci},
        {"docs/development-and-tests.md", "scripts/fresh-root bookworm", Kind::Ci},
        {"docs/development-and-tests.md", "scripts/fresh-root trixie --archive --cold-font-caches",
         Kind::Ci},
        {"docs/development-and-tests.md",
         "scripts/fresh-root trixie 'scripts/test --web' 'scripts/test --windows' scripts/lint "
         "'scripts/setup --desktops' 'scripts/test --desktops'",
         Kind::Ci},
        {"docs/fuzzing.md", "scripts/fuzz --release --vectors 100 --seed 7", Kind::Run, Copy::Apart,
         0, nullptr, 0, 0, "100 runs in"},
        {"docs/fuzzing.md", "scripts/fuzz --vectors 500", Kind::Ci},
        {"docs/windows.md", "scripts/build-windows", Kind::Ci, Copy::Plain, 0, nullptr, 0, 0,
         "scripts/build-windows", "scripts/test --windows", "scripts/test"},
        {"docs/windows.md", "scripts/test --windows", Kind::Ci},
    };
    return rows;
}

} // namespace docs
