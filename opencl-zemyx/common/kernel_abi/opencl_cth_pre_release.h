// OpenCL C declarations of the platform's pre-release extensions. Every
// compilation force-includes this text first, under the name
// "OPENCL_CTH_PRE_RELEASE_H", so kernels use these built-ins without an
// #include. Clang defines no macro for an extension it does not know, even
// when -cl-ext enables it: the macros of our own extensions are defined here.
#ifndef OPENCL_CTH_PRE_RELEASE_H
#define OPENCL_CTH_PRE_RELEASE_H

#if defined(__OPENCL_C_VERSION__) && __OPENCL_C_VERSION__ >= 120

#define cl_zemyx_subgroups 1
#define cl_zemyx_subgroups_char 1
#define cl_zemyx_subgroups_short 1
#define cl_zemyx_subgroups_long 1
#define cl_zemyx_subgroup_local_block_io 1
#define cl_zemyx_required_subgroup_size 1
#define cl_zemyx_spirv_subgroups 1
#define cl_zemyx_device_attribute_query 1
#define cl_zemyx_vec_len_hint 1
#define cl_zemyx_devicelib_assert 1
#define cl_zemyx_unified_shared_memory 1

// Required sub-group size of a kernel. The front end turns the annotation
// into the kernel metadata "zemyx_reqd_sub_group_size".
#define zemyx_reqd_sub_group_size(n) annotate("zemyx_reqd_sub_group_size", (n))

#define __ZEMYX_OVERLOAD __attribute__((overloadable))
#define __ZEMYX_CONST __attribute__((overloadable, const))
#define __ZEMYX_PURE __attribute__((overloadable, pure))

// Sub-group block reads and writes: lane i of the sub-group reads or writes
// element i (of each vector chunk) of a contiguous block starting at `p`.
#define __ZEMYX_BLOCK_IO(T, SUFFIX)                                             \
  T __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX(const __global T *p);      \
  T##2 __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX##2(const __global T *p); \
  T##4 __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX##4(const __global T *p); \
  T##8 __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX##8(const __global T *p); \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX(__global T *p,     \
                                                            T data);           \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX##2(__global T *p,  \
                                                               T##2 data);     \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX##4(__global T *p,  \
                                                               T##4 data);     \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX##8(__global T *p,  \
                                                               T##8 data);     \
  T __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX(const __local T *p);       \
  T##2 __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX##2(const __local T *p);  \
  T##4 __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX##4(const __local T *p);  \
  T##8 __ZEMYX_PURE zemyx_sub_group_block_read##SUFFIX##8(const __local T *p);  \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX(__local T *p,      \
                                                            T data);           \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX##2(__local T *p,   \
                                                               T##2 data);     \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX##4(__local T *p,   \
                                                               T##4 data);     \
  void __ZEMYX_OVERLOAD zemyx_sub_group_block_write##SUFFIX##8(__local T *p,   \
                                                               T##8 data);

__ZEMYX_BLOCK_IO(uint, )
__ZEMYX_BLOCK_IO(uint, _ui)
__ZEMYX_BLOCK_IO(uchar, _uc)
__ZEMYX_BLOCK_IO(ushort, _us)
__ZEMYX_BLOCK_IO(ulong, _ul)

// Sub-group shuffles over element types the standard extension leaves out
// (8-, 16- and 64-bit integers), with names of our own so they never collide
// with Clang's declarations of the standard built-ins.
#define __ZEMYX_SHUFFLE(T)                                                     \
  T __ZEMYX_CONST zemyx_sub_group_shuffle(T x, uint c);                        \
  T __ZEMYX_CONST zemyx_sub_group_shuffle_down(T cur, T next, uint c);         \
  T __ZEMYX_CONST zemyx_sub_group_shuffle_up(T prev, T cur, uint c);           \
  T __ZEMYX_CONST zemyx_sub_group_shuffle_xor(T x, uint c);

#define __ZEMYX_SHUFFLE_VECTORS(T)                                             \
  __ZEMYX_SHUFFLE(T)                                                           \
  __ZEMYX_SHUFFLE(T##2)                                                        \
  __ZEMYX_SHUFFLE(T##3)                                                        \
  __ZEMYX_SHUFFLE(T##4)                                                        \
  __ZEMYX_SHUFFLE(T##8)                                                        \
  __ZEMYX_SHUFFLE(T##16)

__ZEMYX_SHUFFLE_VECTORS(char)
__ZEMYX_SHUFFLE_VECTORS(uchar)
__ZEMYX_SHUFFLE_VECTORS(short)
__ZEMYX_SHUFFLE_VECTORS(ushort)
__ZEMYX_SHUFFLE_VECTORS(int)
__ZEMYX_SHUFFLE_VECTORS(uint)
__ZEMYX_SHUFFLE_VECTORS(long)
__ZEMYX_SHUFFLE_VECTORS(ulong)
__ZEMYX_SHUFFLE_VECTORS(float)
#if defined(cl_khr_fp16)
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
__ZEMYX_SHUFFLE_VECTORS(half)
#pragma OPENCL EXTENSION cl_khr_fp16 : disable
#endif
#if defined(cl_khr_fp64)
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
__ZEMYX_SHUFFLE_VECTORS(double)
#endif

#undef __ZEMYX_SHUFFLE_VECTORS
#undef __ZEMYX_SHUFFLE
#undef __ZEMYX_BLOCK_IO
#undef __ZEMYX_PURE
#undef __ZEMYX_CONST
#undef __ZEMYX_OVERLOAD

#endif // __OPENCL_C_VERSION__ >= 120

#endif // OPENCL_CTH_PRE_RELEASE_H
