// A local-pointer argument the host may size at 0 bytes: the kernel touches
// it only when told to.
kernel void local_arg(local int *p, uint use, global int *out) {
  size_t i = get_global_id(0);
  if (use) {
    p[get_local_id(0)] = (int)i;
    out[i] = p[get_local_id(0)] + 1;
  } else {
    out[i] = -(int)i;
  }
}
