# clang's JSON dump of the zemyx_ declarations of OpenCL C headers, the input
# of the catalogue generator's header check.
# Inputs: CLANG, HEADERS (a;b;...), WORK (a scratch folder), OUT.
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/empty.cl "")
set(includes)
foreach(header ${HEADERS})
  list(APPEND includes -include ${header})
endforeach()
execute_process(COMMAND ${CLANG} -cc1 -triple spir64-unknown-unknown -cl-std=CL3.0
    -finclude-default-header -fdeclare-opencl-builtins ${includes}
    -ast-dump=json -ast-dump-filter zemyx_ ${WORK}/empty.cl
  OUTPUT_FILE ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "clang could not read ${HEADERS}:\n${err}")
endif()
