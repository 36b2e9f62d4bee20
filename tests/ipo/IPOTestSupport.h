//===- IPOTestSupport.h - Fixture helpers the ipo tests share -*- C++ -*-===//

#ifndef ZEMYX_TESTS_IPO_IPOTESTSUPPORT_H
#define ZEMYX_TESTS_IPO_IPOTESTSUPPORT_H

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>

#include <memory>
#include <string>

namespace IPOTest {

/// Sets a registered option for the scope of a test; an unknown name fails
/// the test and changes nothing.
template <typename T> class OptionOverride {
public:
  OptionOverride(llvm::StringRef Name, T Value)
      : Option(static_cast<llvm::cl::opt<T> *>(llvm::cl::getRegisteredOptions().lookup(Name))) {
    if (!Option) {
      ADD_FAILURE() << "no option " << Name.str();
      return;
    }
    Saved = Option->getValue();
    Option->setValue(Value);
  }
  ~OptionOverride() {
    if (Option)
      Option->setValue(Saved);
  }
  OptionOverride(const OptionOverride &) = delete;
  OptionOverride &operator=(const OptionOverride &) = delete;

private:
  llvm::cl::opt<T> *Option;
  T Saved{};
};

inline std::unique_ptr<llvm::Module> parse(llvm::LLVMContext &Context, const std::string &Text) {
  llvm::SMDiagnostic Error;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(Text, Error, Context);
  EXPECT_TRUE(M) << Error.getMessage().str();
  return M;
}

/// The `Nth` direct call of `Callee` in `Caller`, in instruction order.
inline llvm::CallBase *findCall(llvm::Module &M, llvm::StringRef Caller, llvm::StringRef Callee,
                                unsigned Nth = 0) {
  llvm::Function *F = M.getFunction(Caller);
  if (!F)
    return nullptr;
  for (llvm::Instruction &I : llvm::instructions(*F))
    if (auto *CB = llvm::dyn_cast<llvm::CallBase>(&I))
      if (CB->getCalledFunction() && CB->getCalledFunction()->getName() == Callee && Nth-- == 0)
        return CB;
  return nullptr;
}

} // namespace IPOTest

#endif // ZEMYX_TESTS_IPO_IPOTESTSUPPORT_H
