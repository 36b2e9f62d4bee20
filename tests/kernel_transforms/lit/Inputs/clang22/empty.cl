// A kernel without a body: the benchmarks measure what one work-group costs
// around it.
kernel void empty(void) {}
