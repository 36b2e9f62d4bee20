//===- OptionOverride.h - A registered option set for a scope --*- C++ -*-===//
//
// Tests and benchmarks of the vectoriser run one process with several
// option settings: an override sets a registered option by name and puts
// its value back when it goes out of scope.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_VPO_SUPPORT_OPTIONOVERRIDE_H
#define ZEMYX_TESTS_VPO_SUPPORT_OPTIONOVERRIDE_H

#include "llvm/Support/CommandLine.h"

namespace vpo_test {

/// Sets a registered option of type `T` for the life of the object;
/// `External` for an option that keeps its value in a variable of its own.
/// Nothing is set when no option has that name (`found()` is false).
template <typename T, bool External = false> class OptionOverride {
public:
  OptionOverride(const char *Name, T Value) {
    auto &Options = llvm::cl::getRegisteredOptions();
    auto It = Options.find(Name);
    if (It == Options.end())
      return;
    Opt = static_cast<llvm::cl::opt<T, External> *>(It->second);
    Saved = Opt->getValue();
    Opt->setValue(Value);
  }
  ~OptionOverride() {
    if (Opt)
      Opt->setValue(Saved);
  }
  OptionOverride(const OptionOverride &) = delete;
  OptionOverride &operator=(const OptionOverride &) = delete;
  bool found() const { return Opt != nullptr; }

private:
  llvm::cl::opt<T, External> *Opt = nullptr;
  T Saved{};
};

} // namespace vpo_test

#endif
