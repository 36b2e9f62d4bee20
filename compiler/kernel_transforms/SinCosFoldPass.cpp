//===- SinCosFoldPass.cpp - sin and cos of one angle as one sincos --------===//

#include "SinCosFoldPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Replaces matching sine and cosine calls by one library call in two phases. collectSinCosPairs
// walks the blocks and groups candidate calls by their angle in a SinCosPairMap, leaving the IR
// untouched; foldSinCosPairs then rewrites the records that have both halves. The map keeps
// insertion order, so the output does not depend on pointer values. The library comes from the
// module's cached built-in analysis, because a function pass may not start a module analysis
// itself.
PreservedAnalyses SinCosFoldPass::run(Function &F, FunctionAnalysisManager &FAM) {
  const auto &proxy = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  const BuiltinLibInfo *library =
      proxy.getCachedResult<BuiltinLibInfoAnalysis>(*F.getParent());
  if (!library)
    return PreservedAnalyses::all();
  return runImpl(F, library->getRuntimeService()) ? PreservedAnalyses::none()
                                                  : PreservedAnalyses::all();
}

bool SinCosFoldPass::runImpl(Function &F, const RuntimeService &Runtime) {
  SinCosPairMap pairs;
  collectSinCosPairs(F, pairs);
  return foldSinCosPairs(F, pairs, Runtime);
}

void SinCosFoldPass::collectSinCosPairs(Function &F, SinCosPairMap &Pairs) {
  for (BasicBlock &block : F)
    for (Instruction &I : block) {
      auto *call = dyn_cast<CallInst>(&I);
      Function *callee = call ? call->getCalledFunction() : nullptr;
      // Indirect calls have no callee name to demangle, and a call whose type differs from its
      // callee's cannot be trusted to pass the angle first.
      if (!callee || callee->getFunctionType() != call->getFunctionType() ||
          call->arg_size() == 0)
        continue;
      reflection::FunctionDescriptor descriptor = NameMangleAPI::demangle(callee->getName());
      if (descriptor.isNull() || descriptor.parameters.empty())
        continue;
      StringRef name = descriptor.name;
      bool native = false;
      // The bare names have three letters, so a name of seven or more can match only with the
      // prefix: "native_sin" becomes "sin", while a short "sinh" falls through to the comparison
      // below and is dropped.
      if (name.size() >= 7) {
        if (!name.consume_front("native_"))
          continue;
        native = true;
      }
      const bool isSin = name == "sin";
      if (!isSin && name != "cos")
        continue;

      // The key is the SSA value, not the expression. Equal constants are one value in LLVM and
      // pair up; two separate computations of the same angle do not.
      auto &records = Pairs[call->getArgOperand(0)];
      bool placed = false;
      for (SinCosPairData &record : records) {
        CallInst *present = isSin ? record.Cos : record.Sin;
        CallInst *missing = isSin ? record.Sin : record.Cos;
        // A record fits when it holds the partner, lacks this function, and agrees in block and
        // native flag. For sin, sin, cos of one angle, the second sin opens a second record, the
        // cos completes the first, and the second sin stays a lone call.
        if (record.IsNative != native || missing || !present ||
            present->getParent() != call->getParent())
          continue;
        (isSin ? record.Sin : record.Cos) = call;
        placed = true;
        break;
      }
      if (placed)
        continue;
      SinCosPairData record;
      (isSin ? record.Sin : record.Cos) = call;
      record.IsNative = native;
      record.ParamType = descriptor.parameters.front();
      records.push_back(std::move(record));
    }
}

bool SinCosFoldPass::foldSinCosPairs(Function &F, SinCosPairMap &Pairs,
                                     const RuntimeService &Runtime) {
  Module &M = *F.getParent();
  bool changed = false;
  for (auto &[argument, records] : Pairs)
    for (SinCosPairData &record : records) {
      if (!record.Sin || !record.Cos)
        continue;
      reflection::FunctionDescriptor descriptor;
      descriptor.name = record.IsNative ? "native_sincos" : "sincos";
      // The parameter types are part of the mangled name, so the private pointer has to be
      // described exactly for the lookup to find the overload.
      descriptor.parameters = {
          record.ParamType,
          new reflection::PointerType(record.ParamType, {reflection::ATTR_PRIVATE})};
      Function *sincos = Runtime.findFunctionInBuiltinModules(NameMangleAPI::mangle(descriptor));
      // Without the library function the pair stays as it is.
      if (!sincos)
        continue;
      Function *declaration = CompilationUtils::importFunctionDecl(&M, sincos);

      Type *type = argument->getType();
      // An alloca in the entry block is a static stack slot; placed beside the call, it would take
      // new stack on each turn of a loop.
      IRBuilder<> entry(&*F.getEntryBlock().getFirstInsertionPt());
      AllocaInst *cosPtr = entry.CreateAlloca(type, /*AddrSpace=*/0, nullptr, "cos.ptr");

      // The earlier call is the one point that precedes the uses of both results. comesBefore
      // requires a common block, which the pairing has ensured.
      CallInst *first = record.Sin->comesBefore(record.Cos) ? record.Sin : record.Cos;
      IRBuilder<> builder(first);
      CallInst *sinValue = builder.CreateCall(declaration, {argument, cosPtr}, "sin.val");
      // A call whose calling convention differs from its callee's is undefined behaviour in LLVM,
      // and CreateCall does not copy it.
      sinValue->setCallingConv(declaration->getCallingConv());
      // The builder would give both instructions the location of the earlier call; each takes that
      // of the call it replaces.
      sinValue->setDebugLoc(record.Sin->getDebugLoc());
      LoadInst *cosValue = builder.CreateLoad(type, cosPtr, "cos.val");
      cosValue->setDebugLoc(record.Cos->getDebugLoc());

      record.Sin->replaceAllUsesWith(sinValue);
      record.Sin->eraseFromParent();
      record.Cos->replaceAllUsesWith(cosValue);
      record.Cos->eraseFromParent();
      changed = true;
    }
  return changed;
}
