typedef int v __attribute__((ext_vector_type(32)));
kernel void k(global v* o) { o[0] = o[0] * o[1]; }
