# Under Emscripten, OpenGL, GLU and GLUT are the browser's: Emscripten's own
# JavaScript libraries over WebGL, with its headers in its sysroot. Included by
# the top-level CMakeLists.txt in place of find_package.

# OpenGL 1.0 immediate mode exists in WebGL only through Emscripten's legacy
# emulation (GL_FFP_ONLY would be smaller, but draws the points in white).
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_OPTIONS "-lGL;-sLEGACY_GL_EMULATION=1")
add_library(OpenGL::GLU INTERFACE IMPORTED) # gluOrtho2D comes with the emulation
add_library(GLUT::GLUT INTERFACE IMPORTED)
set_target_properties(GLUT::GLUT PROPERTIES INTERFACE_LINK_OPTIONS "-lglut")

# The tests are native programs that drive the page from outside
# (scripts/test --web); they are not built for the browser.
set(BUILD_TESTING OFF CACHE BOOL "Build the tests (native builds only)")
if(BUILD_TESTING)
    message(FATAL_ERROR "the tests are built natively: configure without Emscripten (scripts/test --web)")
endif()
