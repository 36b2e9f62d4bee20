# The program's math-library catalogue and vector-function list are
# generated from the vector-math data file by the built-in library's build
# (opencl-zemyx/backend/builtin_library, target zemyx_kvlm_catalogue).
target_include_directories(zemyx_scalar_obj PRIVATE ${ZEMYX_KVLM_GENERATED_DIR})
add_dependencies(zemyx_scalar_obj zemyx_kvlm_catalogue)
