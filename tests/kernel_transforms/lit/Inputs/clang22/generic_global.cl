// A program-scope generic pointer that only ever holds local pointers.
static int *cursor;

kernel void through_generic_global(__global int *out, __local int *scratch, int n) {
  for (int i = 0; i < n; ++i)
    scratch[i] = i * 3 + 1;
  cursor = scratch;
  int *p = cursor;
  for (int i = 0; i < n; ++i)
    out[i] = p[i] + (int)(cursor == p);
}
