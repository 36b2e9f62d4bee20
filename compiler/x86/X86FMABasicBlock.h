//===- X86FMABasicBlock.h - An X86 machine block as FMA expressions -*- C++ -*-===//
//
// Parses one machine block in SSA form: every recognised add, subtract,
// multiply and FMA that carries all seven fast-math flags becomes an
// expression; its register operands, folded loads and the constants become
// terms owned by the block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86FMABASICBLOCK_H
#define ZEMYX_X86_X86FMABASICBLOCK_H

#include "FMAExpr.h"
#include "FMAOpcodesInfo.h"

#include "llvm/ADT/DenseMap.h"

#include <map>
#include <memory>

namespace llvm {

class MachineOperand;

class X86FMAImmediateTerm : public FMAImmediateTerm {
public:
  using FMAImmediateTerm::FMAImmediateTerm;
};

class X86FMABasicBlock : public FMABasicBlock {
public:
  /// A block with more expressions than this is not optimised.
  static constexpr unsigned MaxNumExprs = 4000;

  X86FMABasicBlock(MachineBasicBlock &MBB, const FMAOpcodesInfo &Opcodes)
      : FMABasicBlock(&MBB), Opcodes(Opcodes) {}

  /// The number of expressions, or 0 when the block is abandoned.
  unsigned parseBasicBlock(MachineRegisterInfo *MRI);
  void updateIsKilledAttributeForTerms(MachineRegisterInfo *MRI) override;
  void print(raw_ostream &OS) const override;

  FMARegisterTerm *createRegisterTerm(MVT VT, const MachineOperand &MO);
  FMATerm *createRegisterOrSpecialTerm(MVT VT, const MachineOperand &MO);
  FMAMemoryTerm *createMemoryTerm(MVT VT, MachineInstr *MI);
  FMAImmediateTerm *createZeroTerm(MVT VT);
  FMAImmediateTerm *createOneTerm(MVT VT);

  SmallDenseMap<unsigned, std::unique_ptr<FMARegisterTerm>, 4> RegisterTerms;
  SmallDenseMap<unsigned, FMAImmediateTerm *, 4> ZeroRegs;
  SmallDenseMap<MachineInstr *, std::unique_ptr<FMAMemoryTerm>, 4> MemoryTerms;
  SmallDenseMap<unsigned, std::unique_ptr<FMAImmediateTerm>, 4> ZeroTerms;
  std::map<MVT, std::unique_ptr<FMAImmediateTerm>> OneTerms;

private:
  /// Builds the expression of a recognised instruction; false when an
  /// operand is not a virtual register.
  bool parseInstr(MachineInstr &MI, MVT VT, FMAOpcodesInfo::FMAOpcodeKind Kind, bool IsMem);

  const FMAOpcodesInfo &Opcodes;
};

} // namespace llvm

#endif // ZEMYX_X86_X86FMABASICBLOCK_H
