//===- BenchCorpus.h - Inputs shared by the benchmarks ----------*- C++ -*-===//

#ifndef ZEMYX_BENCH_KERNEL_TRANSFORMS_BENCHCORPUS_H
#define ZEMYX_BENCH_KERNEL_TRANSFORMS_BENCHCORPUS_H

#include <string>
#include <vector>

/// The corpus names, plus a few work-group sort names (which the header does
/// not declare) so that the sort predicates also answer true.
const std::vector<std::string> &getBenchNames();

#endif
