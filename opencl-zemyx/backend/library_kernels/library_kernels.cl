// The kernels the runtime runs for large copies and fills of memory: one
// work-item per byte, one dimension, any work-group size (the last group may
// be smaller). Built at library build time by tools/kernlib-builder; the back
// end offers them as its library program. The runtime never copies between
// overlapping ranges, so the copy's pointers are restrict.

kernel void copy(global uchar* restrict dst, global const uchar* restrict src)
{
    const size_t i = get_global_id(0);
    dst[i] = src[i];
}

kernel void set(global uchar* p, uchar b)
{
    p[get_global_id(0)] = b;
}

kernel void set_zero(global uchar* p)
{
    p[get_global_id(0)] = 0;
}
