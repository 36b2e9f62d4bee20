//===- FMAExpr.cpp - Terms, expressions and blocks of global FMA ----------===//

#include "FMAExpr.h"

#include "FMAExprSP.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/CodeGen/MachineBasicBlock.h"
#include "llvm/CodeGen/MachineInstr.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"
#include "llvm/CodeGen/Register.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace llvm;

// Builds and edits the expression trees of one block and turns them into sum-of-products forms.
// createFMA makes one expression per instruction, and consume then replaces a result term in a
// user's tree with the expression that defines it, undoing the step if the grown tree has no form
// within the size limit. UsedTerms ties the parts together: a term's position there is its number
// in the form, so each change to the tree must keep the list and its order in step. The block owns
// its expressions, while operands are plain pointers that several trees may share.
FMANode::~FMANode() = default;

bool FMANode::isZero() const {
  // The value is compared as the integer 0 or 1, not as a floating-point bit pattern.
  return Kind == ImmediateTermKind && static_cast<const FMAImmediateTerm *>(this)->isZero();
}

bool FMANode::isOne() const {
  return Kind == ImmediateTermKind && static_cast<const FMAImmediateTerm *>(this)->isOne();
}

static void printType(raw_ostream &OS, MVT VT) { OS << " // Type: " << VT; }

void FMATerm::updateIsKilledAttribute(MachineRegisterInfo *) {
  // LastUseMI only tells which block to scan; without it there is nothing to update.
  if (!LastUseMI)
    return;
  // The value dies in this block (it was killed here, or code generation
  // made it); instructions left as they were may read it after the new
  // code, so the kill goes to the last reader in block order.
  MachineOperand *Last = nullptr;
  for (MachineInstr &MI : *LastUseMI->getParent())
    for (MachineOperand &Op : MI.operands())
      if (Op.isReg() && Op.isUse() && !Op.isDebug() && Op.getReg() == Reg) {
        // Earlier flags are cleared on the way, because a kill ahead of a later read would declare
        // the register dead too soon. Debug reads are passed over and can never hold the flag.
        Op.setIsKill(false);
        Last = &Op;
      }
  if (Last)
    Last->setIsKill(true);
}

void FMARegisterTerm::updateIsKilledAttribute(MachineRegisterInfo *MRI) {
  // A value never killed in this block may live past its end, so its flags stay as they are.
  if (IsEverKilled)
    FMATerm::updateIsKilledAttribute(MRI);
}

void FMARegisterTerm::print(raw_ostream &OS, bool PrintType) const {
  const Register R(Reg);
  OS << "T" << Id << "%%vreg" << (R.isVirtual() ? R.virtRegIndex() : Reg);
  if (!PrintType)
    return;
  printType(OS, VT);
  if (IsEverKilled)
    OS << "; IsEverKilled = 1";
  if (DefHasUnknownUsers)
    OS << "; DefHasUknownUsers = 1!";
}

void FMAMemoryTerm::print(raw_ostream &OS, bool PrintType) const {
  OS << "T" << Id << "_mem";
  if (!PrintType)
    return;
  printType(OS, VT);
  OS << "\n  MI: ";
  if (LoadMI)
    LoadMI->print(OS);
}

void FMAImmediateTerm::print(raw_ostream &OS, bool PrintType) const {
  OS << Value;
  if (PrintType)
    printType(OS, VT);
}

FMAExpr::FMAExpr(FMABasicBlock *Block, MVT VT, MachineInstr *MI, FMARegisterTerm *ResultTerm,
                 const std::array<FMANode *, 3> &Operands, bool NegateProduct, bool NegateAddend,
                 unsigned Index)
    : FMANode(ExprKind, Block, VT), NegateProduct(NegateProduct), NegateAddend(NegateAddend),
      Operands(Operands), ResultTerm(ResultTerm), MI(MI), Index(Index) {
  // Only direct operands are listed, once each: x*y + x gives x number 0 and y number 1. The
  // constants 0 and 1 have reserved numbers in the form and take no position.
  for (FMANode *Op : Operands)
    if (Op->isTerm() && !Op->isZero() && !Op->isOne())
      UsedTerms.insert(static_cast<FMATerm *>(Op));
}

FMAExpr::~FMAExpr() = default;

void FMAExpr::print(raw_ostream &OS, bool PrintType) const {
  // A consumed expression is printed without a result name unless its value is still read outside
  // the block's expressions.
  const bool PrintResult = !IsConsumed || ResultTerm->DefHasUnknownUsers;
  if (PrintResult) {
    ResultTerm->print(OS, false);
    OS << " = ";
  }
  OS << (NegateProduct ? "FNM" : "FM") << (NegateAddend ? "S(" : "A(");
  for (unsigned I = 0; I < 3; ++I) {
    OS << (I ? "," : "");
    Operands[I]->print(OS, false);
  }
  OS << ")";
  if (PrintType) {
    printType(OS, VT);
    if (PrintResult && MI) {
      OS << "\n  MI: ";
      MI->print(OS);
    }
  }
  OS << "  UsedTerms: ";
  for (const FMATerm *Term : UsedTerms) {
    Term->print(OS, false);
    OS << ", ";
  }
  OS << "\n";
}

namespace {

/// Builds the form of every node of one tree once, shared nodes included.
class SPBuilder {
public:
  explicit SPBuilder(const FMAExpr &Root) : Root(Root) {}

  // Returns null as soon as some part of the tree has no form, and that null travels up to the
  // root. Terms are numbered by the root's UsedTerms, even those below a nested expression.
  const FMAExprSP *build(const FMANode *N) {
    auto Found = Forms.find(N);
    if (Found != Forms.end())
      return Found->second.get();
    auto SP = std::make_unique<FMAExprSP>();
    if (N->isTerm()) {
      if (N->isZero()) {
        SP->initForTerm(FMAExprSPCommon::TermZERO);
      } else if (N->isOne()) {
        SP->initForTerm(FMAExprSPCommon::TermONE);
      } else {
        const auto &Used = Root.UsedTerms;
        auto *Term = static_cast<FMATerm *>(const_cast<FMANode *>(N));
        const auto *Position = llvm::find(Used, Term);
        const unsigned Number = static_cast<unsigned>(Position - Used.begin());
        // A term the tree reads but no longer lists has no number: a DAG
        // over the listed terms would read the wrong value for it.
        if (Position == Used.end() || Number >= FMAExprSPCommon::MaxNumRealTerms)
          return nullptr;
        SP->initForTerm(Number);
      }
    } else {
      const auto *E = static_cast<const FMAExpr *>(N);
      const FMAExprSP *A = build(E->Operands[0]);
      const FMAExprSP *B = A ? build(E->Operands[1]) : nullptr;
      const FMAExprSP *C = B ? build(E->Operands[2]) : nullptr;
      if (!C)
        return nullptr;
      FMAExprSP Product;
      if (!Product.initForMul(*A, *B) ||
          !SP->initForAdd(Product, *C, E->NegateProduct, E->NegateAddend))
        return nullptr;
    }
    // The map holds owning pointers, so the addresses handed out for A, B and C stay valid when
    // later insertions make it grow.
    return (Forms[N] = std::move(SP)).get();
  }

private:
  const FMAExpr &Root;
  DenseMap<const FMANode *, std::unique_ptr<FMAExprSP>> Forms;
};

} // namespace

std::unique_ptr<FMAExprSP> FMAExpr::generateSP() const {
  if (UsedTerms.size() >= 16)
    return nullptr;
  SPBuilder Builder(*this);
  const FMAExprSP *Form = Builder.build(this);
  if (!Form)
    return nullptr;
  // The builder owns its forms and dies on return, hence the copy. The shape is computed last
  // because canonize reorders products and may cancel some.
  auto SP = std::make_unique<FMAExprSP>(*Form);
  SP->canonize();
  SP->computeShape();
  return SP;
}

// For terms a, b, c and a form that reads only 0 and 2, the map sends 0 to 0 and 2 to 1, and
// UsedTerms becomes a, c. The returned list lets a caller put the old order back.
SmallVector<FMATerm *, 16> FMAExpr::compactTerms(FMAExprSP &SP) {
  SmallVector<FMATerm *, 16> Saved(UsedTerms.begin(), UsedTerms.end());
  std::unique_ptr<unsigned[]> Map = SP.getTermsMappingToCompactTerms();
  if (!Map)
    return Saved;
  SP.doTermsMapping(Map.get());
  UsedTerms.clear();
  // The map and this loop both go in ascending order, which keeps position equal to number. The
  // bound comes first because the map has only MaxNumRealTerms entries.
  for (unsigned I = 0; I < Saved.size(); ++I)
    if (I >= FMAExprSPCommon::MaxNumRealTerms || Map[I] != ~0u)
      UsedTerms.insert(Saved[I]);
  return Saved;
}

// The add latency is the first parameter, unlike in FMADag::getLatency.
unsigned FMAExpr::getLatency(unsigned AddLat, unsigned MulLat, unsigned FMALat) const {
  unsigned Latency = 0;
  for (const FMANode *Op : Operands)
    if (Op->isExpr())
      Latency = std::max(Latency,
                         static_cast<const FMAExpr *>(Op)->getLatency(AddLat, MulLat, FMALat));
  const FMANode *A = Operands[0], *B = Operands[1], *C = Operands[2];
  // A zero factor leaves just the addend, so the node itself costs nothing; the same holds below
  // for 1*x + 0.
  if (A->isZero() || B->isZero())
    return Latency;
  if (A->isOne() || B->isOne())
    return Latency + (C->isZero() ? 0 : AddLat);
  return Latency + (C->isZero() ? MulLat : FMALat);
}

// Operands are rewritten in place, so an expression shared with another user's tree changes there
// too, while that user's UsedTerms does not. This is how a tree can come to read a term it does
// not list, which SPBuilder answers with null.
void FMAExpr::replaceAllUsesOfWith(FMANode *From, FMANode *To) {
  SmallPtrSet<FMAExpr *, 16> Visited;
  SmallVector<FMAExpr *, 16> Work{this};
  while (!Work.empty()) {
    FMAExpr *E = Work.pop_back_val();
    if (!Visited.insert(E).second)
      continue;
    for (FMANode *&Op : E->Operands) {
      // The walk does not descend into To, so the substituted expression keeps its own operands.
      if (Op == From)
        Op = To;
      else if (Op->isExpr())
        Work.push_back(static_cast<FMAExpr *>(Op));
    }
  }
}

// With x*r + y listing x, r, y and r defined as p*q + y, the list becomes x, y, p, q. Removing r
// shifts the terms after it, so a form generated earlier no longer matches the list.
void FMAExpr::startConsume(FMAExpr &Def, SmallVectorImpl<FMATerm *> &Saved) {
  replaceAllUsesOfWith(Def.ResultTerm, &Def);
  // Saved is taken before the list changes, since cancelConsume has nothing else to restore it
  // from.
  Saved.assign(UsedTerms.begin(), UsedTerms.end());
  UsedTerms.remove(Def.ResultTerm);
  for (FMATerm *Term : Def.UsedTerms)
    UsedTerms.insert(Term);
}

void FMAExpr::cancelConsume(FMAExpr &Def, SmallVectorImpl<FMATerm *> &Saved) {
  replaceAllUsesOfWith(&Def, Def.ResultTerm);
  // The list is rebuilt rather than patched, because the old order has to come back along with the
  // old members.
  UsedTerms.clear();
  UsedTerms.insert_range(Saved);
}

// Runs after startConsume, which has already copied the terms that are cleared here. A definition
// meant for several users needs KeepDef until the last one, or later users would find no terms to
// take over.
void FMAExpr::commitConsume(FMAExpr &Def, bool KeepDef) {
  if (KeepDef)
    return;
  Def.IsConsumed = true;
  // The value is still needed elsewhere, so the definition keeps its instruction and its terms.
  if (Def.ResultTerm->DefHasUnknownUsers)
    return;
  Def.UsedTerms.clear();
  // The instructions that Def had absorbed move along with its own, and Def's list is emptied so
  // that they are not listed twice.
  ConsumedMIs.push_back(Def.MI);
  ConsumedMIs.append(Def.ConsumedMIs.begin(), Def.ConsumedMIs.end());
  Def.ConsumedMIs.clear();
  if (Def.DbgValueMI)
    ConsumedMIs.push_back(Def.DbgValueMI);
}

bool FMAExpr::consume(FMAExpr &Def, uint64_t MaxShape, bool KeepDef) {
  SmallVector<FMATerm *, 16> Saved;
  startConsume(Def, Saved);
  if (isExprTooLarge(MaxShape)) {
    cancelConsume(Def, Saved);
    return false;
  }
  commitConsume(Def, KeepDef);
  return true;
}

bool FMAExpr::isExprTooLarge(uint64_t MaxShape) const {
  std::unique_ptr<FMAExprSP> SP = generateSP();
  // A tree without any form counts as too large, so consume backs out of it.
  return !SP || SP->Shape > MaxShape;
}

void FMAExpr::insertImmediateUsersOfTo(const FMANode *N,
                                       SmallPtrSetImpl<const FMAExpr *> &Set) const {
  // The tree is collected in a set of its own because putExprToExprSet stops at members already
  // present; using the caller's set could cut the walk short.
  SmallPtrSet<const FMAExpr *, 16> Tree;
  putExprToExprSet(Tree);
  for (const FMAExpr *E : Tree)
    if (llvm::is_contained(E->Operands, N))
      Set.insert(E);
}

void FMAExpr::putExprToExprSet(SmallPtrSetImpl<const FMAExpr *> &Set) const {
  if (!Set.insert(this).second)
    return;
  for (const FMANode *Op : Operands)
    if (Op->isExpr())
      static_cast<const FMAExpr *>(Op)->putExprToExprSet(Set);
}

bool FMAExpr::isOptimizable() const {
  // Without a nested expression nothing has been substituted, and there is no tree to rewrite.
  if (llvm::none_of(Operands, [](const FMANode *Op) { return Op->isExpr(); }))
    return false;
  return !IsConsumed || ResultTerm->DefHasUnknownUsers;
}

FMABasicBlock::~FMABasicBlock() = default;

FMAExpr *FMABasicBlock::createFMA(MVT VT, MachineInstr *MI, FMARegisterTerm *Result,
                                  const std::array<FMANode *, 3> &Operands, bool NegateProduct,
                                  bool NegateAddend) {
  // The size is read before the insertion, so Index equals the expression's position in Exprs.
  // Pointers to expressions survive growth of the vector because each is allocated separately.
  Exprs.push_back(std::make_unique<FMAExpr>(this, VT, MI, Result, Operands, NegateProduct,
                                            NegateAddend, static_cast<unsigned>(Exprs.size())));
  FMAExpr *E = Exprs.back().get();
  DefToExpr[Result] = E;
  return E;
}

// Finds every expression whose whole tree lists the term, not just direct readers. Fully consumed
// ones drop out because commitConsume emptied their lists.
void FMABasicBlock::findKnownUsers(const FMATerm *Term, SmallPtrSetImpl<FMAExpr *> &Users) const {
  Users.clear();
  for (const std::unique_ptr<FMAExpr> &E : Exprs)
    if (E->UsedTerms.contains(const_cast<FMATerm *>(Term)))
      Users.insert(E.get());
}

void FMABasicBlock::setDefHasUnknownUsersForRegisterTerms(MachineRegisterInfo *MRI) {
  // All expression instructions are gathered before any operand is judged, since a reader may
  // belong to an expression visited later.
  SmallPtrSet<const MachineInstr *, 32> ExprMIs;
  for (const auto &[Term, E] : DefToExpr)
    ExprMIs.insert(E->MI);
  for (const auto &[Term, E] : DefToExpr) {
    SmallPtrSet<const MachineInstr *, 8> Seen;
    // This covers the whole function, so a read in another block also counts as unknown. The
    // defining instruction shows up too, but it is in ExprMIs.
    for (MachineOperand &Op : MRI->reg_operands(Term->Reg)) {
      MachineInstr *User = Op.getParent();
      if (!Seen.insert(User).second)
        continue;
      if (User->isDebugValue())
        E->DbgValueMI = User;
      else if (!ExprMIs.contains(User))
        Term->DefHasUnknownUsers = true;
    }
  }
}

void FMABasicBlock::print(raw_ostream &OS) const {
  OS << "\nFMA EXPRESSIONs:\n";
  unsigned Number = 0;
  for (const std::unique_ptr<FMAExpr> &E : Exprs) {
    if (E->IsConsumed && !E->ResultTerm->DefHasUnknownUsers)
      continue;
    // Number counts only the printed expressions and can differ from Index.
    OS << "  " << Number++ << ": ";
    E->print(OS, true);
  }
}
