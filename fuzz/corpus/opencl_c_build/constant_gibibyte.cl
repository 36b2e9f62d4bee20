__constant int c[1 << 28] = {1};
kernel void k(global int* o) { o[get_global_id(0)] = c[get_global_id(0)]; }
