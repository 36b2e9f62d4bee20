// Barriers in control flow that is not a plain sequence of regions: a cycle
// with two entries, the cases of a switch, barriers one after another and
// first in the kernel. Every work-item of a group takes the same path.

// Enters the cycle a -> b -> a at a when n > 0, at b otherwise.
kernel void irreducible(global const int *in, global int *out, local int *l, int n) {
  size_t lid = get_local_linear_id();
  size_t size = get_local_size(0) * get_local_size(1) * get_local_size(2);
  int s = in[get_global_linear_id()];
  int i = 0;
  if (n > 0)
    goto a;
  goto b;
a:
  l[lid] = s;
  barrier(CLK_LOCAL_MEM_FENCE);
  s += l[(lid + 1) % size];
  barrier(CLK_LOCAL_MEM_FENCE);
  i += 1;
  if (i >= n)
    goto done;
b:
  barrier(CLK_LOCAL_MEM_FENCE);
  s = s * 3 - (int)lid;
  i += 2;
  if (i < n)
    goto a;
done:
  out[get_global_linear_id()] = s;
}

kernel void switch_barrier(global const int *in, global int *out, local int *l, int mode) {
  size_t lid = get_local_linear_id();
  size_t size = get_local_size(0) * get_local_size(1) * get_local_size(2);
  int v = in[get_global_linear_id()];
  switch (mode) {
  case 0:
    l[lid] = v;
    barrier(CLK_LOCAL_MEM_FENCE);
    v = l[size - 1 - lid];
    break;
  case 1:
    barrier(CLK_LOCAL_MEM_FENCE);
    v += (int)lid;
    break;
  default:
    v = -v;
    break;
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  out[get_global_linear_id()] = v;
}

kernel void adjacent_barriers(global const int *in, global int *out) {
  barrier(CLK_LOCAL_MEM_FENCE);
  int v = in[get_global_linear_id()] * 2;
  barrier(CLK_LOCAL_MEM_FENCE);
  barrier(CLK_GLOBAL_MEM_FENCE);
  work_group_barrier(CLK_LOCAL_MEM_FENCE, memory_scope_work_group);
  out[get_global_linear_id()] = v + 1;
}
