# What CPack makes, included by the top-level CMakeLists.txt: in a native
# build, cpack -G DEB makes a Debian package whose dependencies
# dpkg-shlibdeps works out from the binary; in the Windows build, cpack -G ZIP
# makes the ZIP that Windows users unzip.
set(CPACK_PACKAGE_NAME threepoints)
set(CPACK_PACKAGE_VENDOR "threepoints developers")
set(CPACK_PACKAGE_CONTACT "threepoints developers <maintainers@users.noreply.c-seed-96cace27.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 columns, as Debian's policy asks.
set(CPACK_PACKAGE_DESCRIPTION
    "threepoints opens one 640x480 window titled 'my first attemp' and paints\n\
three green 10-pixel squares on a red background through GLUT, with OpenGL\n\
1.0 immediate mode. After a resize the picture stretches with the window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WIN32)
    # threepoints-VERSION-win64.zip, unzipped into a folder of that name.
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
endif()
# The same bytes from the same commit: the time zone and the umask set aside
# (CMake 3.19 and later run the last two).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/reproducible_package.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_PROJECT_CONFIG_FILE})
set(CPACK_POST_BUILD_SCRIPTS ${CPACK_PROJECT_CONFIG_FILE})
include(CPack)
