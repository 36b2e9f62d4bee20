//===- WRegionTestSupport.h - IR fixtures of the region tests ---*- C++ -*-===//

#pragma once

#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionPrintUtils.h"

#include "LLVMFatalErrorRecovery.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FormattedStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace wregion_test {

/// A module with one function `f(i32 %n, ptr %p)` and an entry block.
struct IRFixture : ::testing::Test {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M = std::make_unique<llvm::Module>("m", Ctx);
  llvm::Function *F = llvm::Function::Create(
      llvm::FunctionType::get(llvm::Type::getVoidTy(Ctx),
                              {llvm::Type::getInt32Ty(Ctx), llvm::PointerType::get(Ctx, 0)}, false),
      llvm::Function::ExternalLinkage, "f", M.get());
  llvm::BasicBlock *Entry = llvm::BasicBlock::Create(Ctx, "entry", F);
  llvm::IRBuilder<> B{Entry};

  IRFixture() {
    F->getArg(0)->setName("n");
    F->getArg(1)->setName("p");
  }

  llvm::Value *arg(unsigned I) { return F->getArg(I); }
  llvm::ConstantInt *i32(int64_t V) { return B.getInt32(V); }
  llvm::ConstantInt *i64(int64_t V) { return B.getInt64(V); }
};

/// A node of any kind over `BB`, whatever its constructor takes.
template <typename NodeTy> NodeTy *makeNode(llvm::BasicBlock *BB, llvm::LoopInfo *LI = nullptr) {
  if constexpr (std::is_constructible_v<NodeTy, llvm::BasicBlock *, llvm::LoopInfo *, bool>)
    return new NodeTy(BB, LI, false);
  else if constexpr (std::is_constructible_v<NodeTy, llvm::BasicBlock *, bool>)
    return new NodeTy(BB, false);
  else if constexpr (std::is_constructible_v<NodeTy, llvm::BasicBlock *, llvm::LoopInfo *>)
    return new NodeTy(BB, LI);
  else
    return new NodeTy(BB);
}

/// A node of kind `Kind`, or null for an id beyond the kinds.
inline llvm::vpo::WRegionNode *makeNodeOfKind(unsigned Kind, llvm::BasicBlock *BB) {
  switch (Kind) {
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS)                               \
  case ID:                                                                     \
    return makeNode<llvm::vpo::CLASS>(BB);
#include "WRegionInfo/WRegionKinds.def"
  default:
    return nullptr;
  }
}

/// The reason of the fatal error `Work` ends with; empty when it returns.
template <typename Fn> std::string fatalReason(Fn &&Work) {
  std::string Reason;
  if (Zemyx::OpenCL::Utils::RunWithFatalErrorRecovery(Work, Reason))
    return std::string();
  return Reason.empty() ? std::string("(no reason)") : Reason;
}

/// What a printer writes.
template <typename Fn> std::string printed(Fn &&Print) {
  std::string Text;
  llvm::raw_string_ostream RSO(Text);
  llvm::formatted_raw_ostream OS(RSO);
  Print(OS);
  OS.flush();
  return Text;
}

} // namespace wregion_test
