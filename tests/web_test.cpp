// The program built as a web page, opened in a private headless Chromium as a
// user opens it, and judged by the same rule as the window on X. The browser
// is driven by tests/web/drive-page.js, which reads the picture back from the
// program's own WebGL context.
#include "cases.h"
#include "harness/child_process.h"
#include "harness/expected_picture.h"
#include "harness/image.h"
#include "harness/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr harness::milliseconds kDriverBudget(60000);
constexpr const char *kNoWebGlMessage = "This page needs WebGL, which this browser does not offer.";

struct PageCase : cases::Row {
    bool served;                           // over HTTP, split into .html, .js and .wasm
    int width;                             // the canvas resized to width x height, when not 0
    int height;                            // (else the first size)
    std::vector<std::string> browserFlags; // e.g. to take WebGL away
    bool webGl;                            // the browser offers WebGL
};

// What the driver saw on the page.
struct PageView {
    std::string title;
    std::string text;
    std::vector<std::string> consoleErrors;
    std::vector<std::string> exceptions;
    bool picture = false;
};

PageView parseView(const std::string &output)
{
    PageView view;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "title")
            view.title = value;
        else if (key == "text")
            view.text = value;
        else if (key == "console-error")
            view.consoleErrors.push_back(value);
        else if (key == "exception")
            view.exceptions.push_back(value);
        else if (key == "picture")
            view.picture = true;
    }
    return view;
}

// Runs the driver on the page; throws std::runtime_error when it cannot
// be started or does not end in time.
harness::Completed drive(const PageCase &page, const std::filesystem::path &picture)
{
    const char *path = std::getenv("PATH");
    harness::ChildProcess::Options options;
    options.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    const auto node = harness::requireOnPath("node", "nodejs");

    const std::filesystem::path singleFile = WEB_PAGE;
    const auto file =
        page.served ? singleFile.parent_path() / "served" / "threepoints.html" : singleFile;
    options.argv = {node.string(), WEB_DRIVER,  "--page",
                    file.string(), "--picture", picture.string()};
    if (page.served)
        options.argv.emplace_back("--serve");
    if (page.width != 0)
        options.argv.insert(options.argv.end(), {"--size", std::to_string(page.width) + "x" +
                                                               std::to_string(page.height)});
    for (const auto &flag : page.browserFlags)
        options.argv.insert(options.argv.end(), {"--browser-flag", flag});
    return harness::runToEnd(options, kDriverBudget);
}

class WebPage : public ::testing::TestWithParam<PageCase> {
  protected:
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_ = harness::makeTemporaryDirectory("threepoints-web-test");
};

TEST_P(WebPage, ShowsWhatTheWindowShows)
{
    const PageCase &page = GetParam();
    const auto picturePath = directory_ / "picture.png";
    const harness::Completed run = drive(page, picturePath);
    ASSERT_TRUE(run.status.exitedWith(0)) << "the driver " << run.status.describe() << ":\n"
                                          << run.error << run.output;
    const PageView view = parseView(run.output);
    const std::string seen = "\nwhat the driver saw:\n" + run.output;

    EXPECT_TRUE(view.exceptions.empty()) << "uncaught exceptions" << seen;
    EXPECT_TRUE(view.consoleErrors.empty()) << "errors on the console" << seen;
    if (!page.webGl) {
        EXPECT_EQ(view.text, kNoWebGlMessage) << seen;
        return;
    }
    EXPECT_EQ(view.title, harness::kWindowTitle) << seen;
    EXPECT_EQ(view.text, "") << "the page shows nothing but the canvas" << seen;
    ASSERT_TRUE(view.picture) << seen;
    const int width = page.width != 0 ? page.width : harness::kWindowWidth;
    const int height = page.height != 0 ? page.height : harness::kWindowHeight;
    EXPECT_EQ(harness::describeDifference(harness::readPng(picturePath),
                                          harness::expectedPicture(width, height)),
              "")
        << seen;
}

INSTANTIATE_TEST_SUITE_P(
    InChromium, WebPage,
    ::testing::Values(PageCase{{"FirstSize"}, false, 0, 0, {}, true},
                      PageCase{{"Served"}, true, 0, 0, {}, true},
                      PageCase{{"ResizedTo1280x960"}, false, 1280, 960, {}, true},
                      PageCase{{"ResizedTo333x777"}, false, 333, 777, {}, true},
                      PageCase{{"WebGlDisabled"}, false, 0, 0, {"--disable-webgl"}, false},
                      PageCase{{"ThreeDApisDisabled"}, false, 0, 0, {"--disable-3d-apis"}, false}),
    cases::RowName());

} // namespace
