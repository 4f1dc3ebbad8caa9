# What a person downloads is what the source makes: built twice from copies
# of this tree that differ in path, clock time, umask, locale and time zone
# (and, for the package, in build tool), with one SOURCE_DATE_EPOCH, an artifact is the same bytes; where it is not,
# diffoscope shows where.
#
#   cmake -DARTIFACT=deb|windows|web -DSOURCE_DIR=... -DWORK=... [-DCPACK=...]
#         -P tests/reproducible_build.cmake
#
# deb: each copy configured, built and packed with CPack; windows and web:
# each copy's scripts/build-windows or scripts/build-web. WORK holds the
# copies, the second deeper than the first.

foreach(variable ARTIFACT SOURCE_DIR WORK)
    if(NOT ${variable})
        message(FATAL_ERROR "give -D${variable}=...")
    endif()
endforeach()

# The commit's time, as the scripts give it; without git, any fixed time.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
    execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 1700000000)
endif()
unset(ENV{SOURCE_DATE_EPOCH}) # handed to the builds; here, the clock's time is wanted
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

# The two builds: where, as whom (reprotest's umask for the second, and a
# time zone 14 hours from universal time), and for the package with which
# build tool: Makefiles, as a plain cmake makes, and Ninja, as IDEs often pick.
set(builds first second)
set(first_copy "${WORK}/a/threepoints")
set(first_umask 022)
set(first_environment LC_ALL=C.UTF-8 TZ=UTC0)
set(first_generator "Unix Makefiles")
set(second_copy "${WORK}/bb/cc/threepoints-again")
set(second_umask 002)
set(second_environment LC_ALL=C "TZ=<+14>-14")
set(second_generator Ninja)
if(ARTIFACT STREQUAL "deb")
    find_program(NINJA ninja)
    if(NOT NINJA)
        message(FATAL_ERROR "no ninja, which the second build uses (Debian: ninja-build)")
    endif()
endif()

# in_build(BUILD LOG COMMAND...): runs a command as that build's builder,
# from its copy, with its output in LOG, which is shown when it fails.
function(in_build build log)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env
        --unset=THREEPOINTS_WINDOWS_BUILD_DIR --unset=THREEPOINTS_WEB_BUILD_DIR
        --unset=LANG --unset=LANGUAGE THREEPOINTS_NO_SETUP=1
        SOURCE_DATE_EPOCH=${epoch} ${${build}_environment}
        sh -c "umask ${${build}_umask} && exec \"$@\"" sh ${ARGN}
        WORKING_DIRECTORY "${${build}_copy}"
        OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        file(READ "${log}" output)
        message(FATAL_ERROR "${build} build: ${ARGN} failed (${status}):\n${output}")
    endif()
endfunction()

# The artifacts, relative to a copy.
if(ARTIFACT STREQUAL "deb")
    set(artifacts "package/threepoints_*.deb")
elseif(ARTIFACT STREQUAL "windows")
    set(artifacts "build-windows/threepoints-*-win64.zip")
elseif(ARTIFACT STREQUAL "web")
    set(artifacts build-web/threepoints.html build-web/served/threepoints.html
        build-web/served/threepoints.js build-web/served/threepoints.wasm)
    # The Closure Compiler that the tree under test builds its page with.
    if(DEFINED ENV{THREEPOINTS_WEB_TOOLS_DIR})
        set(web_tools "$ENV{THREEPOINTS_WEB_TOOLS_DIR}")
    else()
        set(web_tools "${SOURCE_DIR}/build-web-tools")
    endif()
    list(APPEND first_environment "THREEPOINTS_WEB_TOOLS_DIR=${web_tools}")
    list(APPEND second_environment "THREEPOINTS_WEB_TOOLS_DIR=${web_tools}")
else()
    message(FATAL_ERROR "ARTIFACT is deb, windows or web, not '${ARTIFACT}'")
endif()

file(REMOVE_RECURSE "${WORK}")
file(GLOB sources LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(FILTER sources EXCLUDE REGEX "^(build.*|\\.git)$")
foreach(build IN LISTS builds)
    # The second build starts at a later second of the clock than the
    # first, so that any time taken from the clock shows.
    string(TIMESTAMP ${build}_start "%s" UTC)
    if(build STREQUAL "second")
        while(second_start EQUAL first_start)
            string(TIMESTAMP second_start "%s" UTC)
        endwhile()
    endif()
    set(copy "${${build}_copy}")
    file(MAKE_DIRECTORY "${copy}")
    # Copied afresh, as a checkout under the builder's umask makes files.
    foreach(source IN LISTS sources)
        in_build(${build} "${WORK}/${build}-copy.log" cp -R "${SOURCE_DIR}/${source}" .)
    endforeach()
    if(ARTIFACT STREQUAL "deb")
        in_build(${build} "${copy}/configure.log" "${CMAKE_COMMAND}" -S . -B build
            -G "${${build}_generator}" -DCMAKE_BUILD_TYPE=Release -DTHREEPOINTS_HARDEN=ON -DTHREEPOINTS_SANITIZE=OFF
            -DBUILD_TESTING=OFF -DTHREEPOINTS_TOOLS=OFF -DTHREEPOINTS_BENCHMARKS=OFF)
        in_build(${build} "${copy}/build.log" "${CMAKE_COMMAND}" --build build --parallel ${cores})
        in_build(${build} "${copy}/cpack.log" "${CPACK}" -G DEB --config build/CPackConfig.cmake
            -B package)
    elseif(ARTIFACT STREQUAL "windows")
        in_build(${build} "${WORK}/${build}-build.log" scripts/build-windows)
    else()
        in_build(${build} "${WORK}/${build}-build.log" scripts/build-web)
    endif()
endforeach()

find_program(DIFFOSCOPE diffoscope)
set(differences "")
foreach(artifact IN LISTS artifacts)
    foreach(build IN LISTS builds)
        file(GLOB ${build}_file "${${build}_copy}/${artifact}")
        if(NOT ${build}_file)
            message(FATAL_ERROR "the ${build} build made no ${artifact}")
        endif()
    endforeach()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${first_file}" "${second_file}"
        RESULT_VARIABLE different)
    if(NOT different)
        message(STATUS "the same bytes twice: ${artifact}")
    elseif(DIFFOSCOPE)
        execute_process(COMMAND "${DIFFOSCOPE}" --no-progress --max-text-report-size 200000 "${first_file}" "${second_file}"
            OUTPUT_VARIABLE difference ERROR_VARIABLE difference)
        string(APPEND differences "${difference}\n")
    else()
        string(APPEND differences "${first_file} and ${second_file} differ "
            "(diffoscope, from Debian's diffoscope-minimal, shows where)\n")
    endif()
endforeach()
if(differences)
    message("${differences}") # as diffoscope wrote it, unwrapped
    message(FATAL_ERROR "built twice from one commit, different bytes (above; the builds are in ${WORK})")
endif()
file(REMOVE_RECURSE "${WORK}")
