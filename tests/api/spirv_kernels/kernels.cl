// Kernels that applications write, built once from this source and once from
// the SPIR-V clang-22 writes for it; both builds must compute the same. Every
// kernel takes the same arguments: 256 ints out, 256 ints in, 256 ints of
// local memory.
#define ARGS global int* o, global const int* in, local int* s

kernel void branch_barrier(ARGS)
{
  uint i = get_local_id(0);
  if (i < 4)
    o[(get_group_id(0) * 4 + i) % 128] = 5;
  barrier(CLK_GLOBAL_MEM_FENCE);
  o[128 + get_global_id(0) / 2] = 1;
}

kernel void barrier_branch_barrier(ARGS)
{
  uint i = get_global_id(0);
  s[get_local_id(0)] = in[i];
  barrier(CLK_LOCAL_MEM_FENCE);
  int v = (i & 1) ? s[get_local_size(0) - 1 - get_local_id(0)] : -s[get_local_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  s[get_local_id(0)] = v * 3;
  barrier(CLK_LOCAL_MEM_FENCE);
  o[i] = s[(get_local_id(0) + 1) % get_local_size(0)];
}

kernel void local_reduction(ARGS)
{
  uint l = get_local_id(0);
  s[l] = in[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  for (uint stride = get_local_size(0) / 2; stride > 0; stride >>= 1) {
    if (l < stride)
      s[l] += s[l + stride];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (l == 0)
    o[get_group_id(0)] = s[0];
}

kernel void barrier_in_loop_with_break(ARGS)
{
  uint l = get_local_id(0);
  int acc = 0;
  for (int round = 0; round < 10; ++round) {
    s[l] = in[(get_global_id(0) + round) % 256];
    barrier(CLK_LOCAL_MEM_FENCE);
    acc += s[(l + round) % get_local_size(0)];
    barrier(CLK_LOCAL_MEM_FENCE);
    if (in[round] > 200)
      break;
  }
  o[get_global_id(0)] = acc;
}

kernel void collective_unused(ARGS)
{
  work_group_reduce_add(1);
  o[get_global_id(0)] = 7;
}

kernel void collectives(ARGS)
{
  uint i = get_global_id(0);
  int x = in[i];
  int sum = work_group_reduce_add(x);
  int prefix = work_group_scan_inclusive_add(x);
  int top = work_group_reduce_max(x);
  int first = work_group_broadcast(x, 0);
  int any = work_group_any(x > 250);
  o[i] = sum + 3 * prefix - top + 5 * first + any;
}

kernel void sub_group_collectives(ARGS)
{
  uint i = get_global_id(0);
  int x = in[i];
  o[i] = sub_group_reduce_add(x) + (int)get_sub_group_size() + sub_group_broadcast(x, 0);
}

kernel void switch_and_loops(ARGS)
{
  uint i = get_global_id(0);
  int v = in[i];
  int r = 0;
  switch (v % 5) {
  case 0: r = 1; break;
  case 1: r = v * 2; break;
  case 3: for (int k = 0; k < v % 7; ++k) r += k * k; break;
  default: { int k = v; do { r ^= k; k >>= 1; } while (k); }
  }
  while (r > 100)
    r -= 37;
  o[i] = r;
}

typedef struct {
  int a;
  char b;
  long c;
  float d[3];
} Record;

Record MakeRecord(int x)
{
  Record r = {x, (char)(x & 0x7f), (long)x * 1000000007L, {x * 0.5f, x * 0.25f, -x}};
  return r;
}

int Digest(Record r) { return r.a + r.b + (int)(r.c % 1000) + (int)(r.d[0] + r.d[1] - r.d[2]); }

kernel void structures(ARGS)
{
  uint i = get_global_id(0);
  Record records[4];
  for (int k = 0; k < 4; ++k)
    records[k] = MakeRecord(in[(i + k) % 256]);
  Record pick = records[in[i] & 3];
  o[i] = Digest(pick) + Digest(records[0]);
}

kernel void local_array_in_kernel(ARGS)
{
  local int table[64];
  uint l = get_local_id(0);
  for (uint k = l; k < 64; k += get_local_size(0))
    table[k] = in[k] * 2;
  barrier(CLK_LOCAL_MEM_FENCE);
  o[get_global_id(0)] = table[(l * 7) % 64] + (int)get_group_id(0);
}

kernel void atomics_and_selects(ARGS)
{
  uint i = get_global_id(0);
  if (get_local_id(0) == 0)
    s[0] = 0;
  barrier(CLK_LOCAL_MEM_FENCE);
  atomic_add(&s[0], in[i] & 15);
  barrier(CLK_LOCAL_MEM_FENCE);
  int v = in[i];
  o[i] = s[0] + (v > 128 ? v : -v) + (v == 0) + select(1, 2, v < 64);
}

// Out of line, so that the comparisons stay comparisons of pointers.
__attribute__((noinline)) int ComparePointers(global const int* p, global const int* q, local int* a, local int* b)
{
  return (p == q) + 2 * (p != q) + 4 * (int)(p - q) + 64 * (a == b) + 128 * (a != b);
}

kernel void pointer_comparisons(ARGS)
{
  uint i = get_global_id(0);
  o[i] = ComparePointers(in + (in[i] & 7), in + (i & 7), s + (get_local_id(0) & 3), s + (in[i] & 3));
}
