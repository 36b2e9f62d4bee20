kernel void k(global float4* o, float x) { float4 v = o[get_global_id(0)];
  o[get_global_id(0)] = v.wzyx * sin(x) + (float4)(cos(x));
  printf("%f %v4f\n", x, v);
}
