# kestrom_write_generated: a file the configure makes again with the same
# text is not touched (same inode, same time), and a changed one replaces the
# old by rename (a new inode: whoever has the old one open or running keeps
# it whole), executable when asked, with no partial file left beside it.
# Run with -DMODULE=<cmake/KestromGenerated.cmake> -DWORK=<scratch folder>.
include("${MODULE}")
file(REMOVE_RECURSE "${WORK}")
set(launcher "${WORK}/TestEnvironment/run")

function(identity path out)
    execute_process(COMMAND stat -c "%i %y %A" "${path}" OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()


set(first "#!/bin/sh\nexport 'A=1;2'\nexec \"$@\"\n")
kestrom_write_generated("${launcher}" "${first}" EXECUTABLE)
identity("${launcher}" made)
if(NOT made MATCHES " -rwxr-xr-x$")
    message(FATAL_ERROR "the launcher is not executable: ${made}")
endif()
execute_process(COMMAND "${launcher}" true RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the launcher does not run: ${status}")
endif()

execute_process(COMMAND sleep 0.05)
kestrom_write_generated("${launcher}" "${first}" EXECUTABLE)
identity("${launcher}" again)
if(NOT again STREQUAL made)
    message(FATAL_ERROR "the same text touched the file: ${made} became ${again}")
endif()

kestrom_write_generated("${launcher}" "#!/bin/sh\nexec \"$@\"\n" EXECUTABLE)
identity("${launcher}" changed)
string(REGEX MATCH "^[0-9]+" old_inode "${made}")
string(REGEX MATCH "^[0-9]+" new_inode "${changed}")
if(old_inode STREQUAL new_inode)
    message(FATAL_ERROR "a changed text was written in place (inode ${old_inode})")
endif()
file(READ "${launcher}" text)
if(NOT text STREQUAL "#!/bin/sh\nexec \"$@\"\n")
    message(FATAL_ERROR "the new text is not there: ${text}")
endif()
file(GLOB left "${WORK}/TestEnvironment/*")
list(LENGTH left count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "files left beside the launcher: ${left}")
endif()
