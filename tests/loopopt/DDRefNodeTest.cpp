// Data references held by nodes of a region: the exact location instruction
// for alias queries, loads folded from constant arrays, the report text,
// region invariance, levels taken from attached auxiliary references, and
// the node rule of IV replacement.
#include "DDRefUtils.h"
#include "DTransImmutableAnalysis.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <llvm/Analysis/MemoryLocation.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Metadata.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

const char *RegionIR = R"(
%S = type { i32, [4 x i32] }
%T = type { i32, [2 x %U] }
%U = type { i32, i32 }

@tab = constant [4 x i32] [i32 10, i32 20, i32 30, i32 40]
@ptrs = constant [3 x ptr] [ptr @tab, ptr @callee, ptr @g]
@g = global [8 x i32] zeroinitializer, !dbg !20
@gp = global ptr null

declare void @callee()

define void @f(ptr %A, ptr %P, i64 %x, i64 %y, i64 %n) !dbg !4 {
entry:
  %d = add i64 %n, 1
  %l = load ptr, ptr @gp
  %buf = alloca [6 x i64]
    #dbg_value(i64 %n, !8, !DIExpression(), !7)
  br label %next

next:
  ret void
}

define void @fort(ptr %A, i64 %x) !dbg !14 {
  ret void
}

define void @cxx(ptr %A, i64 %x) !dbg !34 {
  ret void
}

!llvm.dbg.cu = !{!0, !10, !30}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug, globals: !22)
!1 = !DIFile(filename: "k.c", directory: "/src")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !5, spFlags: DISPFlagDefinition, unit: !0)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!7 = !DILocation(line: 5, column: 3, scope: !4)
!8 = !DILocalVariable(name: "n", scope: !4, file: !1, line: 1, type: !9)
!9 = !DIBasicType(name: "long", size: 64, encoding: DW_ATE_signed)
!10 = distinct !DICompileUnit(language: DW_LANG_Fortran95, file: !11, emissionKind: FullDebug)
!11 = !DIFile(filename: "k.f90", directory: "/src")
!14 = distinct !DISubprogram(name: "fort", scope: !11, file: !11, line: 1, type: !5, spFlags: DISPFlagDefinition, unit: !10)
!15 = !DILocation(line: 5, column: 3, scope: !14)
!16 = !DILocation(line: 5, column: 9, scope: !14)
!17 = !DILocation(line: 5, column: 9, scope: !4)
!18 = !DILocation(line: 6, column: 9, scope: !4)
!20 = !DIGlobalVariableExpression(var: !21, expr: !DIExpression())
!21 = distinct !DIGlobalVariable(name: "A", scope: !0, file: !1, line: 1, type: !9, isDefinition: true)
!22 = !{!20}
!30 = distinct !DICompileUnit(language: DW_LANG_C_plus_plus_14, file: !1, emissionKind: FullDebug)
!34 = distinct !DISubprogram(name: "cxx", scope: !1, file: !1, line: 1, type: !5, spFlags: DISPFlagDefinition, unit: !30)
!35 = !DILocation(line: 5, column: 3, scope: !34)
!36 = !DILocation(line: 5, column: 9, scope: !34)
)";

/// One function's HIR: a region over the entry block with its node
/// utilities; the self blobs of the arguments and of the entry values.
struct RegionFixture {
  RegionFixture(zemyx_test::AnalysedModule &AM, StringRef Name) : F(&AM.fn(Name)) {
    FW = std::make_unique<HIRFramework>(*F, AM.get<ScalarEvolutionAnalysis>(Name));
    IRReg = std::make_unique<IRRegion>(&F->getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*FW);
    Reg = HNU->createHLRegion(*IRReg);
    for (Argument &A : F->args())
      Self[A.getName().str()] = FW->getDDRefUtils().createSelfBlobRef(&A);
    for (Instruction &I : F->getEntryBlock())
      if (I.hasName())
        Self[I.getName().str()] = FW->getDDRefUtils().createSelfBlobRef(&I);
  }
  /// Destroying the framework erases every location instruction; the
  /// function then verifies.
  ~RegionFixture() {
    HNU.reset();
    FW.reset();
    for (Instruction &I : instructions(*F))
      EXPECT_FALSE(I.getName().starts_with("dummygep")) << I.getName().str();
    EXPECT_FALSE(verifyFunction(*F, &errs()));
  }
  DDRefUtils &ddru() { return FW->getDDRefUtils(); }
  CanonExprUtils &ceu() { return FW->getCanonExprUtils(); }
  unsigned blob(const char *Name) {
    return Self[Name]->getSingleCanonExpr()->getSingleBlobIndex();
  }
  unsigned symbase(const char *Name) { return Self[Name]->getSymbase(); }
  Type *i64() { return Type::getInt64Ty(F->getContext()); }
  Type *i32() { return Type::getInt32Ty(F->getContext()); }
  CanonExpr *constant(int64_t V) { return ceu().createCanonExpr(i64(), 0, V); }
  CanonExpr *selfBlob(const char *Name) {
    return ceu().createStandAloneBlobCanonExpr(blob(Name), 0);
  }
  /// A load of Base[Indices...] (highest first) over elements ElemTy with
  /// element-size strides, attached in a new load in the region.
  RegDDRef *attachedLoad(unsigned BaseBlob, Type *ElemTy, std::initializer_list<CanonExpr *> Indices,
                         HLNode *Parent = nullptr) {
    RegDDRef *R = ddru().createMemRef(ElemTy, BaseBlob, 0);
    for (CanonExpr *Index : Indices)
      R->addDimension(Index);
    R->makeConsistent({}, 0);
    HLInst *Ld = HNU->createLoad(R, "ld");
    if (Parent)
      HNU->insertAsLastChild(Parent, Ld);
    else
      HNU->insertAsLastChild(Reg, Ld);
    return R;
  }
  HLLoop *loop(HLNode *Parent = nullptr) {
    HLLoop *L = HNU->createHLLoop();
    if (Parent)
      HNU->insertAsLastChild(Parent, L);
    else
      HNU->insertAsLastChild(Reg, L);
    return L;
  }
  unsigned countLocationInstructions() {
    unsigned N = 0;
    for (Instruction &I : instructions(*F))
      N += I.getName().starts_with("dummygep");
    return N;
  }

  Function *F;
  std::unique_ptr<HIRFramework> FW;
  std::unique_ptr<IRRegion> IRReg;
  std::unique_ptr<HLNodeUtils> HNU;
  HLRegion *Reg = nullptr;
  std::map<std::string, RegDDRef *> Self;
};

class DDRefsInRegion : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(AM.ok()); }
  zemyx_test::AnalysedModule AM{RegionIR};
};

TEST_F(DDRefsInRegion, LocationInstructionIsExactAndCached) {
  RegionFixture R(AM, "f");
  auto *Row = ArrayType::get(R.i32(), 8);
  // A[x][y] over [8 x i32] rows.
  RegDDRef *Ref = R.attachedLoad(R.blob("A"), Row, {R.selfBlob("x"), R.selfBlob("y")});
  ASSERT_TRUE(Ref->canCreateLocationGEP());
  bool Exact = false;
  auto *GEP = dyn_cast_or_null<GetElementPtrInst>(Ref->getLocationPtr(Exact));
  ASSERT_NE(GEP, nullptr);
  EXPECT_TRUE(Exact);
  EXPECT_EQ(GEP->getName().substr(0, 8), "dummygep");
  EXPECT_EQ(&*R.F->getEntryBlock().getFirstInsertionPt(), GEP);
  EXPECT_EQ(GEP->getPointerOperand(), R.F->getArg(0));
  EXPECT_EQ(GEP->getSourceElementType(), Row);
  EXPECT_TRUE(GEP->isInBounds());
  ASSERT_EQ(GEP->getNumIndices(), 2u);
  EXPECT_EQ(GEP->getOperand(1), R.F->getArg(2));
  EXPECT_EQ(GEP->getOperand(2), R.F->getArg(3));
  // Unchanged indices reuse the instruction.
  EXPECT_EQ(Ref->getLocationPtr(Exact), GEP);
  // A changed index replaces it; the old one is erased.
  Ref->getDimensionIndex(1)->clear();
  Ref->getDimensionIndex(1)->setConstant(3);
  Ref->makeConsistent({}, 0);
  auto *Second = cast<GetElementPtrInst>(Ref->getLocationPtr(Exact));
  EXPECT_TRUE(Exact);
  EXPECT_EQ(R.countLocationInstructions(), 1u);
  EXPECT_EQ(cast<ConstantInt>(Second->getOperand(2))->getSExtValue(), 3);
  // The memory location is precise over the loaded i32, with the AA tags.
  MDNode *Scope = MDNode::get(R.F->getContext(), {});
  Ref->setMetadata(LLVMContext::MD_alias_scope, Scope);
  MemoryLocation Loc = Ref->getMemoryLocation();
  EXPECT_EQ(Loc.Ptr, Second);
  EXPECT_EQ(Loc.Size, LocationSize::precise(4));
  EXPECT_EQ(Loc.AATags.Scope, Scope);
  // A clone does not share the instruction.
  RegDDRef *Clone = Ref->clone();
  EXPECT_FALSE(Clone->canCreateLocationGEP());
  R.ddru().destroy(Clone);
  EXPECT_EQ(R.countLocationInstructions(), 1u);
  // Moved into a region entered at another block, the reference gets an
  // instruction there.
  BasicBlock *Next = &*std::next(R.F->begin());
  IRRegion NextIR(Next, Next, IRRegion::BBlockList{Next}, IRRegion::BBlockList{Next},
                  ArrayRef<const Loop *>{}, OptReport(), false, false);
  HLRegion *NextReg = R.HNU->createHLRegion(NextIR);
  HLNode *Load = Ref->getHLDDNode();
  R.HNU->remove(Load);
  R.HNU->insertAsLastChild(NextReg, Load);
  auto *Moved = cast<GetElementPtrInst>(Ref->getLocationPtr(Exact));
  EXPECT_TRUE(Exact);
  EXPECT_EQ(Moved->getParent(), Next);
  EXPECT_EQ(R.countLocationInstructions(), 1u);
  R.HNU->remove(Load);
  R.HNU->insertAsLastChild(R.Reg, Load);
}

// Location instructions are scratch: made for alias queries and dropped
// again, they must leave the names of everything after them as they were.
// The function's symbol table gives a clashing name the next number of one
// counter that never goes back, so a scratch value named by a clash would
// renumber every later clash (the same code, named differently when more
// dependences were tested).
TEST_F(DDRefsInRegion, LocationInstructionsLeaveLaterNamesAsTheyWere) {
  RegionFixture R(AM, "f");
  auto *Row = ArrayType::get(R.i32(), 8);
  std::vector<RegDDRef *> Refs;
  for (int K = 0; K < 4; ++K)
    Refs.push_back(R.attachedLoad(R.blob("A"), Row, {R.selfBlob("x"), R.selfBlob("y")}));
  BasicBlock &Entry = R.F->getEntryBlock();
  auto Add = [&](const char *Name) {
    return BinaryOperator::CreateAdd(R.F->getArg(2), R.F->getArg(3), Name,
                                     Entry.getTerminator()->getIterator());
  };
  // The number the next clash takes: name two probes alike and read the
  // second's suffix.
  auto NextClashNumber = [&] {
    Instruction *A = Add("probe");
    Instruction *B = Add("probe");
    const unsigned long N = std::stoul(B->getName().str().substr(5));
    B->eraseFromParent();
    A->eraseFromParent();
    return N;
  };
  const unsigned long Before = NextClashNumber();
  // A value of the form the scratch names take is passed over.
  Instruction *Stray = Add("dummygep.1");
  ASSERT_EQ(Stray->getName(), "dummygep.1");
  std::set<std::string> Names;
  for (RegDDRef *Ref : Refs) {
    bool Exact = false;
    Value *GEP = Ref->getLocationPtr(Exact);
    ASSERT_TRUE(Exact);
    EXPECT_TRUE(GEP->getName().starts_with("dummygep")) << GEP->getName().str();
    Names.insert(GEP->getName().str());
  }
  // Four alive at once, each with a name of its own, none the stray's.
  EXPECT_EQ(Names.size(), 4u);
  EXPECT_EQ(Names.count("dummygep.1"), 0u);
  EXPECT_EQ(Stray->getName(), "dummygep.1");
  EXPECT_EQ(R.countLocationInstructions(), 5u);
  // Only the probe pair was numbered since: one clash.
  EXPECT_EQ(NextClashNumber(), Before + 1);
  Stray->eraseFromParent();
}

TEST_F(DDRefsInRegion, LocationFallsBackToTheUnderlyingObject) {
  // Each row spoils one condition of an exact location of A[x][y] and
  // gives the reference to ask.
  using Spoiler = std::function<RegDDRef *(RegionFixture &, RegDDRef *)>;
  struct Case {
    const char *Name;
    Spoiler Spoil;
  };
  const Case Cases[] = {
      {"variable stride",
       [](RegionFixture &R, RegDDRef *Ref) {
         Ref->getDimensionStride(1)->addBlob(R.blob("n"), 1);
         return Ref;
       }},
      {"stride not the element size",
       [](RegionFixture &, RegDDRef *Ref) {
         Ref->getDimensionStride(1)->setConstant(8);
         return Ref;
       }},
      {"non-zero lower bound",
       [](RegionFixture &, RegDDRef *Ref) {
         Ref->getDimensionLower(2)->setConstant(1);
         return Ref;
       }},
      {"IV index",
       [](RegionFixture &, RegDDRef *Ref) {
         Ref->getDimensionIndex(1)->addIV(1, 0, 1);
         return Ref;
       }},
      {"elements of another type than the base's",
       [](RegionFixture &R, RegDDRef *Ref) {
         // y strides over i64 elements in rows of [8 x i32]: an instruction
         // over the base type would scale y by 4, not 8.
         Ref->setDimensionElementType(1, R.i64());
         Ref->getDimensionStride(1)->setConstant(8);
         return Ref;
       }},
      {"index expression",
       [](RegionFixture &, RegDDRef *Ref) {
         Ref->getDimensionIndex(1)->setConstant(1);
         return Ref;
       }},
      {"index temp defined in the region",
       [](RegionFixture &R, RegDDRef *Ref) {
         CanonExpr *I = Ref->getDimensionIndex(1);
         I->clear();
         I->addBlob(R.blob("d"), 1);
         return Ref;
       }},
      {"fake reference",
       [](RegionFixture &, RegDDRef *Ref) {
         RegDDRef *Fake = Ref->clone();
         Ref->getHLDDNode()->addFakeRvalDDRef(Fake);
         return Fake;
       }},
  };
  for (const Case &C : Cases) {
    RegionFixture R(AM, "f");
    RegDDRef *Ref = R.attachedLoad(R.blob("A"), ArrayType::get(R.i32(), 8),
                                   {R.selfBlob("x"), R.selfBlob("y")});
    RegDDRef *Asked = C.Spoil(R, Ref);
    Asked->makeConsistent({}, 0);
    bool Exact = true;
    EXPECT_EQ(Asked->getLocationPtr(Exact), R.F->getArg(0)) << C.Name;
    EXPECT_FALSE(Exact) << C.Name;
    EXPECT_EQ(Asked->getMemoryLocation().Size, LocationSize::afterPointer()) << C.Name;
    EXPECT_EQ(R.countLocationInstructions(), 0u) << C.Name;
  }
  // A detached reference has no region to place the instruction in; the
  // base of a load through a loaded pointer is that load.
  RegionFixture R(AM, "f");
  RegDDRef *Detached = R.ddru().createMemRef(R.i32(), R.blob("l"), 0);
  Detached->addDimension(R.constant(0));
  bool Exact = true;
  EXPECT_EQ(Detached->getLocationPtr(Exact), &*std::next(R.F->getEntryBlock().begin()));
  EXPECT_FALSE(Exact);
}

TEST_F(DDRefsInRegion, LoadsFromConstantArraysFold) {
  RegionFixture R(AM, "f");
  Module &M = *R.F->getParent();
  auto GlobalBlob = [&](const char *Name) {
    unsigned Index = 0;
    R.FW->getBlobUtils().createBlob(M.getNamedGlobal(Name), R.ddru().getNewSymbase(), true,
                                    &Index);
    return Index;
  };
  auto *Tab = M.getNamedGlobal("tab");
  auto *Ptrs = M.getNamedGlobal("ptrs");
  auto *I32x4 = Tab->getValueType();
  // tab[0][2] is 30, a constant of symbase 1.
  RegDDRef *Load = R.attachedLoad(GlobalBlob("tab"), I32x4, {R.constant(0), R.constant(2)});
  RegDDRef *C = R.ddru().simplifyConstArray(Load, nullptr);
  ASSERT_NE(C, nullptr);
  int64_t V = 0;
  EXPECT_TRUE(C->getSingleCanonExpr()->isIntConstant(&V));
  EXPECT_EQ(V, 30);
  EXPECT_EQ(C->getSymbase(), ConstantSymbase);
  EXPECT_EQ(C->getDestType(), R.i32());
  // ptrs[0][1] is the function, ptrs[0][0] the constant array: their
  // self addresses, symbase 2; ptrs[0][2] points to a variable.
  auto *PtrTy = PointerType::get(R.F->getContext(), 0);
  RegDDRef *ToFn = R.ddru().simplifyConstArray(
      R.attachedLoad(GlobalBlob("ptrs"), Ptrs->getValueType(), {R.constant(0), R.constant(1)}),
      nullptr);
  ASSERT_NE(ToFn, nullptr);
  EXPECT_TRUE(ToFn->isSelfAddressOf());
  EXPECT_EQ(ToFn->getSymbase(), GenericRvalSymbase);
  EXPECT_EQ(ToFn->getBaseValue(), M.getFunction("callee"));
  EXPECT_EQ(ToFn->getDestType(), PtrTy);
  RegDDRef *ToTab = R.ddru().simplifyConstArray(
      R.attachedLoad(GlobalBlob("ptrs"), Ptrs->getValueType(), {R.constant(0), R.constant(0)}),
      nullptr);
  ASSERT_NE(ToTab, nullptr);
  EXPECT_EQ(ToTab->getBaseValue(), Tab);
  EXPECT_EQ(ToTab->getBasePtrElementType(), I32x4);
  EXPECT_EQ(R.ddru().simplifyConstArray(R.attachedLoad(GlobalBlob("ptrs"), Ptrs->getValueType(),
                                                       {R.constant(0), R.constant(2)}),
                                        nullptr),
            nullptr);
  // A constant index under a cast is read at its value in the index's
  // destination type: zext.i2.i64(-1) is 3, trunc.i64.i32(2^32 + 2) is 2.
  struct CastCase {
    CanonExpr *Index;
    int64_t Value;
  };
  auto *I2 = Type::getIntNTy(R.F->getContext(), 2);
  for (const CastCase &Case :
       {CastCase{R.ceu().createExtCanonExpr(I2, R.i64(), false, 0, -1), 40},
        CastCase{R.ceu().createExtCanonExpr(R.i64(), R.i32(), false, 0, (int64_t(1) << 32) + 2),
                 30}}) {
    RegDDRef *Cast = R.attachedLoad(GlobalBlob("tab"), I32x4, {R.constant(0), Case.Index});
    RegDDRef *Folded = R.ddru().simplifyConstArray(Cast, nullptr);
    ASSERT_NE(Folded, nullptr) << Case.Value;
    int64_t Read = 0;
    EXPECT_TRUE(Folded->getSingleCanonExpr()->isIntConstant(&Read));
    EXPECT_EQ(Read, Case.Value);
  }
  // A read past the object folds as the IR load would: to poison.
  RegDDRef *Past = R.ddru().simplifyConstArray(
      R.attachedLoad(GlobalBlob("tab"), I32x4, {R.constant(0), R.constant(9)}), nullptr);
  ASSERT_NE(Past, nullptr);
  EXPECT_TRUE(Past->isStandAloneUndefBlob());
  // Refusals: a variable global, a variable index, a reference with an
  // access type, and a detached reference.
  EXPECT_EQ(R.ddru().simplifyConstArray(
                R.attachedLoad(GlobalBlob("g"), M.getNamedGlobal("g")->getValueType(),
                               {R.constant(0), R.constant(2)}),
                nullptr),
            nullptr);
  EXPECT_EQ(R.ddru().simplifyConstArray(
                R.attachedLoad(GlobalBlob("tab"), I32x4, {R.constant(0), R.selfBlob("x")}),
                nullptr),
            nullptr);
  RegDDRef *Wide = R.attachedLoad(GlobalBlob("tab"), I32x4, {R.constant(0), R.constant(1)});
  Wide->setAccessType(R.i64());
  EXPECT_EQ(R.ddru().simplifyConstArray(Wide, nullptr), nullptr);
  RegDDRef *Detached = Load->clone();
  EXPECT_EQ(R.ddru().simplifyConstArray(Detached, nullptr), nullptr);
}

TEST_F(DDRefsInRegion, ArrayFieldEntriesComeFromTheDataLayoutAnalysis) {
  RegionFixture R(AM, "f");
  auto *S = StructType::getTypeByName(R.F->getContext(), "S");
  ASSERT_NE(S, nullptr);
  // P[0].1[k]: dimension 2 over %S with the field offset 1, dimension 1
  // over its [4 x i32].
  auto Ref = [&](CanonExpr *K) {
    RegDDRef *Mem = R.ddru().createMemRef(S, R.blob("P"), 0);
    Mem->addDimension(R.constant(0));
    Mem->setTrailingStructOffsets(1, {1});
    Mem->addDimension(K);
    Mem->makeConsistent({}, 0);
    R.HNU->insertAsLastChild(R.Reg, R.HNU->createLoad(Mem, "ld"));
    return Mem;
  };
  auto *I64 = cast<IntegerType>(R.i64());
  DTransImmutableInfo Info;
  Info.addStructFieldInfo(S, 1, {}, {},
                          {{ConstantInt::get(I64, 2), ConstantInt::get(R.i32(), 7)},
                           {ConstantInt::get(I64, 3), ConstantInt::get(R.i32(), -5)}});
  RegDDRef *At2 = Ref(R.constant(2));
  EXPECT_TRUE(DDRefUtils::hasConstantEntriesFromArray(At2, &Info, nullptr, nullptr));
  RegDDRef *C = R.ddru().simplifyConstArray(At2, &Info);
  ASSERT_NE(C, nullptr);
  int64_t V = 0;
  EXPECT_TRUE(C->getSingleCanonExpr()->isIntConstant(&V));
  EXPECT_EQ(V, 7);
  EXPECT_EQ(C->getSymbase(), ConstantSymbase);
  C = R.ddru().simplifyConstArray(Ref(R.constant(3)), &Info);
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(C->getSingleCanonExpr()->isIntConstant(&V));
  EXPECT_EQ(V, -5);
  // No entry at 1, no information, an unknown field.
  EXPECT_EQ(R.ddru().simplifyConstArray(Ref(R.constant(1)), &Info), nullptr);
  EXPECT_EQ(R.ddru().simplifyConstArray(Ref(R.constant(2)), nullptr), nullptr);
  DTransImmutableInfo Other;
  Other.addStructFieldInfo(S, 0, {}, {}, {{ConstantInt::get(I64, 2), ConstantInt::get(R.i32(), 1)}});
  EXPECT_FALSE(DDRefUtils::hasConstantEntriesFromArray(At2, &Other, nullptr, nullptr));
  EXPECT_EQ(R.ddru().simplifyConstArray(At2, &Other), nullptr);
  // P[0].1[0].1 loads a field of a structure element of the array: the
  // field number is no index of the array's entries.
  auto *T = StructType::getTypeByName(R.F->getContext(), "T");
  ASSERT_NE(T, nullptr);
  RegDDRef *InElement = R.ddru().createMemRef(T, R.blob("P"), 0);
  InElement->addDimension(R.constant(0));
  InElement->setTrailingStructOffsets(1, {1});
  InElement->addDimension(R.constant(0));
  InElement->setTrailingStructOffsets(1, {1});
  InElement->makeConsistent({}, 0);
  R.HNU->insertAsLastChild(R.Reg, R.HNU->createLoad(InElement, "ld"));
  DTransImmutableInfo OfT;
  OfT.addStructFieldInfo(T, 1, {}, {},
                         {{ConstantInt::get(I64, 0), ConstantInt::get(R.i32(), 7)},
                          {ConstantInt::get(I64, 1), ConstantInt::get(R.i32(), 9)}});
  EXPECT_EQ(R.ddru().simplifyConstArray(InElement, &OfT), nullptr);
  // A one-dimensional reference has no array field.
  RegDDRef *Flat = R.attachedLoad(R.blob("P"), R.i32(), {R.constant(2)});
  EXPECT_FALSE(DDRefUtils::hasConstantEntriesFromArray(Flat, &Info, nullptr, nullptr));
  // A wide index is compared by its value; one beyond 64 bits finds none.
  auto *I128 = IntegerType::get(R.F->getContext(), 128);
  Constant *Out = nullptr;
  EXPECT_TRUE(
      DDRefUtils::hasConstantEntriesFromArray(At2, &Info, ConstantInt::get(I128, 2), &Out));
  EXPECT_EQ(Out, ConstantInt::get(R.i32(), 7));
  Constant *Huge = ConstantInt::get(I128, APInt(128, 2).shl(70) + 2);
  EXPECT_FALSE(DDRefUtils::hasConstantEntriesFromArray(At2, &Info, Huge, &Out));
}

TEST_F(DDRefsInRegion, BaseObjectSizes) {
  RegionFixture R(AM, "f");
  Module &M = *R.F->getParent();
  auto Size = [&](unsigned Blob) {
    RegDDRef *Ref = R.ddru().createMemRef(R.i32(), Blob, 0);
    Ref->addDimension(R.constant(0));
    return Ref->getBasePtrObjectSizeInBytes();
  };
  auto GlobalBlob = [&](const char *Name) {
    unsigned Index = 0;
    R.FW->getBlobUtils().createBlob(M.getNamedGlobal(Name), R.ddru().getNewSymbase(), true,
                                    &Index);
    return Index;
  };
  EXPECT_EQ(Size(R.blob("buf")), 48u);
  EXPECT_EQ(Size(GlobalBlob("g")), 32u);
  EXPECT_EQ(Size(GlobalBlob("tab")), 16u);
  EXPECT_EQ(Size(R.blob("A")), 0u);
  EXPECT_EQ(Size(R.blob("l")), 0u);
}

TEST_F(DDRefsInRegion, ReportTextNamesTheVariableAndItsLocation) {
  auto LocOf = [](Function &F, unsigned Line, unsigned Col) {
    return DILocation::get(F.getContext(), Line, Col, F.getSubprogram());
  };
  // A store to the global A in a loop: in C and C++ the address location
  // wins when it lies on the line of the access; in Fortran, or on
  // another line, the access location is printed.
  struct Case {
    const char *Fn;
    unsigned GepLine;
    const char *Expected;
  };
  const Case Cases[] = {
      {"f", 5, "A [ /src/k.c (5, 9) ] "},
      {"f", 6, "A [ /src/k.c (5, 3) ] "},
      {"cxx", 5, "A [ /src/k.c (5, 9) ] "},
      {"fort", 5, "A [ /src/k.f90 (5, 3) ] "},
  };
  for (const Case &C : Cases) {
    RegionFixture R(AM, C.Fn);
    unsigned G = 0;
    R.FW->getBlobUtils().createBlob(R.F->getParent()->getNamedGlobal("g"),
                                    R.ddru().getNewSymbase(), true, &G);
    HLLoop *L = R.loop();
    RegDDRef *Dst = R.ddru().createMemRef(ArrayType::get(R.i32(), 8), G, 0);
    Dst->addDimension(R.constant(0));
    Dst->addDimension(R.constant(1));
    Dst->makeConsistent({}, 0);
    Dst->setMemDebugLoc(LocOf(*R.F, 5, 3));
    Dst->setGepDebugLoc(LocOf(*R.F, C.GepLine, 9));
    R.HNU->insertAsLastChild(L, R.HNU->createStore(R.ddru().createConstDDRef(R.i32(), 1), "st", Dst));
    EXPECT_EQ(Dst->getNameAndDbgLocForOptRpt(), C.Expected) << C.Fn << " " << C.GepLine;
    // A load reads at its access location whatever the language.
    RegDDRef *Src = Dst->clone();
    R.HNU->insertAsLastChild(L, R.HNU->createLoad(Src, "ld"));
    EXPECT_EQ(Src->getNameAndDbgLocForOptRpt().substr(0, 4), "A [ ") << C.Fn;
    EXPECT_NE(Src->getNameAndDbgLocForOptRpt().find("(5, 3)"), std::string::npos) << C.Fn;
  }
  RegionFixture R(AM, "f");
  // Names of values come from their debug records; a load of a global is
  // named by the global; no location, no brackets.
  EXPECT_EQ(R.Self["n"]->getNameAndDbgLocForOptRpt(), "n ");
  EXPECT_EQ(R.Self["l"]->getNameAndDbgLocForOptRpt(), "");
  RegDDRef *ThroughGlobal = R.attachedLoad(R.blob("l"), R.i32(), {R.constant(0)});
  EXPECT_EQ(ThroughGlobal->getNameAndDbgLocForOptRpt(), "");
  // A blob reference is named by its temp and located by its parent.
  RegDDRef *Mem = R.attachedLoad(R.blob("A"), R.i32(), {R.selfBlob("n")});
  Mem->setMemDebugLoc(LocOf(*R.F, 7, 2));
  ASSERT_EQ(Mem->numBlobDDRefs(), 2u);
  EXPECT_EQ(Mem->getBlobDDRef(R.blob("n"))->getNameAndDbgLocForOptRpt(), "n [ /src/k.c (7, 2) ] ");
  EXPECT_EQ(Mem->getNameAndDbgLocForOptRpt(), "[ /src/k.c (7, 2) ] ");
  // Without any debug information the text is empty.
  EXPECT_EQ(R.ddru().createConstDDRef(R.i32(), 4)->getNameAndDbgLocForOptRpt(), "");
  EXPECT_EQ(R.ddru().createBlobDDRef(R.blob("x"), 0)->getNameAndDbgLocForOptRpt(), "");
}

TEST_F(DDRefsInRegion, RegionInvarianceNeedsLiveInTemps) {
  RegionFixture R(AM, "f");
  // A[d]: d is an instruction; the argument base needs nothing.
  RegDDRef *Ref = R.attachedLoad(R.blob("A"), R.i32(), {R.selfBlob("d")});
  EXPECT_FALSE(Ref->isStructurallyRegionInvariant());
  R.IRReg->addLiveInTemp(R.symbase("d"), &*R.F->getEntryBlock().begin());
  EXPECT_TRUE(Ref->isStructurallyRegionInvariant());
  // A temp defined inside a loop of the region is not invariant.
  Ref->getBlobDDRef(R.blob("d"))->setDefinedAtLevel(NonLinearLevel);
  EXPECT_FALSE(Ref->isStructurallyRegionInvariant());
  Ref->getBlobDDRef(R.blob("d"))->setDefinedAtLevel(0);
  // An IV is not invariant.
  Ref->getDimensionIndex(1)->addIV(1, 0, 1);
  EXPECT_FALSE(Ref->isStructurallyRegionInvariant());
  // A self blob asks the region's live-in set.
  RegDDRef *X = R.Self["x"];
  R.HNU->insertAsLastChild(R.Reg, R.HNU->createCopyInst(X, "c"));
  EXPECT_FALSE(X->isStructurallyRegionInvariant());
  R.Reg->addLiveInTemp(R.symbase("x"), R.F->getArg(2));
  EXPECT_TRUE(X->isStructurallyRegionInvariant());
}

TEST_F(DDRefsInRegion, BlobReferencesAnswerThroughTheirParentsNode) {
  RegionFixture R(AM, "f");
  HLLoop *Outer = R.loop();
  HLLoop *L = R.loop(Outer);
  // ld = A[x] in the inner loop; x is live into it, A is not.
  RegDDRef *Ref = R.attachedLoad(R.blob("A"), R.i32(), {R.selfBlob("x")}, L);
  BlobDDRef *X = Ref->getBlobDDRef(R.blob("x")), *A = Ref->getBlobDDRef(R.blob("A"));
  ASSERT_NE(X, nullptr);
  ASSERT_NE(A, nullptr);
  L->addLiveInTemp(X->getSymbase());
  EXPECT_TRUE(X->isLiveIntoParentLoop());
  EXPECT_FALSE(A->isLiveIntoParentLoop());
  EXPECT_TRUE(Ref->isLiveIntoParentLoop());
  EXPECT_EQ(X->getParentLoop(), L);
  EXPECT_EQ(X->getLexicalParentLoop(), L);
  EXPECT_EQ(X->getParent(), L);
  EXPECT_EQ(X->getNodeLevel(), 2u);
  EXPECT_EQ(Ref->getNodeLevel(), 2u);
  L->addLiveOutTemp(A->getSymbase());
  EXPECT_TRUE(A->isLiveOutOfParentLoop());
  EXPECT_FALSE(X->isLiveOutOfRegion());
  R.IRReg->addLiveOutTemp(X->getSymbase(), &*R.F->getEntryBlock().begin());
  EXPECT_TRUE(X->isLiveOutOfRegion());
}

TEST_F(DDRefsInRegion, AuxiliaryReferencesGiveLevelsThroughTheirNodes) {
  // The use d + 1 sits in loop U; the auxiliary reference records d at
  // level 10 in loop A. Each row places the loops and asks at a level.
  enum Placement { Siblings, SeparateNests, AuxDetachedNode, AuxDetachedRef, AuxOwnLevel };
  struct Case {
    const char *Name;
    Placement Where;
    unsigned AskLevel; // 10: the node's own level.
    unsigned Expected;
  };
  const Case Cases[] = {
      {"sibling loops in a common loop", Siblings, NonLinearLevel, 1},
      {"nests without a common loop", SeparateNests, NonLinearLevel, 0},
      {"auxiliary node outside the region", AuxDetachedNode, NonLinearLevel, NonLinearLevel},
      {"detached auxiliary reference", AuxDetachedRef, NonLinearLevel, NonLinearLevel},
      {"another level: the auxiliary node's level", AuxOwnLevel, 3, 2},
      {"another level at or above the auxiliary node", AuxOwnLevel, 1, NonLinearLevel},
  };
  for (const Case &C : Cases) {
    RegionFixture R(AM, "f");
    HLLoop *Outer = C.Where == Siblings || C.Where == AuxOwnLevel ? R.loop() : nullptr;
    HLLoop *UseLoop = R.loop(Outer);
    HLLoop *AuxLoop = C.Where == AuxDetachedNode ? R.HNU->createHLLoop() : R.loop(Outer);
    // The auxiliary reference: a self-blob rvalue of d at level 10.
    RegDDRef *Aux = R.Self["d"]->clone();
    Aux->getSingleCanonExpr()->setDefinedAtLevel(NonLinearLevel);
    if (C.Where != AuxDetachedRef)
      R.HNU->insertAsLastChild(AuxLoop, R.HNU->createCopyInst(Aux, "a"));
    // The use.
    CanonExpr *Sum = R.selfBlob("d");
    Sum->setConstant(1);
    RegDDRef *Use = R.ddru().createScalarRegDDRef(GenericRvalSymbase, Sum);
    R.HNU->insertAsLastChild(UseLoop, R.HNU->createCopyInst(Use, "u"));
    Use->makeConsistent({Aux}, C.AskLevel);
    ASSERT_EQ(Use->numBlobDDRefs(), 1u) << C.Name;
    EXPECT_EQ((*Use->blob_begin())->getDefinedAtLevel(), C.Expected) << C.Name;
    unsigned ExprLevel = C.Expected;
    EXPECT_EQ(Use->getSingleCanonExpr()->getDefinedAtLevel(), ExprLevel) << C.Name;
    if (C.Where == AuxDetachedNode)
      R.HNU->destroy(AuxLoop);
  }
}

TEST_F(DDRefsInRegion, IVReplacementReadsDivisionsAsUnsignedOnlyInLoops) {
  // (2 x i1 + 2 x i2 + 4) / 2 unsigned, i1 := 3: a loop bound folds the
  // common factor, an instruction operand keeps its division.
  auto Expr = [](RegionFixture &R) {
    CanonExpr *CE = R.ceu().createCanonExpr(R.i64(), 0, 4, 2, false);
    CE->addIV(1, 0, 2);
    CE->addIV(2, 0, 2);
    return CE;
  };
  RegionFixture R(AM, "f");
  HLLoop *Outer = R.loop();
  HLLoop *Inner = R.loop(Outer);
  RegDDRef *Bound = R.ddru().createScalarRegDDRef(GenericRvalSymbase, Expr(R));
  Inner->setUpperDDRef(Bound);
  RegDDRef *Operand = R.ddru().createScalarRegDDRef(GenericRvalSymbase, Expr(R));
  R.HNU->insertAsLastChild(Inner, R.HNU->createCopyInst(Operand, "c"));
  RegDDRef *Detached = R.ddru().createScalarRegDDRef(GenericRvalSymbase, Expr(R));
  for (RegDDRef *Ref : {Bound, Operand, Detached})
    Ref->replaceIVByConstant(1, 3);
  const CanonExpr *B = Bound->getSingleCanonExpr();
  EXPECT_EQ(B->getDenominator(), 1);
  EXPECT_EQ(B->getConstant(), 5);
  EXPECT_EQ(B->getIVConstCoeff(2), 1);
  EXPECT_FALSE(B->hasIV(1));
  for (RegDDRef *Ref : {Operand, Detached}) {
    const CanonExpr *CE = Ref->getSingleCanonExpr();
    EXPECT_EQ(CE->getDenominator(), 2);
    EXPECT_EQ(CE->getConstant(), 10);
    EXPECT_EQ(CE->getIVConstCoeff(2), 2);
    EXPECT_FALSE(CE->hasIV(1));
  }
}

} // namespace
