# Runs kestrom-data on a source with a problem and checks the command line's
# side: exit status 1, the problem on standard error with its source, object
# and field, and no file written.
#   cmake -DTOOL=<kestrom-data> -DSOURCE=<json> -DOUTPUT_DIR=<dir> -P RunRejectedSource.cmake
file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(
    COMMAND "${TOOL}" --output-dir "${OUTPUT_DIR}" "${SOURCE}"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected exit status 1, got ${status}")
endif()
string(FIND "${errors}" "error: ${SOURCE}: object \"Readme\" (TextAsset): field \"m_Scirpt\"" found)
if(found EQUAL -1)
    message(FATAL_ERROR "the problem was not reported as expected:\n${errors}")
endif()
file(GLOB written "${OUTPUT_DIR}/*")
if(written)
    message(FATAL_ERROR "files were written: ${written}")
endif()
