# Locates the system dependencies. Everything comes from Debian's packages.

find_package(LLVM REQUIRED CONFIG NO_DEFAULT_PATH PATHS /usr/lib/llvm-22/lib/cmake/llvm)
if(NOT LLVM_VERSION_MAJOR EQUAL 22)
  message(FATAL_ERROR "LLVM 22 is required, found ${LLVM_PACKAGE_VERSION}")
endif()
message(STATUS "LLVM ${LLVM_PACKAGE_VERSION} in ${LLVM_INSTALL_PREFIX}")
find_package(Clang REQUIRED CONFIG NO_DEFAULT_PATH PATHS /usr/lib/llvm-22/lib/cmake/clang)

find_package(Threads REQUIRED)
find_package(TBB REQUIRED CONFIG)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HWLOC REQUIRED IMPORTED_TARGET hwloc)
find_package(ZLIB REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_package(OpenCLHeaders QUIET CONFIG)
if(NOT EXISTS /usr/include/CL/cl.h)
  message(FATAL_ERROR "Khronos OpenCL headers not found (package opencl-c-headers)")
endif()

# The LLVM libraries are linked as the one shared libLLVM, never as the static
# component archives.
add_library(zemyx_llvm INTERFACE)
target_include_directories(zemyx_llvm SYSTEM INTERFACE ${LLVM_INCLUDE_DIRS})
target_compile_definitions(zemyx_llvm INTERFACE ${LLVM_DEFINITIONS_LIST})
target_link_libraries(zemyx_llvm INTERFACE LLVM)

add_library(zemyx_clang INTERFACE)
target_include_directories(zemyx_clang SYSTEM INTERFACE ${CLANG_INCLUDE_DIRS})
target_link_libraries(zemyx_clang INTERFACE clang-cpp zemyx_llvm)

# The OpenCL API of the headers this library implements.
add_library(zemyx_opencl_headers INTERFACE)
target_compile_definitions(zemyx_opencl_headers INTERFACE
  CL_TARGET_OPENCL_VERSION=300)
target_include_directories(zemyx_opencl_headers INTERFACE
  ${CMAKE_SOURCE_DIR}/include)
