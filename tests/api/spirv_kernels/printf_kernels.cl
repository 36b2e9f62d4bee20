// The printf kernel of the SPIR-V twins, in a unit of its own: clang-22's
// SPIR-V writer refuses a format string among the other kernels' constants.
#define ARGS global int* o, global const int* in, local int* s

kernel void printf_result(ARGS)
{
  uint i = get_global_id(0);
  int result = 0;
  if (i == 3)
    result = printf("spirv kernels: %d\n", in[i]);
  o[i] = result;
}
