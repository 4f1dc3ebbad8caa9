// A stand-in for a learner's program that does what the snapshot tool must
// hold against: a 640x480 window at (100, 150), painted red, and one
// misdeed, chosen by the first argument:
//
//   unruly background PIDS    starts `sleep 1000 &` through the shell
//   unruly double-fork PIDS   starts a process that forks again in a session
//                             of its own (setsid)
//   unruly daemon PIDS        forks; the parent exits at once, the child
//                             opens the window a second later
//   unruly no-window PIDS     starts `sleep 1000 &`, then waits without a window
//   unruly remap              hides its window at 100 ms, shows it at 1.5 s
//   unruly huge               a 5000x5000 window, larger than the screen
//   unruly fullscreen         glutFullScreen()
//   unruly keeps-size         resizes itself back to 640x480
//   unruly keeps-width        resizes itself back to 640 wide, whatever its
//                             height
//   unruly crash              crashes (SIGSEGV) before it opens its window
//   unruly moved              threepoints' picture with its third point
//                             moved to (300, 300)
//   unruly touching           the same, moved to (160, 140): where it was and
//                             where it is touch at a corner
//
// PIDS is a file to which it appends the pid of every process it starts,
// its own first, so that a test can see that none outlives the tool.
#include <GL/glut.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Read by GLUT's callbacks, which take no argument of ours.
const char *pidFile = nullptr; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
const char *mode = "";         // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void notePid(pid_t pid)
{
    if (pidFile != nullptr)
        std::ofstream(pidFile, std::ios::app) << pid << "\n";
}

void startSleepInBackground()
{
    const std::string command = std::string("sleep 1000 & echo $! >> '") + pidFile + "'";
    if (std::system(command.c_str()) != 0) // NOLINT(cert-env33-c): the shell's & is the point
        std::exit(3);
}

void startDetached()
{
    if (fork() != 0)
        return;
    setsid();
    if (fork() != 0)
        _exit(0);
    notePid(getpid());
    for (;;)
        pause();
}

bool is(const char *mode, const char *name)
{
    return std::strcmp(mode, name) == 0;
}

void paint()
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (is(mode, "moved") || is(mode, "touching")) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 640.0, 0.0, 480.0, -1.0, 1.0);
        glColor3f(0.0f, 1.0f, 0.0f);
        glPointSize(10.0f);
        glBegin(GL_POINTS);
        glVertex2i(100, 50);
        glVertex2i(100, 130);
        glVertex2i(is(mode, "moved") ? 300 : 160, is(mode, "moved") ? 300 : 140);
        glEnd();
    }
    glFlush();
}

void hide(int /*unused*/)
{
    glutHideWindow();
}

void show(int /*unused*/)
{
    glutShowWindow();
}

void keepSize(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width != 640 || height != 480)
        glutReshapeWindow(640, 480);
}

void keepWidth(int width, int height)
{
    glViewport(0, 0, width, height);
    if (width != 640)
        glutReshapeWindow(640, height);
}

} // namespace

int main(int argc, char **argv)
{
    mode = argc > 1 ? argv[1] : "";
    pidFile = argc > 2 ? argv[2] : nullptr;
    notePid(getpid());
    if (is(mode, "background") || is(mode, "no-window"))
        startSleepInBackground();
    if (is(mode, "double-fork"))
        startDetached();
    if (is(mode, "daemon")) {
        if (fork() != 0)
            return 0;
        notePid(getpid());
        sleep(1);
    }
    if (is(mode, "no-window"))
        for (;;)
            pause();
    if (is(mode, "crash"))
        static_cast<void>(std::raise(SIGSEGV));

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(is(mode, "huge") ? 5000 : 640, is(mode, "huge") ? 5000 : 480);
    glutInitWindowPosition(100, 150);
    glutCreateWindow("unruly");
    glutDisplayFunc(paint);
    if (is(mode, "fullscreen"))
        glutFullScreen();
    if (is(mode, "keeps-size"))
        glutReshapeFunc(keepSize);
    if (is(mode, "keeps-width"))
        glutReshapeFunc(keepWidth);
    if (is(mode, "remap")) {
        glutTimerFunc(100, hide, 0);
        glutTimerFunc(1500, show, 0);
    }
    glutMainLoop();
    return 0;
}
