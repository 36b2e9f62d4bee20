//===- VPlanFixtures.h - Hand-built plans for the plan IR tests -*- C++ -*-===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_VPLANFIXTURES_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_VPLANFIXTURES_H

#include "IRFixtures.h"

#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

/// A context, a module and the shared objects of one loop's plans.
class VPlanTest : public ::testing::Test {
protected:
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M = std::make_unique<llvm::Module>("plans", Ctx);
  llvm::vpo::VPExternalValues Ext{M.get()};
  llvm::vpo::VPUnlinkedInstructions Unlinked;
  llvm::Type *I1 = llvm::Type::getInt1Ty(Ctx);
  llvm::Type *I32 = llvm::Type::getInt32Ty(Ctx);
  llvm::Type *I64 = llvm::Type::getInt64Ty(Ctx);
  llvm::Type *F32 = llvm::Type::getFloatTy(Ctx);
  llvm::Type *Ptr = llvm::PointerType::get(Ctx, 0);

  std::unique_ptr<llvm::vpo::VPlanNonMasked> makePlan(llvm::StringRef Name = "p") {
    auto P = std::make_unique<llvm::vpo::VPlanNonMasked>(Ext, Unlinked);
    P->setName(Name);
    return P;
  }
  llvm::vpo::VPConstant *constant(int64_t V, llvm::Type *Ty = nullptr) {
    return Ext.getVPConstant(llvm::ConstantInt::get(Ty ? Ty : I32, V, true));
  }
  /// A definition from before the loop, of an LLVM argument named `Name`.
  llvm::vpo::VPExternalDef *def(llvm::StringRef Name, llvm::Type *Ty) {
    Args.push_back(std::make_unique<llvm::Argument>(Ty, Name));
    return Ext.getVPExternalDef(Args.back().get());
  }
  llvm::vpo::VPBasicBlock *block(llvm::vpo::VPlan &P, llvm::StringRef Name) {
    auto *BB = new llvm::vpo::VPBasicBlock(Name, &Ctx);
    P.insertAtBack(BB);
    return BB;
  }
  /// Line 2, column 3 of a parsed function.
  llvm::DebugLoc location() {
    if (!DebugModule)
      DebugModule = parseIR(Ctx, "define void @dbg() !dbg !4 {\n  ret void, !dbg !7\n}\n" +
                                     debugInfoFor("dbg"));
    return DebugModule->getFunction("dbg")->getEntryBlock().getTerminator()->getDebugLoc();
  }
  static std::string text(const llvm::vpo::VPlan &P) {
    std::string S;
    llvm::raw_string_ostream OS(S);
    P.print(OS);
    return S;
  }

private:
  std::unique_ptr<llvm::Module> DebugModule;
  // The LLVM values external definitions stand for.
  std::vector<std::unique_ptr<llvm::Argument>> Args;
};

/// A CFG by block names: blocks in order, and for each its successors (one
/// or two; none for the exit). Two successors branch on `Cond`.
struct CFGLayout {
  const char *Name;
  std::vector<std::pair<const char *, std::vector<const char *>>> Blocks;
};

/// Builds `Layout` into `P`; returns the blocks by name.
inline std::map<std::string, llvm::vpo::VPBasicBlock *>
buildCFG(llvm::vpo::VPlan &P, const CFGLayout &Layout, llvm::vpo::VPValue *Cond) {
  std::map<std::string, llvm::vpo::VPBasicBlock *> Blocks;
  for (const auto &[Name, Succs] : Layout.Blocks) {
    auto *BB = new llvm::vpo::VPBasicBlock(Name, &P.getLLVMContext());
    P.insertAtBack(BB);
    Blocks[Name] = BB;
  }
  for (const auto &[Name, Succs] : Layout.Blocks) {
    llvm::vpo::VPBasicBlock *BB = Blocks.at(Name);
    if (Succs.empty())
      BB->setTerminator();
    else if (Succs.size() == 1)
      BB->setTerminator(Blocks.at(Succs[0]));
    else
      BB->setTerminator(Blocks.at(Succs[0]), Blocks.at(Succs[1]), Cond);
  }
  return Blocks;
}

#endif // ZEMYX_TESTS_KERNEL_TRANSFORMS_VPLANFIXTURES_H
