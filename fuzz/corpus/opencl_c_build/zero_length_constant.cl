__constant int c[0 << 28] = {1};
kernel void k(global int* o) {}
