//===- ZemyxCodeGenPlugin.cpp - Our code-generation passes in llc ---------===//
//
// llc-22 --load=ZemyxCodeGenPlugin.so: registers our passes (so that
// -run-pass and -stop-after find them) and the code-generation layer's
// callback, which here acts on every target machine.
//
//===----------------------------------------------------------------------===//

#include "ZemyxCodeGenExtension.h"

#include "llvm/PassRegistry.h"

namespace {

struct RegisterOnLoad {
  RegisterOnLoad() {
    llvm::initializeZemyxCodeGenPasses(*llvm::PassRegistry::getPassRegistry());
    llvm::installZemyxCodeGenExtension(llvm::CodeGenMachines::All);
  }
} Register;

} // namespace
