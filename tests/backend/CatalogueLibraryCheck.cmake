# The catalogue generator's check of the built-in name table against the
# built library files, run on three libraries:
#   the library as built                       -> passes
#   one tier without _Z3sinf                   -> fails naming _Z3sinf
#   the shared file also defining _Z3allh      -> fails: a marked entry resolves
# Inputs: GENERATOR, EXTRACT, LINK, LIBRARY_DIR, TIERS (a;b;...), FIXTURE, WORK.
file(MAKE_DIRECTORY ${WORK})
set(shared ${LIBRARY_DIR}/vexabifshared.rtl)
set(tier_files)
foreach(tier ${TIERS})
  list(APPEND tier_files ${LIBRARY_DIR}/vexabif${tier}.rtl)
endforeach()
list(GET TIERS 0 first_tier)
list(SUBLIST tier_files 1 -1 other_tiers)

function(run_check expect_rc expect_text)
  execute_process(COMMAND ${GENERATOR} variants ${WORK}/tables.inc ${ARGN}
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

run_check(0 "" ${shared} ${tier_files})

execute_process(COMMAND ${EXTRACT} --delete --func=_Z3sinf
  ${LIBRARY_DIR}/vexabif${first_tier}.rtl -o ${WORK}/without_sin.rtl
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-extract failed")
endif()
run_check(1 "'_Z3sinf' (Math) is neither defined by the library nor marked"
  ${shared} ${WORK}/without_sin.rtl ${other_tiers})

execute_process(COMMAND ${LINK} -o ${WORK}/shared_with_all.rtl ${shared} ${FIXTURE}
  RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-link failed")
endif()
run_check(1 "'_Z3allh' is marked nooverload but the library defines it"
  ${WORK}/shared_with_all.rtl ${tier_files})
