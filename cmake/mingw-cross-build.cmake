# How a library cross-built for Windows from Debian's source package (scripts/debian-source.sh) is
# recognised in its cache folder: the files the build needs are there, and the stamp the fetch script wrote
# after a finished build names the same pins as the ones the build expects. A folder whose stamp differs
# is not used, so a changed pin rebuilds rather than links a stale library.
# Used by cmake/openssl-mingw.cmake and cmake/compressors-mingw.cmake.

# zorvel_check_cross_build(found DIR STAMP_FILE EXPECTED_STAMP FILE...): sets `found` to TRUE when DIR holds
# every FILE and its STAMP_FILE reads EXPECTED_STAMP.
function(zorvel_check_cross_build found dir stamp_file expected)
    set(${found} FALSE PARENT_SCOPE)
    foreach(file ${stamp_file} ${ARGN})
        if(NOT EXISTS ${dir}/${file})
            return()
        endif()
    endforeach()
    file(READ ${dir}/${stamp_file} stamp)
    string(STRIP "${stamp}" stamp)
    if(NOT stamp STREQUAL expected)
        message(STATUS "${dir} holds another build (${stamp}); not used")
        return()
    endif()
    set(${found} TRUE PARENT_SCOPE)
endfunction()
