# The PE hardening of a Windows binary: a relocatable image that Windows loads
# at a random, high-entropy address (ASLR), and data that cannot be run (DEP).
# Included by cmake/hardening.cmake for the program, and given to freeglut's
# own build by scripts/build-windows (CMAKE_PROJECT_INCLUDE) for its DLL.
add_link_options(-Wl,--nxcompat -Wl,--dynamicbase -Wl,--high-entropy-va)
