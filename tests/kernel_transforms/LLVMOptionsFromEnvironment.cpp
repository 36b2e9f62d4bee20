//===- LLVMOptionsFromEnvironment.cpp - Pass options for a test process ---===//
//
// The kernel passes' options are process-wide. A test variant sets them for
// its whole process through ZEMYX_KT_LLVM_OPTIONS (the syntax of a command
// line), read once before the first test.
//
//===----------------------------------------------------------------------===//

#include "llvm/Support/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class LLVMOptionsFromEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    const char *argv[] = {"kernel_transforms_tests"};
    // An option that does not parse would leave the variant testing the
    // defaults: stop the process.
    if (!llvm::cl::ParseCommandLineOptions(1, argv, "", nullptr, nullptr, "ZEMYX_KT_LLVM_OPTIONS"))
      std::exit(2);
  }
};

const ::testing::Environment *const registered =
    ::testing::AddGlobalTestEnvironment(new LLVMOptionsFromEnvironment);

} // namespace
