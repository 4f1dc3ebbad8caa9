// Proves that the web page shows what the window on X shows, and nothing a
// user would mind besides: opened in a private headless Chromium from a file
// and over HTTP, resized, touched and dragged, at a devicePixelRatio of 2, on
// a narrow phone, without WebGL, and split where it cannot run, the page
// shows the exact picture under the right title, named and described to a
// screen reader, and paints it only when asked, or says in words why not;
// with no uncaught exception and nothing on the console, of any level, but
// the few warnings that Emscripten always prints. The browser is driven by
// tests/web/drive-page.js, which reads the picture back through the page's
// canvas element. And Lighthouse, served as on a web server, finds nothing to
// mend in its accessibility, best practices and SEO.
#include "cases.h"
#include "expected/expected_picture.h"
#include "expected/expected_window.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/image.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/programs/program.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr xautomation::milliseconds kDriverBudget(60000);

// What the page shows a user.
enum class Shows {
    window,      // the program's window: the picture, titled as on the desktop
    noWebGl,     // the words that say the browser offers no WebGL
    needsServer, // the words that say the split page needs a web server
};

struct PageCase : cases::Row {
    bool served;                           // the split page, not the single file
    bool overHttp;                         // else opened from file://
    int width;                             // the canvas resized to width x height, when not 0
    int height;                            // (else the first size)
    int scale;                             // the devicePixelRatio, when not 0
    bool phone;                            // on a phone's screen, 360 CSS pixels wide
    bool touchDrag;                        // a finger dragged across the canvas
    bool repaintUnasked;                   // the program made to repaint while still
    std::vector<std::string> browserFlags; // e.g. to take WebGL away
    Shows shows;
};

// The page's title before the program names its window, and where it never
// does: the program's name.
constexpr const char *kPageTitle = "threepoints";

// The warnings that Emscripten's OpenGL emulation prints on every load, with
// no setting to silence them (docs/web.md), and the one Chromium prints
// without a GPU each time it copies the canvas to the screen: the only
// messages the console may show.
bool expectedConsoleMessage(const std::string &level, const std::string &text)
{
    if (level != "warning")
        return false;
    const char *const expected[] = {
        "WARNING: using emscripten GL emulation. This is a collection of limited workarounds, do "
        "not expect it to work.",
        "WARNING: using emscripten GL immediate mode emulation. This is very limited in what it "
        "supports"};
    return std::find(std::begin(expected), std::end(expected), text) != std::end(expected) ||
           (text.find("GL Driver Message (OpenGL, Performance") != std::string::npos &&
            text.find("GPU stall due to ReadPixels") != std::string::npos);
}

// A size the driver reports, as "WxH" ("" when it reports none), in its own
// numbers: "640x480", or "640.5x480" for a size that is not whole.
std::string sizeOf(const nlohmann::json &size)
{
    if (size.is_null())
        return "";
    return size.at("width").dump() + "x" + size.at("height").dump();
}

// What the driver saw on the page.
struct PageView {
    std::string title;
    std::string text;
    std::string canvas;                                    // its size in CSS pixels, "WxH"
    std::string canvasRole, canvasName, canvasDescription; // to a screen reader
    double zoom = 0;
    long pageWidth = 0, screenWidth = 0;        // CSS pixels
    std::vector<std::string> otherConsoleLines; // "LEVEL TEXT", but those expected
    std::vector<std::string> exceptions;
    std::string picture;                 // "WxH" when written
    std::string screenshot;              // "WxH" when written
    std::optional<int> paintsWhileStill; // once the window is shown
};

// Throws nlohmann::json's exceptions when the driver's report is not JSON or
// lacks what it always holds.
PageView parseView(const std::string &output)
{
    const auto seen = nlohmann::json::parse(output);
    PageView view;
    view.title = seen.at("title").get<std::string>();
    view.text = seen.at("text").get<std::string>();
    view.canvas = sizeOf(seen.at("canvas"));
    view.zoom = seen.at("zoom").get<double>();
    view.pageWidth = std::lround(seen.at("pageWidth").get<double>());
    view.screenWidth = std::lround(seen.at("screenWidth").get<double>());
    for (const auto &message : seen.at("console")) {
        auto level = message.at("level").get<std::string>();
        const auto text = message.at("text").get<std::string>();
        if (!expectedConsoleMessage(level, text))
            view.otherConsoleLines.push_back(level.append(" ").append(text));
    }
    view.exceptions = seen.at("exceptions").get<std::vector<std::string>>();
    if (const auto accessibility = seen.find("accessibility"); accessibility != seen.end()) {
        view.canvasRole = accessibility->at("role").get<std::string>();
        view.canvasName = accessibility->at("name").get<std::string>();
        view.canvasDescription = accessibility->at("description").get<std::string>();
    }
    view.picture = sizeOf(seen.value("picture", nlohmann::json()));
    view.screenshot = sizeOf(seen.value("screenshot", nlohmann::json()));
    if (const auto paints = seen.find("paintsWhileStill"); paints != seen.end())
        view.paintsWhileStill = paints->get<int>();
    return view;
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// The picture with each pixel made a square of scale x scale pixels, as a
// screen of that many device pixels per CSS pixel shows it when sharp.
xautomation::Image scaledUp(const xautomation::Image &picture, int scale)
{
    xautomation::Image scaled(picture.width() * scale, picture.height() * scale,
                              xautomation::Rgb{});
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            scaled.set(x, y, picture.at(x / scale, y / scale));
    return scaled;
}

// Runs the driver on the page; throws std::runtime_error when it cannot
// be started or does not end in time.
xautomation::Completed drive(const PageCase &page, const std::filesystem::path &directory)
{
    const char *path = std::getenv("PATH");
    xautomation::ChildProcess::Options options;
    options.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    const auto node = xautomation::requireOnPath("node", "nodejs");

    const std::filesystem::path singleFile = WEB_PAGE;
    const auto file =
        page.served ? singleFile.parent_path() / "served" / "threepoints.html" : singleFile;
    options.argv = {node.string(), WEB_DRIVER,
                    "--page",      file.string(),
                    "--title",     threepoints::kWindowTitle,
                    "--pixels",    (directory / "picture.rgb").string()};
    if (page.overHttp)
        options.argv.emplace_back("--serve");
    if (page.width != 0)
        options.argv.insert(options.argv.end(), {"--size", sizeText(page.width, page.height)});
    if (page.scale != 0)
        options.argv.insert(options.argv.end(),
                            {"--scale", std::to_string(page.scale), "--screenshot",
                             (directory / "screenshot.png").string()});
    if (page.phone)
        options.argv.emplace_back("--phone");
    if (page.touchDrag)
        options.argv.emplace_back("--touch-drag");
    if (page.repaintUnasked)
        options.argv.emplace_back("--repaint-unasked");
    for (const auto &flag : page.browserFlags)
        options.argv.insert(options.argv.end(), {"--browser-flag", flag});
    return xautomation::runToEnd(options, kDriverBudget);
}

class WebPage : public ::testing::TestWithParam<PageCase> {
  protected:
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_ = xautomation::makeTemporaryDirectory("threepoints-web-test");
};

TEST_P(WebPage, ShowsWhatTheWindowShows)
{
    const PageCase &page = GetParam();
    const xautomation::Completed run = drive(page, directory_);
    ASSERT_TRUE(run.status.exitedWith(0)) << "the driver " << run.status.describe() << ":\n"
                                          << run.error << run.output;
    const std::string seen = "\nwhat the driver saw:\n" + run.output;
    PageView view;
    try {
        view = parseView(run.output);
    } catch (const nlohmann::json::exception &error) {
        FAIL() << "the driver's report: " << error.what() << seen;
    }

    EXPECT_TRUE(view.exceptions.empty()) << "uncaught exceptions" << seen;
    EXPECT_TRUE(view.otherConsoleLines.empty()) << "unexpected messages on the console" << seen;
    // Never zoomed out to fit, which would make the picture's pixels
    // unequal: on a narrow screen the page scrolls instead.
    EXPECT_EQ(view.zoom, 1) << seen;
    switch (page.shows) {
    case Shows::noWebGl:
        EXPECT_EQ(view.title, kPageTitle) << seen;
        EXPECT_EQ(view.text, "This page needs WebGL, which this browser does not offer.") << seen;
        return;
    case Shows::needsServer:
        EXPECT_EQ(view.title, kPageTitle) << seen;
        EXPECT_EQ(view.text, "This copy of the page runs only from a web server; "
                             "threepoints.html, the single-file page, opens from a file too.")
            << seen;
        return;
    case Shows::window:
        break;
    }
    EXPECT_EQ(view.title, threepoints::kWindowTitle) << seen;
    EXPECT_EQ(view.text, "") << "the page shows nothing but the canvas" << seen;
    EXPECT_EQ(view.canvas, sizeText(threepoints::kWindowWidth, threepoints::kWindowHeight))
        << "the canvas's size in CSS pixels" << seen;
    if (page.phone) {
        EXPECT_GT(view.pageWidth, view.screenWidth) << "the page does not scroll" << seen;
    }
    // A screen reader says what the window is and what it shows.
    EXPECT_EQ(view.canvasRole, "image") << seen;
    EXPECT_EQ(view.canvasName, threepoints::kWindowTitle) << seen;
    EXPECT_EQ(view.canvasDescription,
              "Three small green squares on a red background: two one above the other near the "
              "lower left, the third to the right of the upper one.")
        << seen;
    // Painted when asked (at the start, after a resize), and then not again
    // while nothing asks; the unasked repaint is seen.
    ASSERT_TRUE(view.paintsWhileStill.has_value()) << seen;
    if (page.repaintUnasked)
        EXPECT_GT(*view.paintsWhileStill, 0) << seen;
    else
        EXPECT_EQ(*view.paintsWhileStill, 0) << "paints while nothing asked for one" << seen;
    const int width = page.width != 0 ? page.width : threepoints::kWindowWidth;
    const int height = page.height != 0 ? page.height : threepoints::kWindowHeight;
    ASSERT_EQ(view.picture, sizeText(width, height)) << seen;
    EXPECT_EQ(xautomation::describeDifference(
                  xautomation::readRgb(directory_ / "picture.rgb", width, height),
                  threepoints::expectedPicture(width, height)),
              "")
        << seen;
    if (page.scale != 0) {
        // Every device pixel is the red or the green of the picture, where
        // the picture's pixel is: sharp, not smoothed.
        ASSERT_EQ(view.screenshot, sizeText(width * page.scale, height * page.scale)) << seen;
        EXPECT_EQ(xautomation::describeDifference(
                      xautomation::readPng(directory_ / "screenshot.png"),
                      scaledUp(threepoints::expectedPicture(width, height), page.scale)),
                  "")
            << "the screen at a devicePixelRatio of " << page.scale << seen;
    }
}

// A table reads best aligned.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    InChromium, WebPage,
    ::testing::Values(
        //        name                       served http   size       scale phone  touch  unasked flags                  shows
        PageCase{{"FirstSize"},              false, false, 0,    0,   0,    false, false, false,  {},                    Shows::window},
        PageCase{{"Served"},                 true,  true,  0,    0,   0,    false, false, false,  {},                    Shows::window},
        PageCase{{"SingleFileOverHttp"},     false, true,  0,    0,   0,    false, false, false,  {},                    Shows::window},
        PageCase{{"ServedFromFile"},         true,  false, 0,    0,   0,    false, false, false,  {},                    Shows::needsServer},
        PageCase{{"ResizedTo1280x960"},      false, false, 1280, 960, 0,    false, false, false,  {},                    Shows::window},
        PageCase{{"ServedResizedTo333x777"}, true,  true,  333,  777, 0,    false, false, false,  {},                    Shows::window},
        PageCase{{"TouchedAndDragged"},      false, false, 0,    0,   0,    false, true,  false,  {},                    Shows::window},
        PageCase{{"SharpAtTwoDevicePixels"}, false, false, 0,    0,   2,    false, false, false,  {},                    Shows::window},
        PageCase{{"SharpOnANarrowPhone"},    false, false, 0,    0,   3,    true,  false, false,  {},                    Shows::window},
        PageCase{{"RepaintedUnasked"},       false, false, 0,    0,   0,    false, false, true,   {},                    Shows::window},
        PageCase{{"WebGlDisabled"},          false, false, 0,    0,   0,    false, false, false,  {"--disable-webgl"},   Shows::noWebGl},
        PageCase{{"ThreeDApisDisabled"},     false, false, 0,    0,   0,    false, false, false,  {"--disable-3d-apis"}, Shows::noWebGl}),
    cases::RowName());
// clang-format on

struct LighthouseCase : cases::Row {
    bool served; // the split page, not the single file
};

class Lighthouse : public ::testing::TestWithParam<LighthouseCase> {
  protected:
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_ =
        xautomation::makeTemporaryDirectory("threepoints-lighthouse");
};

// Lighthouse's audits of the page over HTTP: every category asked for at
// 100, every audit that is scored passing, and among them those of the
// page's own making (its console, its document, its description) run, not
// found inapplicable.
TEST_P(Lighthouse, FindsNothingToMend)
{
    const char *lighthouse = LIGHTHOUSE;
    ASSERT_TRUE(*lighthouse != '\0' && ::access(lighthouse, X_OK) == 0)
        << "Lighthouse is not at '" << lighthouse
        << "': scripts/setup --web installs it from npm into build-web-tools/ "
           "(scripts/lib/web_tools.sh), and -DTHREEPOINTS_LIGHTHOUSE names it";
    const char *path = std::getenv("PATH");
    xautomation::ChildProcess::Options options;
    options.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    const std::filesystem::path singleFile = WEB_PAGE;
    const auto page =
        GetParam().served ? singleFile.parent_path() / "served" / "threepoints.html" : singleFile;
    options.argv = {xautomation::requireOnPath("node", "nodejs").string(),
                    WEB_DRIVER,
                    "--page",
                    page.string(),
                    "--lighthouse",
                    lighthouse,
                    "--report",
                    (directory_ / "report.json").string()};
    const auto run = xautomation::runToEnd(options, kDriverBudget);
    ASSERT_TRUE(run.status.exitedWith(0)) << "the driver " << run.status.describe() << ":\n"
                                          << run.error << run.output;

    // Scores as JSON writes them: "1", "0.5", "null".
    std::map<std::string, std::string> categories, audits, modes;
    const std::string seen = "\nwhat Lighthouse said:\n" + run.output;
    try {
        const auto verdicts = nlohmann::json::parse(run.output);
        for (const auto &[id, score] : verdicts.at("categories").items())
            categories[id] = score.dump();
        for (const auto &[id, audit] : verdicts.at("audits").items()) {
            modes[id] = audit.at("mode").get<std::string>();
            audits[id] = audit.at("score").dump();
        }
    } catch (const nlohmann::json::exception &error) {
        FAIL() << "the driver's report: " << error.what() << seen;
    }
    EXPECT_EQ(categories, (std::map<std::string, std::string>{
                              {"accessibility", "1"}, {"best-practices", "1"}, {"seo", "1"}}))
        << seen;
    for (const auto &[id, mode] : modes) {
        if (mode == "binary" || mode == "numeric" || mode == "metricSavings") {
            EXPECT_EQ(audits[id], "1") << id << seen;
        }
    }
    const std::map<std::string, std::string> ownAudits{
        {"errors-in-console", "binary"}, {"inspector-issues", "binary"},
        {"deprecations", "binary"},      {"document-title", "binary"},
        {"meta-description", "binary"},  {"meta-viewport", "binary"},
        {"html-has-lang", "binary"},     {"html-lang-valid", "binary"},
        {"charset", "binary"},           {"doctype", "binary"},
        {"viewport", "metricSavings"},   {"http-status-code", "binary"},
        {"is-crawlable", "binary"}};
    for (const auto &[id, mode] : ownAudits)
        EXPECT_EQ(modes[id] + " " + audits[id], mode + " 1") << id << seen;
}

INSTANTIATE_TEST_SUITE_P(OverHttp, Lighthouse,
                         ::testing::Values(LighthouseCase{{"SingleFile"}, false},
                                           LighthouseCase{{"Served"}, true}),
                         cases::RowName());

} // namespace
