# The same package, byte for byte, wherever, whenever and by whomever it is
# made: CPack runs this file at three points of every package
# (packaging/cpack.cmake). The times in the archives are SOURCE_DATE_EPOCH
# where it is set, which CPack honours itself (the scripts set it from the
# commit); this file takes care of what else follows the builder: the time
# zone, in which a ZIP's DOS times are written, the umask, with which the
# staged folders and the Debian package's members are made, and the user,
# whose ids a ZIP's entries carry.

# overwrite(FILE OFFSET SOURCE [COUNT]): the bytes of SOURCE (COUNT of them)
# written over FILE's at OFFSET. CMake writes no binary files itself.
function(overwrite file offset source)
    set(count)
    if(ARGC GREATER 3)
        set(count count=${ARGV3})
    endif()
    execute_process(COMMAND dd "if=${source}" "of=${file}" bs=1 "seek=${offset}" ${count}
        conv=notrunc status=none
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${file}: the bytes at ${offset} could not be written (dd: ${status})")
    endif()
endfunction()

# read_le(VAR FILE OFFSET SIZE): the little-endian number of SIZE bytes at
# OFFSET in FILE; OFFSET may be a sum.
function(read_le var file offset size)
    math(EXPR offset "${offset}")
    file(READ "${file}" hex OFFSET ${offset} LIMIT ${size} HEX)
    set(digits "")
    foreach(byte RANGE 1 ${size})
        math(EXPR at "(${size} - ${byte}) * 2")
        string(SUBSTRING "${hex}" ${at} 2 digit)
        string(APPEND digits "${digit}")
    endforeach()
    math(EXPR number "0x${digits}")
    set(${var} ${number} PARENT_SCOPE)
endfunction()

# expect_signature(FILE OFFSET HEX): fails unless FILE has HEX at OFFSET.
function(expect_signature file offset expected)
    file(READ "${file}" found OFFSET ${offset} LIMIT 4 HEX)
    if(NOT found STREQUAL expected)
        message(FATAL_ERROR "${file}: no ${expected} at ${offset}, but ${found}")
    endif()
endfunction()

# A Debian package is an ar archive of debian-binary, control.tar.gz and
# data.tar.gz, whose headers CPack fills with the modes those files were
# written with. They become 644, as dpkg-deb writes them: in each 60-byte
# header, the 8 bytes of the mode are at 40, the 10 of the size at 48.
function(normalise_deb package)
    set(mode "100644  ")
    set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
    file(WRITE "${mode_file}" "${mode}")
    file(SIZE "${package}" package_size)
    set(offset 8) # after "!<arch>\n"
    while(offset LESS package_size)
        file(READ "${package}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 40 8 member_mode)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(SUBSTRING "${header}" 58 2 magic)
        string(STRIP "${member_size}" member_size)
        if(NOT magic STREQUAL "`\n" OR NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no ar member header at ${offset}")
        endif()
        if(NOT member_mode STREQUAL mode)
            math(EXPR mode_offset "${offset} + 40")
            overwrite("${package}" ${mode_offset} "${mode_file}")
        endif()
        math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
endfunction()

# zero_owner(ZIP OFFSET SIZE): in the extra fields at OFFSET, SIZE bytes
# long, the owner (field "ux": a version byte, then the uid's size and the
# uid, the gid's size and the gid) becomes root's, 0, as in the Debian
# package.
function(zero_owner zip offset size)
    math(EXPR end "${offset} + ${size}")
    while(offset LESS end)
        read_le(id "${zip}" ${offset} 2)
        read_le(length "${zip}" "${offset} + 2" 2)
        if(id EQUAL 30837) # "ux"
            math(EXPR at "${offset} + 5")
            foreach(owner uid gid)
                read_le(owner_size "${zip}" ${at} 1)
                math(EXPR at "${at} + 1")
                read_le(owner_id "${zip}" ${at} ${owner_size})
                if(NOT owner_id EQUAL 0)
                    overwrite("${zip}" ${at} /dev/zero ${owner_size})
                endif()
                math(EXPR at "${at} + ${owner_size}")
            endforeach()
        endif()
        math(EXPR offset "${offset} + 4 + ${length}")
    endwhile()
endfunction()

# A ZIP (without a comment, as CPack writes it) ends with the record of its
# central directory, which gives every entry's header there and its local
# header; both carry the entry's extra fields.
function(normalise_zip zip)
    file(SIZE "${zip}" zip_size)
    math(EXPR record "${zip_size} - 22")
    expect_signature("${zip}" ${record} 504b0506)
    read_le(entries "${zip}" "${record} + 10" 2)
    read_le(entry "${zip}" "${record} + 16" 4)
    foreach(index RANGE 1 ${entries})
        expect_signature("${zip}" ${entry} 504b0102)
        read_le(name "${zip}" "${entry} + 28" 2)
        read_le(extra "${zip}" "${entry} + 30" 2)
        read_le(comment "${zip}" "${entry} + 32" 2)
        read_le(local "${zip}" "${entry} + 42" 4)
        math(EXPR extra_at "${entry} + 46 + ${name}")
        zero_owner("${zip}" ${extra_at} ${extra})

        expect_signature("${zip}" ${local} 504b0304)
        read_le(local_name "${zip}" "${local} + 26" 2)
        read_le(local_extra "${zip}" "${local} + 28" 2)
        math(EXPR extra_at "${local} + 30 + ${local_name}")
        zero_owner("${zip}" ${extra_at} ${local_extra})

        math(EXPR entry "${entry} + 46 + ${name} + ${extra} + ${comment}")
    endforeach()
endfunction()

if(NOT CPACK_TEMPORARY_DIRECTORY)
    # Read before anything is staged (CPACK_PROJECT_CONFIG_FILE): the ZIP's
    # times in universal time.
    set(ENV{TZ} UTC0)
elseif(NOT CPACK_PACKAGE_FILES)
    # Staged, not yet packed (CPACK_PRE_BUILD_SCRIPTS): every folder 755, as
    # Debian's policy has them. The files are installed with modes of their
    # own already.
    file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
    foreach(path "${CPACK_TEMPORARY_DIRECTORY}" ${staged})
        if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
            file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
    endforeach()
else()
    # Packed (CPACK_POST_BUILD_SCRIPTS).
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
        if(package MATCHES "\\.deb$")
            normalise_deb("${package}")
        elseif(package MATCHES "\\.zip$")
            normalise_zip("${package}")
        endif()
    endforeach()
endif()
