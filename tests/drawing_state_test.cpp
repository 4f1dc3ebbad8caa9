// The drawing state and the painting of the picture, driven directly in a real
// GLUT window on a private X server.
#include "expected/expected_picture.h"
#include "scene.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/programs/glut_display.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// One single-buffered RGBA window, 640 by 480, whose context stays current for
// every test of this process.
class GlutWindow : public ::testing::Environment {
  public:
    void SetUp() override
    {
        glut_ = std::make_unique<xautomation::GlutDisplay>("drawing_state_tests");
        glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
        glutInitWindowSize(640, 480);
        glutCreateWindow("drawing state");
    }

    void TearDown() override { glut_.reset(); }

  private:
    std::unique_ptr<xautomation::GlutDisplay> glut_;
};

// Everything that initDrawingState sets and displayScene relies on.
struct DrawingState {
    std::array<GLfloat, 4> clearColour{};
    std::array<GLfloat, 4> currentColour{};
    GLfloat pointSize = 0;
    GLint matrixMode = 0;
    std::array<GLfloat, 16> projection{};
    std::array<GLfloat, 16> modelView{};
    GLboolean pointSmooth = GL_TRUE;

    static DrawingState read()
    {
        DrawingState state;
        glGetFloatv(GL_COLOR_CLEAR_VALUE, state.clearColour.data());
        glGetFloatv(GL_CURRENT_COLOR, state.currentColour.data());
        glGetFloatv(GL_POINT_SIZE, &state.pointSize);
        glGetIntegerv(GL_MATRIX_MODE, &state.matrixMode);
        glGetFloatv(GL_PROJECTION_MATRIX, state.projection.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, state.modelView.data());
        state.pointSmooth = glIsEnabled(GL_POINT_SMOOTH);
        return state;
    }

    friend bool operator==(const DrawingState &a, const DrawingState &b)
    {
        return a.clearColour == b.clearColour && a.currentColour == b.currentColour &&
               a.pointSize == b.pointSize && a.matrixMode == b.matrixMode &&
               a.projection == b.projection && a.modelView == b.modelView &&
               a.pointSmooth == b.pointSmooth;
    }
};

// Maps a world point through a column-major matrix to normalised device
// coordinates.
std::array<double, 2> toDeviceCoordinates(const std::array<GLfloat, 16> &m, double x, double y)
{
    const double w = m[3] * x + m[7] * y + m[15];
    return {(m[0] * x + m[4] * y + m[12]) / w, (m[1] * x + m[5] * y + m[13]) / w};
}

xautomation::Image readFrontBuffer(int width, int height)
{
    xautomation::Image image(width, height, xautomation::Rgb{});
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<GLubyte> rgb(static_cast<size_t>(width) * height * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const GLubyte *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            image.set(x, y, xautomation::Rgb{p[0], p[1], p[2]});
        }
    return image;
}

class DrawingStateTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Back to OpenGL's own initial state for the parts the scene sets.
        glClearColor(0, 0, 0, 0);
        glColor4f(1, 1, 1, 1);
        glPointSize(1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

TEST_F(DrawingStateTest, SetsRedClearGreenTenPixelPointsAndTheProjection)
{
    initDrawingState();
    const auto state = DrawingState::read();
    EXPECT_EQ(state.clearColour, (std::array<GLfloat, 4>{1, 0, 0, 0}));
    EXPECT_EQ(state.currentColour, (std::array<GLfloat, 4>{0, 1, 0, 1}));
    EXPECT_EQ(state.pointSize, 10.0f);
    EXPECT_EQ(state.matrixMode, GL_PROJECTION);
    EXPECT_EQ(state.pointSmooth, GL_FALSE);

    const std::array<GLfloat, 16> ortho{2.0f / 640, 0, 0,  0, 0,  2.0f / 480, 0, 0,
                                        0,          0, -1, 0, -1, -1,         0, 1};
    for (size_t i = 0; i < ortho.size(); ++i)
        EXPECT_FLOAT_EQ(state.projection[i], ortho[i]) << "projection element " << i;
    const std::array<GLfloat, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(state.modelView, identity);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawingStateTest, WorldOf640By480CoversTheWholeViewport)
{
    initDrawingState();
    const auto projection = DrawingState::read().projection;
    struct Corner {
        double x, y, deviceX, deviceY;
    };
    for (const Corner corner : {Corner{0, 0, -1, -1}, Corner{640, 480, 1, 1}, Corner{0, 480, -1, 1},
                                Corner{320, 240, 0, 0}}) {
        const auto device = toDeviceCoordinates(projection, corner.x, corner.y);
        EXPECT_NEAR(device[0], corner.deviceX, 1e-6) << corner.x << "," << corner.y;
        EXPECT_NEAR(device[1], corner.deviceY, 1e-6) << corner.x << "," << corner.y;
    }
}

TEST_F(DrawingStateTest, SecondCallLeavesTheSameState)
{
    initDrawingState();
    const auto once = DrawingState::read();
    initDrawingState();
    EXPECT_TRUE(DrawingState::read() == once);
}

TEST_F(DrawingStateTest, DisplaySceneChangesNoneOfIt)
{
    initDrawingState();
    const auto before = DrawingState::read();
    displayScene();
    displayScene();
    EXPECT_TRUE(DrawingState::read() == before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawingStateTest, DisplaySceneDrawsThePictureFromScratch)
{
    // Leave something else in the colour buffer first: blue, with a white
    // point where none belongs.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    initDrawingState();
    glColor3f(1, 1, 1);
    glBegin(GL_POINTS);
    glVertex2i(400, 400);
    glEnd();
    glColor3f(0, 1, 0);

    displayScene();
    const std::string difference = xautomation::describeDifference(
        readFrontBuffer(640, 480), threepoints::expectedPicture(640, 480));
    EXPECT_EQ(difference, "");
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment.
    ::testing::AddGlobalTestEnvironment(new GlutWindow); // NOLINT(cppcoreguidelines-owning-memory)
    return RUN_ALL_TESTS();
}
