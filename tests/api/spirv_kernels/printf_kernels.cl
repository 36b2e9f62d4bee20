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

// Formats of different lengths: clang-22 gives each its own array type.
kernel void printf_formats(ARGS)
{
  uint i = get_global_id(0);
  if (i == 5) {
    printf("%v4d\n", (int4)(in[0], in[1], in[2], in[3]));
    printf("%f and %ld\n", 1.5f, (long)in[i]);
    printf("done\n");
  }
  o[i] = in[i] + 1;
}
