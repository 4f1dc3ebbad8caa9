# The PE counterparts of Debian's hardening, for everything that goes into the
# Windows ZIP: a relocatable image that Windows loads at a random,
# high-entropy address (ASLR), and data that cannot be run (DEP). Included by
# threepoints' build, and injected into GLUT's as CMAKE_PROJECT_INCLUDE.
add_link_options(-Wl,--nxcompat -Wl,--dynamicbase -Wl,--high-entropy-va)
