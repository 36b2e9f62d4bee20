# The catalogue generator's checks against the built library files.
# The name table, on three libraries:
#   the library as built                       -> passes
#   one tier without _Z3sinf                   -> fails naming _Z3sinf
# and the vector-variant table:
#   one tier without _Z3sinDv4_f               -> fails naming sin's variant
#   the shared file also defining a marked entry -> fails naming it
# The functions our extension header declares (clang's dump of them):
#   the header as shipped                      -> passes
#   with one declaration the library lacks     -> fails naming it
# Inputs: GENERATOR, EXTRACT, LINK, CLANG, LIBRARY_DIR, TIERS (a;b;...),
# FIXTURE, HEADER, HEADER_FIXTURE, WORK, DUMP_SCRIPT.
file(MAKE_DIRECTORY ${WORK})
set(shared ${LIBRARY_DIR}/vexabifshared.rtl)
set(tier_files)
foreach(tier ${TIERS})
  list(APPEND tier_files ${LIBRARY_DIR}/vexabif${tier}.rtl)
endforeach()
list(GET TIERS 0 first_tier)
list(SUBLIST tier_files 1 -1 other_tiers)

function(run_check expect_rc expect_text)
  execute_process(COMMAND ${GENERATOR} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT "${rc}" STREQUAL "${expect_rc}")
    message(FATAL_ERROR "the check ended with '${rc}', not ${expect_rc}:\n${err}")
  endif()
  if(NOT expect_text STREQUAL "")
    string(FIND "${err}" "${expect_text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "expected '${expect_text}' in:\n${err}")
    endif()
  endif()
endfunction()

run_check(0 "" variants ${WORK}/tables.inc ${shared} ${tier_files})

execute_process(COMMAND ${EXTRACT} --delete --func=_Z3sinf
  ${LIBRARY_DIR}/vexabif${first_tier}.rtl -o ${WORK}/without_sin.rtl
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-extract failed")
endif()
run_check(1 "'_Z3sinf' (Math) is neither defined by the library nor marked"
  variants ${WORK}/tables.inc ${shared} ${WORK}/without_sin.rtl ${other_tiers})

execute_process(COMMAND ${EXTRACT} --delete --func=_Z3sinDv4_f
  ${LIBRARY_DIR}/vexabif${first_tier}.rtl -o ${WORK}/without_sin4.rtl
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-extract failed")
endif()
run_check(1 "the variant '_ZGVbN4v__Z3sinf(_Z3sinDv4_f)' names no function of the library and is not marked"
  variants ${WORK}/tables.inc ${shared} ${WORK}/without_sin4.rtl ${other_tiers})

execute_process(COMMAND ${LINK} -o ${WORK}/shared_with_all.rtl ${shared} ${FIXTURE}
  RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-link failed")
endif()
run_check(1 "'_Z18get_sub_group_sizev' is marked passes but the library defines it"
  variants ${WORK}/tables.inc ${WORK}/shared_with_all.rtl ${tier_files})

# clang's JSON dump of the declarations whose names begin with zemyx_.
function(dump_declarations out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DCLANG=${CLANG} "-DHEADERS=${ARGN}" -DWORK=${WORK}
      -DOUT=${out} -P ${DUMP_SCRIPT}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the declarations of ${ARGN} could not be dumped")
  endif()
endfunction()

dump_declarations(${WORK}/header.json ${HEADER})
run_check(0 "" header ${WORK}/header.json ${shared} ${tier_files})

dump_declarations(${WORK}/header_and_fixture.json ${HEADER} ${HEADER_FIXTURE})
run_check(1 "'_Z31zemyx_sub_group_block_read_uc16PU3AS1Kh' is declared but the library does not define it"
  header ${WORK}/header_and_fixture.json ${shared} ${tier_files})
