//===- ReportVerbosityScope.h - The report's verbosity for one test -------===//
//
// Sets "zemyx-opt-report" for the lifetime of the object and puts the
// option back to its default after.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_VPO_REPORTVERBOSITYSCOPE_H
#define ZEMYX_TESTS_VPO_REPORTVERBOSITYSCOPE_H

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"

#include <gtest/gtest.h>

namespace vpo_test {

class ReportVerbosity {
public:
  explicit ReportVerbosity(llvm::StringRef Level) {
    Option = llvm::cl::getRegisteredOptions().lookup("zemyx-opt-report");
    EXPECT_NE(Option, nullptr);
    if (Option) {
      EXPECT_FALSE(Option->addOccurrence(0, "zemyx-opt-report", Level));
    }
  }
  ReportVerbosity(const ReportVerbosity &) = delete;
  ReportVerbosity &operator=(const ReportVerbosity &) = delete;
  ~ReportVerbosity() {
    if (Option)
      Option->setDefault();
  }

private:
  llvm::cl::Option *Option = nullptr;
};

} // namespace vpo_test

#endif // ZEMYX_TESTS_VPO_REPORTVERBOSITYSCOPE_H
