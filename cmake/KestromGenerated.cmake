# kestrom_write_generated(<path> <content> [EXECUTABLE]): writes a file that
# the configure step makes, only when its content changes and then by rename.
# A build or a test run may be going on in the same folder while another
# command configures it again (scripts/run beside scripts/test): ctest may be
# executing the test launcher and the compiler reading a batch unit, and
# neither must find the file open for writing or half written.
function(kestrom_write_generated path content)
    cmake_parse_arguments(ARG "EXECUTABLE" "" "" ${ARGN})
    if(EXISTS "${path}")
        file(READ "${path}" current)
        if("${current}" STREQUAL "${content}")
            return()
        endif()
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    # Two configures of one folder at once each write their own file.
    string(RANDOM LENGTH 12 token)
    set(partial "${path}.partial-${token}")
    file(WRITE "${partial}" "${content}")
    if(ARG_EXECUTABLE)
        file(CHMOD "${partial}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
    endif()
    file(RENAME "${partial}" "${path}")
endfunction()
