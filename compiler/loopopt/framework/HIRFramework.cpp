//===- HIRFramework.cpp - Owner of one function's HIR ---------------------===//

#include "framework/HIRFramework.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::loopopt;

HIRFramework::HIRFramework(Function &F, ScalarEvolution &SE,
                           const HIRBaseScalarSource *BaseScalars)
    : F(F), SE(SE), Blobs(SE, F.getDataLayout(), BaseScalars), DDRU(*this) {}

HIRFramework::~HIRFramework() = default;

Module &HIRFramework::getModule() const { return *F.getParent(); }
LLVMContext &HIRFramework::getContext() const { return F.getContext(); }
const DataLayout &HIRFramework::getDataLayout() const { return F.getDataLayout(); }
