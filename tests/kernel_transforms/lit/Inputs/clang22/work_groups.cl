// Barrier-free kernels run by the work-group loops: the geometry every
// work-item sees, a guarded vector add, __local memory, a helper that is not
// inlined, and printf. The harness compares their output with a host model.

#if __OPENCL_C_VERSION__ >= 200
#define ENQUEUED_LOCAL_SIZE(d) get_enqueued_local_size(d)
#define GLOBAL_LINEAR_ID() get_global_linear_id()
#define LOCAL_LINEAR_ID() get_local_linear_id()
#else
#define ENQUEUED_LOCAL_SIZE(d) get_local_size(d)
#define GLOBAL_LINEAR_ID() 0
#define LOCAL_LINEAR_ID() 0
#endif

// The global linear id, from the ids themselves.
size_t item_index(void) {
  return ((get_global_id(2) - get_global_offset(2)) * get_global_size(1) +
          (get_global_id(1) - get_global_offset(1))) * get_global_size(0) +
         (get_global_id(0) - get_global_offset(0));
}

#define ID_FIELDS 27

kernel void id_dump(global ulong *out) {
  global ulong *record = out + item_index() * ID_FIELDS;
  record[0] = get_work_dim();
  for (uint d = 0; d < 3; ++d) {
    record[1 + d] = get_global_id(d);
    record[4 + d] = get_local_id(d);
    record[7 + d] = get_group_id(d);
    record[10 + d] = get_global_size(d);
    record[13 + d] = get_local_size(d);
    record[16 + d] = ENQUEUED_LOCAL_SIZE(d);
    record[19 + d] = get_num_groups(d);
    record[22 + d] = get_global_offset(d);
  }
  record[25] = GLOBAL_LINEAR_ID();
  record[26] = LOCAL_LINEAR_ID();
}

kernel void vector_add(global const int *a, global const int *b, global int *c,
                       uint n) {
  size_t i = get_global_id(0);
  if (i < n)
    c[i] = a[i] + b[i];
}

#define LOCAL_FIELDS 6

// Work-group memory: two variables of the kernel and two pointer arguments
// sized by the host. Each work-item uses its own elements, so no barrier is
// needed; the addresses go out for the harness to check the layout.
kernel void locals(global ulong *out, local ulong *p, local uint *q) {
  local ulong scratch[64];
  local char tag;
  size_t l = (get_local_id(2) * get_local_size(1) + get_local_id(1)) *
                 get_local_size(0) + get_local_id(0);
  scratch[l] = l * 3;
  p[l] = l * 5;
  q[l] = (uint)l * 7;
  tag = 'x';
  global ulong *record = out + item_index() * LOCAL_FIELDS;
  record[0] = scratch[l] + p[l] + q[l] + tag;
  record[1] = (ulong)scratch;
  record[2] = (ulong)p;
  record[3] = (ulong)q;
  record[4] = (ulong)&tag;
  record[5] = l;
}

// Not inlined: it reads the ids of the work-item that calls it.
__attribute__((noinline)) ulong helper_ids(ulong x) {
  return x * 1000000 + get_local_id(0) * 1000 + get_global_id(1);
}

kernel void helper_caller(global ulong *out) {
  out[item_index()] = helper_ids(get_group_id(0));
}

kernel void prints(void) {
  printf("item %d %d %d\n", (int)get_global_id(0), (int)get_global_id(1),
         (int)get_global_id(2));
}
