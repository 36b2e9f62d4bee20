// Every opaque argument type of a kernel, and samplers from an argument and
// from a program constant reaching the image built-ins.
kernel void k(read_only image2d_t img, sampler_t smp, global float4* out, read_only pipe int p,
              write_only image1d_buffer_t buf, queue_t q) {
  out[0] = read_imagef(img, smp, (int2)(0, 0));
  out[1] = (float4)(get_pipe_num_packets(p));
  write_imagef(buf, 0, out[0]);
}

constant sampler_t kEdge = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;

float4 both(read_only image2d_t img, sampler_t s, int2 at) {
  return read_imagef(img, s, at) + read_imagef(img, kEdge, at);
}

kernel void sample(read_only image2d_t img, sampler_t s, global const int2* at, global float4* out) {
  size_t i = get_global_id(0);
  out[i] = both(img, s, at[i]) + read_imagef(img, kEdge, (float2)(0.5f, 0.5f));
}
