# Components: every subsystem is one object library, compiled once. The shared
# library takes the objects of every component; tests link a static archive made
# from the same objects, so nothing is compiled twice.
#
#   zemyx_add_component(<name>
#     [SOURCES <files...>]          default: every *.cpp and *.c of the folder
#     [RECURSE]                     glob sources in sub-folders too, except
#                                   sub-folders that hold their own CMakeLists.txt
#     [DEPENDS <components...>]     components whose headers and objects it uses
#     [LIBRARIES <targets...>]      external libraries (zemyx_llvm, TBB::tbb, ...)
#     [PRECOMPILE_HEADERS <hdrs>]   for LLVM-heavy components
#     [REUSE_PRECOMPILED <target>]) the precompiled header of a holder made by
#                                   zemyx_add_precompiled_header
#
# The component's folder is on its users' include path.

# Precompiled headers. A target compiles its own from HEADERS, or uses the
# one of a holder target (REUSE_FROM) whose compile flags it shares:
#   zemyx_precompile_headers(<target> [HEADERS <hdrs...>] [REUSE_FROM <holder>])
# Only C++ sources use them. Every source still includes what it uses: a build
# with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON compiles the same code without them.
function(zemyx_precompile_headers target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  elseif(ARG_HEADERS)
    set(headers)
    foreach(header ${ARG_HEADERS})
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
  else()
    return()
  endif()
  # ccache caches compilations that use a precompiled header only when
  # told to ignore its time stamps.
  if(ZEMYX_CCACHE)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${ZEMYX_CCACHE}")
  endif()
endfunction()

# A holder of a precompiled header that several targets share (one compile
# and one file on disk instead of one each):
#   zemyx_add_precompiled_header(<holder> HEADERS <hdrs...>
#     [LIBRARIES <targets...>] [EXECUTABLE_FLAGS])
# The holder compiles an empty source with the flags of the targets that reuse
# it: those of a component (position-independent code for a library), or with
# EXECUTABLE_FLAGS those of an executable. LIBRARIES give its include paths
# and definitions; a user must not add definitions the headers read.
function(zemyx_add_precompiled_header holder)
  cmake_parse_arguments(ARG "EXECUTABLE_FLAGS" "" "HEADERS;LIBRARIES" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Holds the precompiled header of ${holder}.\n")
  endif()
  add_library(${holder} OBJECT ${source})
  target_link_libraries(${holder} PRIVATE zemyx_opencl_headers Threads::Threads ${ARG_LIBRARIES})
  if(ARG_EXECUTABLE_FLAGS)
    # The objects of an executable are position-independent for an executable.
    set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    if(CMAKE_POSITION_INDEPENDENT_CODE)
      target_compile_options(${holder} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
  endif()
  zemyx_precompile_headers(${holder} HEADERS ${ARG_HEADERS})
endfunction()

define_property(GLOBAL PROPERTY ZEMYX_COMPONENTS
  BRIEF_DOCS "Components linked into libzemyxocl"
  FULL_DOCS "Components linked into libzemyxocl")

function(zemyx_add_component name)
  cmake_parse_arguments(ARG "RECURSE" "REUSE_PRECOMPILED" "SOURCES;DEPENDS;LIBRARIES;PRECOMPILE_HEADERS" ${ARGN})
  if(NOT ARG_SOURCES)
    if(ARG_RECURSE)
      file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
      # A sub-folder with a CMakeLists.txt of its own is a separate component.
      file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
      foreach(lists ${nested})
        get_filename_component(nested_dir ${lists} DIRECTORY)
        list(FILTER ARG_SOURCES EXCLUDE REGEX "^${nested_dir}/")
      endforeach()
    else()
      file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    endif()
  endif()
  set(obj zemyx_${name}_obj)
  add_library(${obj} OBJECT ${ARG_SOURCES})
  target_include_directories(${obj} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${obj} PUBLIC zemyx_opencl_headers Threads::Threads ${ARG_LIBRARIES})
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(${obj} PUBLIC zemyx_${dep})
  endforeach()
  zemyx_precompile_headers(${obj} HEADERS ${ARG_PRECOMPILE_HEADERS}
    REUSE_FROM ${ARG_REUSE_PRECOMPILED})

  # The archive carries the objects and, transitively, its dependencies.
  add_library(zemyx_${name} STATIC $<TARGET_OBJECTS:${obj}>)
  target_link_libraries(zemyx_${name} PUBLIC ${obj})
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(zemyx_${name} PUBLIC zemyx_${dep})
  endforeach()
  target_link_libraries(zemyx_${name} PUBLIC ${CMAKE_DL_LIBS})

  set_property(GLOBAL APPEND PROPERTY ZEMYX_COMPONENTS ${name})
endfunction()

# Builds libzemyxocl.so from every component. The version script exports only
# the OpenCL entry points. Calls and addresses of our own functions bind inside
# the library (-Bsymbolic-functions), so a loader in the process that defines
# the same names never receives the dispatch table's calls back.
function(zemyx_add_shared_library)
  get_property(components GLOBAL PROPERTY ZEMYX_COMPONENTS)
  set(objects)
  set(libs)
  foreach(c ${components})
    list(APPEND objects $<TARGET_OBJECTS:zemyx_${c}_obj>)
    list(APPEND libs zemyx_${c}_obj)
  endforeach()
  # Made by the API entry layer from its function table.
  get_property(map GLOBAL PROPERTY ZEMYX_EXPORT_MAP)
  if(NOT map)
    message(FATAL_ERROR "No export map: the API entry layer component is missing")
  endif()
  add_library(zemyxocl SHARED ${objects})
  target_link_libraries(zemyxocl PRIVATE ${libs} ${CMAKE_DL_LIBS})
  target_link_options(zemyxocl PRIVATE
    -Wl,--version-script=${map} -Wl,-Bsymbolic-functions -Wl,--no-undefined -Wl,-z,defs -Wl,--as-needed)
  set_target_properties(zemyxocl PROPERTIES
    LINK_DEPENDS ${map}
    OUTPUT_NAME zemyxocl)
endfunction()

# One GoogleTest executable per subsystem:
#   zemyx_add_test_executable(<name> [SOURCES ...] [LIBRARIES ...]
#                             [FILTER <gtest filter>]
#                             [REUSE_PRECOMPILED <holder>])
# registers one ctest entry running the executable (the cases FILTER selects,
# all by default). Configuration variants and suites that need a fresh process
# add further entries with zemyx_add_test_variant.
function(zemyx_add_test_executable name)
  cmake_parse_arguments(ARG "" "FILTER;REUSE_PRECOMPILED" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  # Helpers shared by every test executable.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  zemyx_precompile_headers(${name} REUSE_FROM ${ARG_REUSE_PRECOMPILED})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(args --gtest_brief=1)
  if(ARG_FILTER)
    list(APPEND args --gtest_filter=${ARG_FILTER})
  endif()
  add_test(NAME ${name} COMMAND ${name} ${args}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

#   zemyx_add_test_variant(<ctest name> <executable> [FILTER <gtest filter>]
#                          [ENVIRONMENT VAR=value ...])
function(zemyx_add_test_variant testname exe)
  cmake_parse_arguments(ARG "" "FILTER" "ENVIRONMENT" ${ARGN})
  set(args --gtest_brief=1)
  if(ARG_FILTER)
    list(APPEND args --gtest_filter=${ARG_FILTER})
  endif()
  add_test(NAME ${testname} COMMAND ${exe} ${args}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(ARG_ENVIRONMENT)
    set_tests_properties(${testname} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# The back end reads its built-in files from the folder of the code that loads
# them; for an executable that links the back end statically that is the
# executable's own folder:
#   zemyx_link_builtin_files(<target> <directory> [WITHOUT_KERNEL_LIBRARY])
# links the built-in library files (and the library-kernel files, unless
# WITHOUT_KERNEL_LIBRARY) into <directory> after <target> is built.
function(zemyx_link_builtin_files target directory)
  cmake_parse_arguments(ARG "WITHOUT_KERNEL_LIBRARY" "" "" ${ARGN})
  set(files vexabifshared.rtl)
  set(tiers a1 a2 a3 a4 a5)
  foreach(tier ${tiers})
    list(APPEND files vexabif${tier}.rtl libocl_kvlm_${tier}.so)
  endforeach()
  add_dependencies(${target} zemyx_builtin_library)
  if(NOT ARG_WITHOUT_KERNEL_LIBRARY)
    list(APPEND files vexakernlib.rtl)
    foreach(tier ${tiers})
      list(APPEND files vexakernlib${tier}.o)
    endforeach()
    add_dependencies(${target} zemyx_library_kernels)
  endif()
  foreach(file ${files})
    zemyx_link_file_after_build(${target} ${ZEMYX_BUILTIN_LIBRARY_DIR}/${file} ${directory}/${file})
  endforeach()
endfunction()

# Programs that open the library (directly or through the loader) need what
# it reads beside itself at run time: the built-in and library-kernel files
# and the SPIR-V translator. A build of only such a program must make them
# too, or the library finds no CPU device:
#   zemyx_needs_library_files()
# makes every executable defined so far in the calling directory depend on
# them.
function(zemyx_needs_library_files)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(files zemyx_builtin_library zemyx_library_kernels)
  if(TARGET zemyx_spirv_translator)
    list(APPEND files zemyx_spirv_translator)
  endif()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_dependencies(${target} ${files})
    endif()
  endforeach()
endfunction()

# A symbolic link <link> to <file>, made after <target> is built. Several
# targets link the same file into one directory and their post-build steps
# may run at once: each makes its link under a name of its own and renames it
# into place, which replaces an existing link in one step.
function(zemyx_link_file_after_build target file link)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${file} ${link}.${target}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${link}.${target}.tmp ${link}
    VERBATIM)
endfunction()
