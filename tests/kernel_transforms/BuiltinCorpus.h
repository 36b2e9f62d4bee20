//===- BuiltinCorpus.h - Names listed by the corpus tool --------*- C++ -*-===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_BUILTINCORPUS_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_BUILTINCORPUS_H

#include <string>
#include <vector>

struct CorpusName {
  std::string name;
  /// Every parameter type is one the built-in grammar spells.
  bool inGrammar;
};

/// Runs the corpus tool once per process and returns its names, sorted.
const std::vector<CorpusName> &getBuiltinCorpus();

/// Runs the corpus tool with extra arguments; empty on failure.
std::vector<CorpusName> runCorpusTool(const std::string &arguments);

#endif
