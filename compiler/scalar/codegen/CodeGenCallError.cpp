//===- CodeGenCallError.cpp - Build errors about one call -----------------===//

#include "CodeGenCallError.h"

#include "OptimizationDiagInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

void llvm::reportCodeGenCallError(const Instruction &I, const Twine &Text) {
  std::string Message = Text.str();
  while (!Message.empty() && Message.back() == '\n')
    Message.pop_back();
  std::string Call;
  raw_string_ostream OS(Call);
  I.print(OS);
  StringRef Printed = StringRef(Call).trim();
  Message += " (in function '" + I.getFunction()->getName().str() + "': " + Printed.str() + ")";
  I.getContext().diagnose(OptimizationErrorDiagInfo(Message));
}
