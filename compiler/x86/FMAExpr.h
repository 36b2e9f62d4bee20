//===- FMAExpr.h - Terms, expressions and blocks of global FMA ----*- C++ -*-===//
//
// The objects global FMA works on: terms (a virtual register, a value read
// by a folded memory operand, the constants 0 and 1), expressions of the
// form +-(A x B) +- C over terms and other expressions, one per recognised
// instruction, and the block that owns both. Substituting a defining
// expression into a user grows the user's tree; trees are DAGs, so a node
// can sit in the trees of several users.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_FMAEXPR_H
#define ZEMYX_X86_FMAEXPR_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/CodeGenTypes/MachineValueType.h"

#include <array>
#include <cstdint>
#include <memory>

namespace llvm {

class FMABasicBlock;
class FMAExprSP;
class MachineBasicBlock;
class MachineInstr;
class MachineRegisterInfo;
class raw_ostream;

class FMANode {
public:
  enum NodeKind : unsigned { ExprKind = 0, RegisterTermKind = 1, MemoryTermKind = 2,
                             ImmediateTermKind = 3 };

  FMANode(unsigned Kind, FMABasicBlock *Block, MVT VT) : Kind(Kind), Block(Block), VT(VT) {}
  virtual ~FMANode();
  virtual void print(raw_ostream &OS, bool PrintType) const = 0;

  bool isExpr() const { return Kind == ExprKind; }
  bool isTerm() const { return Kind != ExprKind; }
  bool isZero() const;
  bool isOne() const;

  unsigned Kind;
  FMABasicBlock *Block;
  MVT VT;
};

class FMATerm : public FMANode {
public:
  using FMANode::FMANode;
  /// Puts the kill flag on the last read code generation emitted.
  virtual void updateIsKilledAttribute(MachineRegisterInfo *MRI);

  unsigned Reg = 0;
  MachineInstr *LastUseMI = nullptr;
};

class FMARegisterTerm : public FMATerm {
public:
  FMARegisterTerm(FMABasicBlock *Block, MVT VT, unsigned Reg, unsigned Id)
      : FMATerm(RegisterTermKind, Block, VT), Id(Id) {
    this->Reg = Reg;
  }
  void print(raw_ostream &OS, bool PrintType) const override;
  void updateIsKilledAttribute(MachineRegisterInfo *MRI) override;

  unsigned Id;
  bool IsEverKilled = false;
  /// The value is read outside the block's expressions.
  bool DefHasUnknownUsers = false;
};

class FMAMemoryTerm : public FMATerm {
public:
  FMAMemoryTerm(FMABasicBlock *Block, MVT VT, MachineInstr *LoadMI, unsigned Id)
      : FMATerm(MemoryTermKind, Block, VT), LoadMI(LoadMI), Id(Id) {}
  void print(raw_ostream &OS, bool PrintType) const override;

  /// The instruction whose folded memory operand is the term.
  MachineInstr *LoadMI;
  unsigned Id;
};

class FMAImmediateTerm : public FMATerm {
public:
  FMAImmediateTerm(FMABasicBlock *Block, MVT VT, uint64_t Value)
      : FMATerm(ImmediateTermKind, Block, VT), Value(Value) {}
  void print(raw_ostream &OS, bool PrintType) const override;
  virtual bool isZero() const { return Value == 0; }
  virtual bool isOne() const { return Value == 1; }

  uint64_t Value;
};

class FMAExpr : public FMANode {
public:
  FMAExpr(FMABasicBlock *Block, MVT VT, MachineInstr *MI, FMARegisterTerm *ResultTerm,
          const std::array<FMANode *, 3> &Operands, bool NegateProduct, bool NegateAddend,
          unsigned Index);
  ~FMAExpr() override;
  void print(raw_ostream &OS, bool PrintType) const override;

  /// The tree's sum-of-products form over the positions of `UsedTerms`;
  /// null when it has 16 or more terms or does not fit a shape.
  std::unique_ptr<FMAExprSP> generateSP() const;
  /// Renumbers `SP` and `UsedTerms` onto the terms the form still reads;
  /// returns `UsedTerms` as they were.
  SmallVector<FMATerm *, 16> compactTerms(FMAExprSP &SP);
  unsigned getLatency(unsigned AddLat, unsigned MulLat, unsigned FMALat) const;

  void replaceAllUsesOfWith(FMANode *From, FMANode *To);
  void startConsume(FMAExpr &Def, SmallVectorImpl<FMATerm *> &Saved);
  void cancelConsume(FMAExpr &Def, SmallVectorImpl<FMATerm *> &Saved);
  void commitConsume(FMAExpr &Def, bool KeepDef);
  /// Substitutes `Def` unless the grown tree has no form within
  /// `MaxShape`, the largest shape of the pattern table.
  bool consume(FMAExpr &Def, uint64_t MaxShape, bool KeepDef);
  bool isExprTooLarge(uint64_t MaxShape) const;

  void insertImmediateUsersOfTo(const FMANode *N, SmallPtrSetImpl<const FMAExpr *> &Set) const;
  void putExprToExprSet(SmallPtrSetImpl<const FMAExpr *> &Set) const;
  bool isOptimizable() const;

  bool NegateProduct;
  bool NegateAddend;
  std::array<FMANode *, 3> Operands;
  bool IsConsumed = false;
  bool MustRegenerate = false;
  FMARegisterTerm *ResultTerm;
  /// The distinct terms of the tree in first-seen order; a term's position
  /// is its number in the sum-of-products form.
  SmallSetVector<FMATerm *, 16> UsedTerms;
  MachineInstr *MI;
  MachineInstr *DbgValueMI = nullptr;
  /// Instructions of the expressions substituted into this one.
  SmallVector<MachineInstr *, 4> ConsumedMIs;
  unsigned Index;
};

class FMABasicBlock {
public:
  explicit FMABasicBlock(MachineBasicBlock *MBB) : MBB(MBB) {}
  virtual ~FMABasicBlock();
  virtual void updateIsKilledAttributeForTerms(MachineRegisterInfo *MRI) = 0;
  virtual void print(raw_ostream &OS) const;

  FMAExpr *createFMA(MVT VT, MachineInstr *MI, FMARegisterTerm *Result,
                     const std::array<FMANode *, 3> &Operands, bool NegateProduct,
                     bool NegateAddend);
  void findKnownUsers(const FMATerm *Term, SmallPtrSetImpl<FMAExpr *> &Users) const;
  void setDefHasUnknownUsersForRegisterTerms(MachineRegisterInfo *MRI);

  MachineBasicBlock *MBB;
  SmallVector<std::unique_ptr<FMAExpr>, 16> Exprs;
  SmallDenseMap<FMARegisterTerm *, FMAExpr *, 4> DefToExpr;
};

} // namespace llvm

#endif // ZEMYX_X86_FMAEXPR_H
