#include "docs_commands.h"

namespace docs {
namespace {

// A row of the table, built field by field by name, so that a row says what
// each of its values is: run(file, command).makes("shot.png", 640, 480).
class Row {
  public:
    Row(const char *file, const char *command, Kind kind)
    {
        row_.file = file;
        row_.command = command;
        row_.kind = kind;
    }
    Row &in(Copy copy)
    {
        row_.copy = copy;
        return *this;
    }
    Row &exitsWith(int status)
    {
        row_.status = status;
        return *this;
    }
    Row &makes(const char *file)
    {
        row_.makes = file;
        return *this;
    }
    Row &makes(const char *png, int width, int height)
    {
        row_.makes = png;
        row_.width = width;
        row_.height = height;
        return *this;
    }
    Row &says(const char *words)
    {
        row_.says = words;
        return *this;
    }
    // Ci: .ci/run's line `ciLine` runs `file`, which holds the command as
    // `runs`.
    Row &ranBy(const char *ciLine, const char *file, const char *runs)
    {
        row_.ciLine = ciLine;
        row_.ranBy = file;
        row_.says = runs;
        return *this;
    }
    Row &after(const char *command)
    {
        row_.before = command;
        return *this;
    }
    operator DocCommand() const { return row_; } // NOLINT(google-explicit-constructor)

  private:
    DocCommand row_;
};

Row run(const char *file, const char *command)
{
    return {file, command, Kind::Run};
}

Row window(const char *file, const char *command)
{
    return {file, command, Kind::Window};
}

Row ci(const char *file, const char *command)
{
    return {file, command, Kind::Ci};
}

} // namespace

const std::vector<DocCommand> &docCommands()
{
    static const std::vector<DocCommand> rows = {
        window("README.md", "scripts/run"),
        ci("README.md", "scripts/test"),
        run("README.md", "scripts/snapshot shot.png").makes("shot.png", 640, 480),
        run("README.md", "scripts/snapshot big.png 1280x960").makes("big.png", 1280, 960),
        run("README.md", "scripts/snapshot dbg.png -- -gldebug").makes("dbg.png", 640, 480),
        run("README.md", "scripts/snapshot mine.png").in(Copy::Changed).makes("mine.png"),
        run("README.md", "scripts/snapshot mine.png --expect")
            .in(Copy::Changed)
            .exitsWith(1)
            .makes("mine.png")
            .says("its picture differs in 200 pixel(s)"),
        // "A picture of your own": the original one, which --expect left beside mine.png.
        run("README.md", "scripts/snapshot --expect=task.png mine.png")
            .in(Copy::Changed)
            .after("cp mine.expected.png task.png")
            .exitsWith(1)
            .makes("mine.png")
            .says("its picture differs in 200 pixel(s)"),
        run("README.md", "scripts/snapshot --program ~/other-glut-program other.png")
            .in(Copy::Changed)
            .makes("other.png"),
        // A class of one, whose program is another than the task asks for.
        run("README.md",
            "for p in class/*; do [ -x \"$p\" ] || continue; scripts/snapshot \"$p.png\" --program "
            "\"$p\" --expect --sandbox; case $? in 0) echo \"$p: done\";; 1) echo \"$p: "
            "differs\";; 2|7) "
            "break;; *) echo \"$p: failed\";; esac; done")
            .in(Copy::Changed)
            .after("mkdir class && cp ~/other-glut-program class/ada")
            .makes("class/ada.png")
            .says("class/ada: differs"),
        ci("README.md", "scripts/build-windows")
            .ranBy("scripts/test --windows", "scripts/test", "scripts/build-windows"),
        ci("README.md", "scripts/build-web")
            .ranBy("scripts/test --web", "scripts/test", "scripts/build-web"),
        run("docs/packaging.md", "cmake --install build --prefix ~/.local --strip")
            .makes("~/.local/share/man/man1/threepoints.1.gz"),
        run("docs/packaging.md", "cmake --build build --target uninstall").says("Removing: "),
        run("docs/packaging.md", "cd build && cpack -G DEB").says("_amd64.deb generated"),
        // The time of the last commit: the copy's own, made first.
        run("docs/packaging.md",
            "cd build && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) cpack -G DEB")
            .after("git init -q && git add -A && git -c user.name=docs -c "
                   "user.email=docs@localhost commit -qm copy")
            .says("_amd64.deb generated"),
        run("docs/development-and-tests.md", "cmake -S . -B build -DBUILD_TESTING=OFF"),
        run("docs/development-and-tests.md", "cmake --build build").makes("build/src/threepoints"),
        window("docs/development-and-tests.md", "build/src/threepoints"),
        // scripts/test configures the tests' tree through this preset,
        // builds that tree and runs its suite, and .ci/run runs scripts/test.
        ci("docs/development-and-tests.md", "cmake --preset tests")
            .ranBy("scripts/test", "scripts/lib/common.sh", "cmake -S \"$repo_root\" --preset"),
        ci("docs/development-and-tests.md", "cmake --build --preset tests")
            .ranBy("scripts/test", "scripts/lib/common.sh", "cmake --build \"$dir\""),
        ci("docs/development-and-tests.md", "ctest --preset tests")
            .ranBy("scripts/test", "scripts/test", "exec ctest --output-on-failure"),
        ci("docs/development-and-tests.md", "scripts/setup --desktops"),
        ci("docs/development-and-tests.md", "scripts/test --desktops"),
        ci("docs/development-and-tests.md", "scripts/fresh-root bookworm"),
        ci("docs/development-and-tests.md",
           "scripts/fresh-root trixie --archive --cold-font-caches"),
        ci("docs/development-and-tests.md",
           "scripts/fresh-root trixie 'scripts/test --web' 'scripts/test --windows' scripts/lint "
           "'scripts/setup --desktops' 'scripts/test --desktops'"),
        run("docs/fuzzing.md", "scripts/fuzz --release --vectors 100 --seed 7")
            .in(Copy::Apart)
            .says("100 runs in"),
        ci("docs/fuzzing.md", "scripts/fuzz --vectors 500"),
        ci("docs/windows.md", "scripts/build-windows")
            .ranBy("scripts/test --windows", "scripts/test", "scripts/build-windows"),
        ci("docs/windows.md", "scripts/test --windows"),
    };
    return rows;
}

} // namespace docs
