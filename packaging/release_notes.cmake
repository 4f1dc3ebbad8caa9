# The release notes in CHANGELOG.md, newest first, as the package wants them:
# the Debian changelog (each release through changelog.in, then gzip -9n) and
# the AppStream metadata with its release list. Run when the files are
# installed or packaged, so that configuring never fails on a changelog line:
#
#   cmake -DCHANGELOG=CHANGELOG.md -DTEMPLATES=packaging -DOUTPUT=DIR
#         -DPROJECT_NAME=... -DVERSION=... -DCONTACT=... -P release_notes.cmake
#
# A release is a heading "## VERSION - YYYY-MM-DD" followed by items that
# start with "- " and go on in lines indented by two spaces; the newest must
# be VERSION.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/gzip.cmake)

file(READ "${CHANGELOG}" text)
file(READ "${TEMPLATES}/changelog.in" entry_template)
set(CPACK_PACKAGE_CONTACT "${CONTACT}")
set(debian_changelog "")
set(metainfo_releases "")
set(release_version "")
set(newest_version "")

macro(finish_release)
    if(NOT release_version STREQUAL "")
        string(STRIP "${release_changes}" release_changes)
        set(release_changes "  ${release_changes}")
        string(CONFIGURE "${entry_template}" entry @ONLY)
        if(NOT debian_changelog STREQUAL "")
            string(APPEND debian_changelog "\n")
        endif()
        string(APPEND debian_changelog "${entry}")
        string(APPEND metainfo_releases
            "\n    <release version=\"${release_version}\" date=\"${release_day}\"/>")
    endif()
endmacro()

# Line by line, not as a CMake list, which would split a line at a ";".
set(line_number 0)
while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
        set(line "${text}")
        set(text "")
    else()
        string(SUBSTRING "${text}" 0 ${end} line)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    math(EXPR line_number "${line_number} + 1")
    string(LENGTH "${line}" length)
    if(length GREATER 76) # four columns more in the Debian changelog
        message(FATAL_ERROR "CHANGELOG.md:${line_number}: longer than 76 columns")
    endif()
    if(line MATCHES "^## ([0-9][^ ]*) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
        finish_release()
        set(release_version ${CMAKE_MATCH_1})
        set(release_day ${CMAKE_MATCH_2})
        # RFC 5322's form, weekday included, as Debian's changelog has it.
        execute_process(COMMAND date -u -R -d "${release_day}"
            OUTPUT_VARIABLE release_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "CHANGELOG.md:${line_number}: not a date: ${release_day}")
        endif()
        set(release_changes "")
        if(newest_version STREQUAL "")
            set(newest_version ${release_version})
        endif()
    elseif(release_version STREQUAL "")
        # The title and the introduction.
    elseif(line MATCHES "^- (.*)$")
        string(APPEND release_changes "\n  * ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ].*)$")
        string(APPEND release_changes "\n    ${CMAKE_MATCH_1}")
    elseif(NOT line STREQUAL "")
        message(FATAL_ERROR "CHANGELOG.md:${line_number}: not a release heading "
            "('## VERSION - YYYY-MM-DD'), an item ('- ') or its continuation ('  '): ${line}")
    endif()
endwhile()
finish_release()
if(NOT newest_version STREQUAL VERSION)
    message(FATAL_ERROR "CHANGELOG.md's newest release is '${newest_version}' but the project's "
        "version is ${VERSION}: add a release to CHANGELOG.md")
endif()

file(WRITE "${OUTPUT}/changelog" "${debian_changelog}")
gzip_as_debian("${OUTPUT}/changelog" "${OUTPUT}/changelog.gz")
configure_file("${TEMPLATES}/org.example.threepoints.metainfo.xml.in" "${OUTPUT}/org.example.threepoints.metainfo.xml" @ONLY)
