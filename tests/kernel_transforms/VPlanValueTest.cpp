//===- VPlanValueTest.cpp - Use lists, names and external values ----------===//

#include "VPlanFixtures.h"

#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace llvm;
using namespace llvm::vpo;

namespace {

using VPlanUseLists = VPlanTest;
using VPlanNames = VPlanTest;
using VPlanExternals = VPlanTest;

std::vector<VPUser *> usersOf(const VPValue &V) {
  return {V.user_begin(), V.user_end()};
}

TEST_F(VPlanUseLists, AValueInBothSlotsIsListedTwiceAndRAUWEmptiesIt) {
  auto P = makePlan();
  VPBasicBlock *BB = block(*P, "BB");
  VPBuilder B(BB);
  VPValue *X = def("x", I32);
  VPValue *Y = def("y", I32);
  VPInstruction *Add = B.createAdd(X, X);
  EXPECT_EQ(usersOf(*X), (std::vector<VPUser *>{Add, Add}));

  X->replaceAllUsesWith(Y);
  EXPECT_FALSE(X->hasUsers());
  EXPECT_EQ(usersOf(*Y), (std::vector<VPUser *>{Add, Add}));
  EXPECT_EQ(Add->getOperand(0), Y);
  EXPECT_EQ(Add->getOperand(1), Y);
}

TEST_F(VPlanUseLists, OperandEditsRemoveOneEntryAndKeepOrder) {
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPValue *Y = def("y", I32);
  VPInstruction *First = B.createAdd(X, Y);
  VPInstruction *Twice = B.createAdd(X, X);
  VPInstruction *Last = B.createSub(Y, X);
  EXPECT_EQ(usersOf(*X), (std::vector<VPUser *>{First, Twice, Twice, Last}));

  // One slot of the double use: one entry goes, the rest keep their order.
  Twice->setOperand(1, Y);
  EXPECT_EQ(usersOf(*X), (std::vector<VPUser *>{First, Twice, Last}));
  EXPECT_EQ(usersOf(*Y), (std::vector<VPUser *>{First, Last, Twice}));

  First->removeOperand(0);
  EXPECT_EQ(First->getNumOperands(), 1u);
  EXPECT_EQ(First->getOperand(0), Y);
  EXPECT_EQ(usersOf(*X), (std::vector<VPUser *>{Twice, Last}));

  Last->replaceUsesOfWith(X, Y);
  EXPECT_EQ(usersOf(*X), (std::vector<VPUser *>{Twice}));
  EXPECT_EQ(usersOf(*Y), (std::vector<VPUser *>{First, Last, Twice, Last}));

  Twice->removeAllOperands();
  Last->dropAllReferences();
  EXPECT_FALSE(X->hasUsers());
  EXPECT_EQ(usersOf(*Y), (std::vector<VPUser *>{First}));
  First->dropAllReferences();
}

TEST_F(VPlanUseLists, EditsMatchAModelOnBothSidesOfTheInlineRoom) {
  // Users and operands live in place up to a small count and on the heap
  // beyond it; random edits move lists across that line in both
  // directions. A model of the rules (a new use appended, an unregistered
  // use's first entry removed, the rest kept in order) checks every list
  // after every edit.
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  constexpr unsigned NumValues = 4, NumUsers = 6;
  std::vector<VPValue *> Values;
  for (unsigned I = 0; I != NumValues; ++I)
    Values.push_back(def("v" + std::to_string(I), I32));
  std::vector<VPInstruction *> Users;
  std::vector<std::vector<VPValue *>> ModelOps(NumUsers);
  std::map<VPValue *, std::vector<VPUser *>> ModelUsers;
  auto Register = [&](VPValue *V, VPUser *U) { ModelUsers[V].push_back(U); };
  auto Unregister = [&](VPValue *V, VPUser *U) {
    auto &L = ModelUsers[V];
    L.erase(std::find(L.begin(), L.end(), U));
  };
  for (unsigned U = 0; U != NumUsers; ++U) {
    VPInstruction *I = B.createNaryOp(Instruction::Add, I32, {Values[0]});
    Users.push_back(I);
    ModelOps[U] = {Values[0]};
    Register(Values[0], I);
  }
  std::mt19937 Rng(81);
  for (unsigned Step = 0; Step != 3000; ++Step) {
    unsigned U = Rng() % NumUsers;
    VPInstruction *I = Users[U];
    std::vector<VPValue *> &Ops = ModelOps[U];
    VPValue *V = Values[Rng() % NumValues];
    switch (Rng() % 5) {
    case 0:
    case 1:
      if (Ops.size() < 12) {
        I->addOperand(V);
        Ops.push_back(V);
        Register(V, I);
      }
      break;
    case 2:
      if (!Ops.empty()) {
        unsigned Slot = Rng() % Ops.size();
        I->removeOperand(Slot);
        Unregister(Ops[Slot], I);
        Ops.erase(Ops.begin() + Slot);
      }
      break;
    case 3:
      if (!Ops.empty()) {
        unsigned Slot = Rng() % Ops.size();
        I->setOperand(Slot, V);
        Unregister(Ops[Slot], I);
        Ops[Slot] = V;
        Register(V, I);
      }
      break;
    case 4: {
      VPValue *From = Values[Rng() % NumValues];
      I->replaceUsesOfWith(From, V);
      if (From != V)
        for (VPValue *&Op : Ops)
          if (Op == From) {
            Unregister(From, I);
            Op = V;
            Register(V, I);
          }
      break;
    }
    }
    ASSERT_EQ(std::vector<VPValue *>(I->op_begin(), I->op_end()), Ops) << "step " << Step;
    for (VPValue *Value : Values)
      ASSERT_EQ(usersOf(*Value), ModelUsers[Value]) << "step " << Step;
  }
  for (VPInstruction *I : Users)
    I->dropAllReferences();
  for (VPValue *Value : Values)
    EXPECT_FALSE(Value->hasUsers());
}

/// A loop H -> L -> H | X, an outside block O after it; `V` is used in each
/// of them, by an external use and by a live-out.
struct ScopedUses {
  VPBasicBlock *H, *L, *X, *O;
  VPInstruction *InH, *InL, *InX, *InO;
  VPExternalUse *Use;
  VPLiveOutValue *LiveOut;
};

TEST_F(VPlanUseLists, ScopedReplacementsReachExactlyTheirUsers) {
  auto P = makePlan();
  VPValue *V = def("v", I32);
  VPValue *New = def("n", I32);
  VPValue *Cond = def("c", I1);
  VPBasicBlock *Pre = block(*P, "Pre");
  ScopedUses S;
  S.H = block(*P, "H");
  S.L = block(*P, "L");
  S.X = block(*P, "X");
  S.O = block(*P, "O");
  Pre->setTerminator(S.H);
  S.H->setTerminator(S.L);
  S.L->setTerminator(S.H, S.X, Cond);
  S.X->setTerminator(S.O);
  S.O->setTerminator();
  auto Use = [&](VPBasicBlock *BB) {
    VPBuilder B(BB, BB->terminator());
    return B.createNot(V);
  };
  S.InH = Use(S.H);
  S.InL = Use(S.L);
  S.InX = Use(S.X);
  S.InO = Use(S.O);
  S.Use = Ext.createVPExternalUseNoIR(I32);
  S.Use->addOperand(V);
  P->addLiveOutValue(std::make_unique<VPLiveOutValue>(0, V));
  S.LiveOut = P->getLiveOutValue(0);
  VPLoopInfo &LI = P->computeVPLoopInfo();
  ASSERT_EQ(LI.getLoopFor(S.L), LI.getLoopFor(S.H));
  const VPLoop &Loop = *LI.getLoopFor(S.H);

  const VPUser *All[] = {S.InH, S.InL, S.InX, S.InO, S.Use, S.LiveOut};
  auto Readers = [&]() {
    std::vector<const VPUser *> R;
    for (const VPUser *U : All)
      if (U->getOperand(0) == New)
        R.push_back(U);
    return R;
  };
  auto Reset = [&]() { New->replaceAllUsesWith(V, false); };

  V->replaceAllUsesWithInBlock(New, *S.X);
  EXPECT_EQ(Readers(), (std::vector<const VPUser *>{S.InX}));
  Reset();
  V->replaceAllUsesWithInLoop(New, Loop);
  EXPECT_EQ(Readers(), (std::vector<const VPUser *>{S.InH, S.InL}));
  Reset();
  V->replaceAllUsesWithInRegion(New, {S.L, S.O});
  EXPECT_EQ(Readers(), (std::vector<const VPUser *>{S.InL, S.InO}));
  Reset();
  V->replaceUsesWithInBlockIf(New, *S.H, [&](VPUser *U) { return U != S.InH; });
  EXPECT_TRUE(Readers().empty());
  V->replaceUsesWithIf(New, [&](VPUser *U) { return !isa<VPInstruction>(U); });
  EXPECT_EQ(Readers(),
            (std::vector<const VPUser *>{S.Use, S.LiveOut}));
  Reset();
  V->replaceAllUsesWith(New);
  EXPECT_EQ(Readers().size(), 6u);
  Reset();
}

TEST_F(VPlanUseLists, InvalidateIRTouchesChangedUsersOnly) {
  Function *F = Function::Create(FunctionType::get(I32, {I32}, false),
                                 GlobalValue::ExternalLinkage, "f", *M);
  BasicBlock *Entry = BasicBlock::Create(Ctx, "entry", F);
  auto *LLVMAdd = BinaryOperator::CreateAdd(F->getArg(0), F->getArg(0), "a", Entry);
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPValue *Y = def("y", I32);
  VPInstruction *Changed = B.createNaryOp(Instruction::Add, I32, {X, Y}, LLVMAdd);
  VPInstruction *Untouched = B.createNaryOp(Instruction::Add, I32, {Y, Y}, LLVMAdd);
  VPInstruction *KeptValid = B.createNaryOp(Instruction::Add, I32, {X, X}, LLVMAdd);
  ASSERT_TRUE(Changed->isUnderlyingIRValid());

  VPValue *Z = def("z", I32);
  X->replaceUsesWithIf(Z, [&](VPUser *U) { return U == Changed; });
  EXPECT_FALSE(Changed->isUnderlyingIRValid());
  EXPECT_TRUE(Untouched->isUnderlyingIRValid());
  X->replaceAllUsesWith(Z, /*InvalidateIR=*/false);
  EXPECT_TRUE(KeptValid->isUnderlyingIRValid());
  EXPECT_EQ(KeptValid->getOperand(0), Z);
  // Values that are not instructions are always valid.
  EXPECT_TRUE(static_cast<VPValue *>(Z)->isUnderlyingIRValid());
}

TEST_F(VPlanNames, ValuesTakeThePrefixOnceAndBlocksNone) {
  struct Row {
    const char *Given;
    const char *Value;
    const char *Block;
  } Rows[] = {{"vp.x", "vp.x", "vp.x"}, {"x", "vp.x", "x"}, {"", "vp.kept", "kept"}};
  for (const Row &R : Rows) {
    auto P = makePlan();
    VPBasicBlock *BB = block(*P, "kept");
    VPInstruction *I = VPBuilder(BB).createNot(def("v", I32), "kept");
    I->setName(R.Given);
    BB->setName(R.Given);
    EXPECT_EQ(I->getName(), R.Value) << R.Given;
    EXPECT_EQ(BB->getName(), R.Block) << R.Given;
  }
}

TEST_F(VPlanNames, UnderlyingValuesNameOnlyUnnamedValues) {
  Argument Named(I32, "arg");
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPInstruction *Unnamed = B.createNot(X);
  VPInstruction *NamedBefore = B.createNot(X, "mine");
  Unnamed->setUnderlyingValue(&Named);
  NamedBefore->setUnderlyingValue(&Named);
  EXPECT_EQ(Unnamed->getName(), "vp.arg");
  EXPECT_EQ(Unnamed->getOrigName(), "arg");
  EXPECT_EQ(NamedBefore->getName(), "vp.mine");
  EXPECT_EQ(X->getName(), "vp.x");
}

TEST_F(VPlanNames, ACopyNamedAsItsOriginalOutlivesAndOutrenamesIt) {
  // A copy that keeps its original's name shares its characters; renaming
  // or destroying either side leaves the other's name as it was.
  auto P = makePlan();
  VPBasicBlock *BB = block(*P, "BB");
  VPBuilder B(BB);
  VPValue *X = def("x", I32);
  VPInstruction *Orig = B.createNot(X, "shared.name.longer.than.inline");
  VPInstruction *Copy = Orig->clone(Orig->getName());
  VPInstruction *Other = Orig->clone(Orig->getName());
  EXPECT_EQ(Copy->getName(), "vp.shared.name.longer.than.inline");
  BB->insert(BB->end(), Copy);
  BB->insert(BB->end(), Other);

  Other->setName(Other->getName() + ".renamed");
  EXPECT_EQ(Other->getName(), "vp.shared.name.longer.than.inline.renamed");
  EXPECT_EQ(Orig->getName(), "vp.shared.name.longer.than.inline");
  BB->removeInstruction(Orig);
  Orig->dropAllReferences();
  delete Orig;
  EXPECT_EQ(Copy->getName(), "vp.shared.name.longer.than.inline");
  Copy->setName(Copy->getOrigName() + "." + Copy->getOrigName());
  EXPECT_EQ(Copy->getName(),
            "vp.shared.name.longer.than.inline.shared.name.longer.than.inline");

  // A different name, or none, is not shared.
  VPInstruction *Unnamed = B.createNot(X);
  VPInstruction *UnnamedCopy = Unnamed->clone(Unnamed->getName());
  EXPECT_EQ(UnnamedCopy->getName(), "");
  VPInstruction *Renamed = Copy->clone("fresh");
  EXPECT_EQ(Renamed->getName(), "vp.fresh");
  for (VPInstruction *I : {UnnamedCopy, Renamed}) {
    I->dropAllReferences();
    delete I;
  }
}

TEST(VPlanUniqueNames, AreConsecutiveAndDistinctAcrossThreads) {
  std::string A = VPlanUtils::createUniqueName("t");
  std::string B = VPlanUtils::createUniqueName("t");
  EXPECT_EQ(std::stoul(B.substr(1)), std::stoul(A.substr(1)) + 1);

  constexpr unsigned PerThread = 2000;
  std::vector<std::string> Names[2];
  auto Make = [&](unsigned T) {
    for (unsigned I = 0; I != PerThread; ++I)
      Names[T].push_back(VPlanUtils::createUniqueName("BB"));
  };
  std::thread First(Make, 0), Second(Make, 1);
  First.join();
  Second.join();
  std::set<std::string> All(Names[0].begin(), Names[0].end());
  All.insert(Names[1].begin(), Names[1].end());
  EXPECT_EQ(All.size(), 2 * PerThread);
}

TEST_F(VPlanExternals, ConstantsAndWrappersAreOnePerLLVMValue) {
  auto First = makePlan("first");
  auto Second = std::make_unique<VPlanMasked>(Ext, Unlinked);
  ConstantInt *Seven = ConstantInt::get(Type::getInt32Ty(Ctx), 7);
  VPConstant *C = First->getVPConstant(Seven);
  EXPECT_EQ(Second->getVPConstant(Seven), C);
  EXPECT_EQ(Second->getVPConstant(APInt(32, 7)), C);
  EXPECT_NE(Second->getVPConstant(APInt(64, 7)), C);
  EXPECT_TRUE(isa<VPConstantInt>(C));
  EXPECT_EQ(C->getName(), "");
  VPConstant *Undef = First->getVPConstant(UndefValue::get(F32));
  EXPECT_FALSE(isa<VPConstantInt>(Undef));
  EXPECT_EQ(Undef->getVPValueID(), VPValue::VPConstantSC);

  MDNode *Node = MDNode::get(Ctx, MDString::get(Ctx, "n"));
  VPMetadataAsValue *W = First->getVPMetadataAsValue(Node);
  EXPECT_EQ(Second->getVPMetadataAsValue(Node), W);
  EXPECT_EQ(W->getType(), Type::getMetadataTy(Ctx));

  InlineAsm *Asm = InlineAsm::get(FunctionType::get(Type::getVoidTy(Ctx), false),
                                  "nop", "", true);
  VPInlineAsm *IA = Ext.getVPInlineAsm(Asm);
  EXPECT_EQ(Ext.getVPInlineAsm(Asm), IA);
  EXPECT_EQ(IA->getVPValueID(), VPValue::VPInlineAsmSC);

  // Definitions are not uniqued here; the CFG import keeps that map.
  Argument A(I32, "a");
  EXPECT_NE(Ext.getVPExternalDef(&A), Ext.getVPExternalDef(&A));
}

TEST_F(VPlanExternals, MergeIdsNameUsesLiveInsAndLiveOuts) {
  VPExternalUse *U0 = Ext.createVPExternalUseNoIR(I32);
  VPExternalUse *U1 = Ext.createVPExternalUseNoIR(F32);
  EXPECT_EQ(U0->getMergeId(), 0u);
  EXPECT_EQ(U1->getMergeId(), 1u);
  EXPECT_EQ(Ext.getExternalUse(1), U1);
  EXPECT_FALSE(U1->hasUnderlyingOrHIRData());

  auto P = makePlan();
  P->allocateLiveInValues(3);
  P->setLiveInValue(std::make_unique<VPLiveInValue>(0, I32));
  P->setLiveInValue(std::make_unique<VPLiveInValue>(2, F32));
  EXPECT_EQ(P->getLiveInValue(0)->getName(), "vp.livein.0");
  EXPECT_EQ(P->getLiveInValue(1), nullptr);
  VPLiveInValue *Kept = P->getLiveInValue(0);
  P->allocateLiveInValues(1);
  EXPECT_EQ(P->getNumLiveInValues(), 1u);
  EXPECT_EQ(P->getLiveInValue(0), Kept);
  P->allocateLiveInValues(4);
  EXPECT_EQ(P->getNumLiveInValues(), 4u);
  EXPECT_EQ(P->getLiveInValue(3), nullptr);

  VPValue *V = def("v", I32);
  P->setLiveOutValue(std::make_unique<VPLiveOutValue>(1, V));
  EXPECT_EQ(P->getLiveOutValue(1)->getName(), "vp.liveout.1");
  EXPECT_EQ(P->getNumLiveOutValues(), 2u);
  EXPECT_EQ(usersOf(*V), (std::vector<VPUser *>{P->getLiveOutValue(1)}));
  P->allocateLiveOutValues(0);
  EXPECT_FALSE(V->hasUsers());

  Ext.allocateOriginalIncomingValues(2);
  Ext.addOriginalIncomingValue(V);
  EXPECT_EQ(Ext.getNumOriginalIncomingValues(), 3u);
  EXPECT_EQ(Ext.getOriginalIncomingValue(0), nullptr);
  EXPECT_EQ(Ext.getOriginalIncomingValue(2), V);
  Ext.allocateOriginalIncomingValues(-1);
  EXPECT_EQ(Ext.getNumOriginalIncomingValues(), 0u);
}

TEST_F(VPlanExternals, ScalarInOutListKeepsTheFirstDescriptor) {
  Argument A(I32, "a"), B(I32, "b");
  ScalarInOutList &List = Ext.getOrCreateScalarLoopInOuts(nullptr);
  EXPECT_TRUE(List.add(nullptr, 0, &A, 3));
  EXPECT_FALSE(List.add(nullptr, 1, &B, 3));
  EXPECT_TRUE(List.add(nullptr, -1, &B, 1));
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List.getDescr(3)->LiveOut, &A);
  EXPECT_EQ(List.getDescr(3)->StartOpNum, 0);
  EXPECT_EQ(List.begin()->first, 3u);
  EXPECT_EQ(Ext.getScalarLoopInOuts(nullptr), &List);
}

TEST_F(VPlanExternals, HIRDefinitionsAreUniquePerKey) {
  EXPECT_EQ(Ext.getVPExternalDefForSymbase(5), nullptr);
  VPExternalDef *IV = Ext.getVPExternalDefForIV(1, I64);
  EXPECT_EQ(Ext.getVPExternalDefForIV(1, I64), IV);
  EXPECT_NE(Ext.getVPExternalDefForIV(2, I64), IV);
  ASSERT_TRUE(isa<VPIndVar>(IV->getOperandHIR()));
  EXPECT_EQ(cast<VPIndVar>(IV->getOperandHIR())->getLevel(), 1u);
  EXPECT_EQ(Ext.getVPExternalDefForSymbase(0), nullptr);
  auto *If = reinterpret_cast<const loopopt::HLIf *>(uintptr_t(0x1000));
  VPExternalDef *Cond = Ext.getVPExternalDefForIfCond(If);
  EXPECT_EQ(Ext.getVPExternalDefForIfCond(If), Cond);
  EXPECT_EQ(Cond->getType(), I1);
}

TEST_F(VPlanExternals, PlanDeathDetachesOutsideUsers) {
  VPExternalUse *Use = Ext.createVPExternalUseNoIR(I32);
  {
    auto P = makePlan();
    VPBuilder B(block(*P, "BB"));
    VPInstruction *Kept = B.createNot(def("x", I32));
    VPInstruction *Leaving = B.createNot(Kept);
    Use->addOperand(Kept);
    Use->addOperandWithUnderlyingValue(Leaving, nullptr);
  }
  EXPECT_EQ(Use->getNumOperands(), 0u);
}

TEST_F(VPlanUseLists, DeletingAValueThatHasUsersAsserts) {
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPInstruction *Used = B.createNot(def("x", I32));
  VPInstruction *User = B.createNot(Used);
  auto Delete = [&] {
    Used->getParent()->removeInstruction(Used);
    delete Used;
  };
#ifndef NDEBUG
  EXPECT_DEATH(Delete(), "still has users");
#endif
  (void)User;
  (void)Delete;
}

} // namespace
