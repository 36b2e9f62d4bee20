kernel void k(global int* o, int n) { int s = 0;
#pragma unroll 100000000
for (int i = 0; i < n; ++i) s += o[i] * i;
o[0] = s; }
