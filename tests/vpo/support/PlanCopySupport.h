//===- PlanCopySupport.h - Whole-plan copies against block copies ---------===//
//
// A whole-plan copy must come out as the block-by-block copy and the second
// remapping pass make it: the same operands, phi blocks and predicates, and
// every value's users in the same order (a block's predecessors are its
// users). Both are described as text with the plan's values named by their
// position in block order and everything else by address.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_VPO_PLANCOPYSUPPORT_H
#define ZEMYX_TESTS_VPO_PLANCOPYSUPPORT_H

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPCloneUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/DenseMap.h"

#include <memory>
#include <string>

namespace vpo_test {

inline std::string describeUses(const llvm::vpo::VPlan &P) {
  using namespace llvm;
  using namespace llvm::vpo;
  DenseMap<const VPValue *, std::string> Names;
  unsigned B = 0, I = 0;
  for (const VPBasicBlock &BB : P) {
    Names[&BB] = "B" + std::to_string(B++);
    for (const VPInstruction &Inst : BB)
      Names[&Inst] = "I" + std::to_string(I++);
  }
  auto Name = [&](const VPValue *V) {
    auto It = Names.find(V);
    return It != Names.end() ? It->second
                             : "@" + std::to_string(reinterpret_cast<uintptr_t>(V));
  };
  std::string Out;
  auto Users = [&](const VPValue &V) {
    Out += " users";
    for (const VPUser *U : V.users())
      Out += " " + Name(U);
  };
  for (const VPBasicBlock &BB : P) {
    Out += Name(&BB) + ":";
    Users(BB);
    if (const VPInstruction *Pred = BB.getBlockPredicate())
      Out += " pred " + Name(Pred);
    Out += "\n";
    for (const VPInstruction &Inst : BB) {
      Out += "  " + Name(&Inst) + " " + Inst.getOpcodeName() + " " + Inst.getName().str() + " ops";
      for (const VPValue *Op : Inst.operands())
        Out += " " + Name(Op);
      if (auto *Phi = dyn_cast<VPPHINode>(&Inst)) {
        Out += " from";
        for (const VPBasicBlock *In : Phi->blocks())
          Out += " " + Name(In);
      }
      Users(Inst);
      Out += "\n";
    }
  }
  return Out;
}

/// The block-by-block copy of `Src` with its operands remapped, as a plan
/// of its own sharing `Src`'s externals.
inline std::unique_ptr<llvm::vpo::VPlanNonMasked> copyBlockByBlock(llvm::vpo::VPlan &Src) {
  using namespace llvm::vpo;
  auto Copy = std::make_unique<VPlanNonMasked>(Src.getExternals(), Src.getUnlinkedInstructions());
  VPValueMapper::MapTy Map;
  for (VPBasicBlock &BB : Src)
    VPCloneUtils::cloneBasicBlock(&BB, "", Map, Copy->end(), nullptr, Copy.get());
  VPValueMapper Mapper(Map);
  for (VPBasicBlock &BB : Src)
    Mapper.remapOperands(BB);
  return Copy;
}

} // namespace vpo_test

#endif // ZEMYX_TESTS_VPO_PLANCOPYSUPPORT_H
