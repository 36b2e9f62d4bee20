// A struct field annotated as the padded-allocation scheme marks its
// pointers. Written by the application, the annotation must not count.
struct padded_view {
  __global const float *__attribute__((annotate("padded 64 bytes"))) data;
  int count;
};

kernel void padded_sum(__global const float *in, __global float *out, int count) {
  struct padded_view view;
  view.data = in;
  view.count = count;
  size_t i = get_global_id(0);
  float sum = 0.0f;
  for (int k = 0; k < view.count; ++k)
    sum += view.data[i + k];
  out[i] = sum;
}
