// Data references: blob references, register and memory references and
// their factory: construction and cloning, dimensions and trailing
// offsets, metadata, equality, order and distances of memory references,
// and the blob-reference and defined-at-level bookkeeping.
#include "DDRefUtils.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"

#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Metadata.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

const char *RefIR = R"(
define void @f(ptr %A, ptr %B, i32 %t1, i32 %t2, i64 %n, i64 %i) {
  ret void
}
)";

class DDRefs : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(AM.ok());
    F = &AM.fn("f");
    SE = &AM.get<ScalarEvolutionAnalysis>("f");
    HIRF = std::make_unique<HIRFramework>(*F, *SE);
    HIRF->setMaxSymbase(20);
    Ctx = &F->getContext();
    I32 = Type::getInt32Ty(*Ctx);
    I64 = Type::getInt64Ty(*Ctx);
    unsigned Symbase = 3;
    for (Argument &A : F->args()) {
      unsigned Index = 0;
      HIRF->getBlobUtils().createBlob(&A, Symbase++, true, &Index);
      Temp[A.getName().str()] = Index;
    }
  }
  DDRefUtils &ddru() { return HIRF->getDDRefUtils(); }
  CanonExprUtils &ceu() { return HIRF->getCanonExprUtils(); }
  /// c1 x i1 + c0 in i64.
  CanonExpr *iv(int64_t C1, int64_t C0, unsigned Level = 1) {
    CanonExpr *CE = ceu().createCanonExpr(I64, 0, C0);
    CE->addIV(Level, 0, C1);
    return CE;
  }
  /// A[idx]... over elements of ElemTy, highest dimension first, with the
  /// derived element sizes as strides.
  RegDDRef *memref(const char *Base, Type *ElemTy, std::initializer_list<CanonExpr *> Indices,
                   unsigned Symbase = 30) {
    RegDDRef *R = ddru().createMemRef(ElemTy, Temp[Base], 0, Symbase);
    for (CanonExpr *Index : Indices)
      R->addDimension(Index);
    return R;
  }

  zemyx_test::AnalysedModule AM{RefIR};
  Function *F = nullptr;
  ScalarEvolution *SE = nullptr;
  LLVMContext *Ctx = nullptr;
  std::unique_ptr<HIRFramework> HIRF;
  Type *I32 = nullptr, *I64 = nullptr;
  std::map<std::string, unsigned> Temp;
};

TEST_F(DDRefs, BlobReferences) {
  BlobDDRef *B = ddru().createBlobDDRef(Temp["t1"], 2);
  EXPECT_EQ(B->getSymbase(), HIRF->getBlobUtils().getTempBlobSymbase(Temp["t1"]));
  EXPECT_EQ(B->getDefinedAtLevel(), 2u);
  EXPECT_TRUE(B->isSelfBlob());
  EXPECT_FALSE(B->isLval());
  EXPECT_EQ(B->getHLDDNode(), nullptr);
  EXPECT_EQ(B->getSrcType(), I32);
  BlobDDRef *C = B->clone();
  EXPECT_NE(C->getSingleCanonExpr(), B->getSingleCanonExpr());
  EXPECT_EQ(C->getParentDDRef(), nullptr);
  B->replaceBlob(Temp["n"]);
  EXPECT_EQ(B->getSrcType(), I64);
  EXPECT_EQ(B->getDestType(), I64);
  EXPECT_EQ(B->getSymbase(), HIRF->getBlobUtils().getTempBlobSymbase(Temp["n"]));
  EXPECT_EQ(B->getDefinedAtLevel(), 2u);
  EXPECT_EQ(B->getBlobIndex(), Temp["n"]);
  EXPECT_TRUE(DDRefUtils::areEqual(C, ddru().createBlobDDRef(Temp["t1"], 0)));
}

TEST_F(DDRefs, ClonesDeeply) {
  RegDDRef *R = memref("A", I32, {iv(1, 2)});
  R->getDimensionIndex(1)->addBlob(Temp["i"], 3);
  SmallVector<BlobDDRef *, 2> New;
  R->updateBlobDDRefs(New);
  ASSERT_EQ(R->numBlobDDRefs(), 2u);
  RegDDRef *C = R->clone();
  EXPECT_EQ(C->getHLDDNode(), nullptr);
  EXPECT_TRUE(DDRefUtils::areEqual(R, C));
  EXPECT_NE(C->getDimensionIndex(1), R->getDimensionIndex(1));
  EXPECT_NE(C->getBaseCE(), R->getBaseCE());
  EXPECT_NE(C->getDimensionStride(1), R->getDimensionStride(1));
  ASSERT_EQ(C->numBlobDDRefs(), 2u);
  for (auto It = C->blob_begin(); It != C->blob_end(); ++It) {
    EXPECT_EQ((*It)->getParentDDRef(), C);
    EXPECT_NE(*It, R->getBlobDDRef((*It)->getBlobIndex()));
  }
}

TEST_F(DDRefs, DimensionsAndOffsets) {
  auto *Row = ArrayType::get(I32, 8);
  RegDDRef *R = memref("A", Row, {iv(1, 0, 1)});
  EXPECT_EQ(R->getDimensionElementType(1), Row);
  // A new lowest dimension over [8 x i32]: stride 4, lower 0.
  R->addDimension(iv(1, 0, 2));
  ASSERT_EQ(R->getNumDimensions(), 2u);
  EXPECT_EQ(R->getDimensionType(1), Row);
  EXPECT_EQ(R->getDimensionElementType(1), I32);
  int64_t S = 0;
  EXPECT_TRUE(R->hasConstDimensionStride(1, &S));
  EXPECT_EQ(S, 4);
  EXPECT_TRUE(R->getDimensionLower(1)->isZero());
  EXPECT_TRUE(R->getDimensionIndex(1)->hasIV(2));
  EXPECT_TRUE(R->getDimensionIndex(2)->hasIV(1));
  EXPECT_EQ(R->getDestType(), I32);

  // Offsets follow their dimension; removing the highest drops its list.
  auto *Pair = StructType::get(*Ctx, {I32, I64});
  RegDDRef *P = memref("B", Pair, {iv(1, 0)});
  P->setTrailingStructOffsets(1, {1});
  EXPECT_EQ(P->getDestType(), I64);
  P->addDimensionHighest(ceu().createCanonExpr(I64, 0, 2), {0}, nullptr,
                         ceu().createCanonExpr(I64, 0, 1600), ArrayType::get(Pair, 100), Pair,
                         true);
  EXPECT_EQ(P->getTrailingStructOffsets(2).size(), 1u);
  P->removeDimension(2);
  EXPECT_TRUE(P->getTrailingStructOffsets(2).empty());
  EXPECT_EQ(P->getTrailingStructOffsets(1)[0], 1u);
  P->removeTrailingStructOffsets(1);
  EXPECT_FALSE(P->hasTrailingStructOffsets());
  EXPECT_EQ(P->getDestType(), Pair);
  P->setAddressOf(true);
  EXPECT_TRUE(P->getDestType()->isPointerTy());

  // No dimension: the base's type.
  RegDDRef *Bare = ddru().createMemRef(I32, Temp["A"], 0, 31);
  EXPECT_EQ(Bare->getDestType(), F->getArg(0)->getType());
  EXPECT_EQ(Bare->getTempBaseValue(), F->getArg(0));
  EXPECT_EQ(Bare->getBasePtrSymbase(), HIRF->getBlobUtils().getTempBlobSymbase(Temp["A"]));
  EXPECT_EQ(Bare->getDestTypeSizeInBytes(), 8u);
}

TEST_F(DDRefs, MetadataStaysSortedByKind) {
  RegDDRef *R = memref("A", I32, {iv(1, 0)});
  MDNode *N1 = MDNode::get(*Ctx, MDString::get(*Ctx, "a"));
  MDNode *N7 = MDNode::get(*Ctx, MDString::get(*Ctx, "b"));
  MDNode *N9 = MDNode::get(*Ctx, MDString::get(*Ctx, "c"));
  R->setMetadata(9, N9);
  R->setMetadata(LLVMContext::MD_tbaa, N1);
  R->setMetadata(LLVMContext::MD_alias_scope, N7);
  RegDDRef::MDNodesTy All;
  R->getAllMetadataOtherThanDebugLoc(All);
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[0], std::make_pair(1u, N1));
  EXPECT_EQ(All[1], std::make_pair(7u, N7));
  EXPECT_EQ(All[2], std::make_pair(9u, N9));
  AAMDNodes AA;
  R->getAAMetadata(AA);
  EXPECT_EQ(AA.TBAA, N1);
  EXPECT_EQ(AA.Scope, N7);
  EXPECT_EQ(AA.NoAlias, nullptr);
  R->setMetadata(LLVMContext::MD_alias_scope, nullptr);
  EXPECT_EQ(R->getMetadata(LLVMContext::MD_alias_scope), nullptr);
  R->getAllMetadataOtherThanDebugLoc(All);
  EXPECT_EQ(All.size(), 2u);
  EXPECT_EQ(ddru().createConstDDRef(I32, 4)->getMetadata(LLVMContext::MD_tbaa), nullptr);
}

TEST_F(DDRefs, DistancesBetweenMemoryReferences) {
  auto *Row = ArrayType::get(I32, 8);
  struct Case {
    const char *Name;
    RegDDRef *A, *B;
    bool ByteOk;
    int64_t Bytes;
    bool IterOk;
    int64_t Iterations;
  } Cases[] = {
      {"A[i+2] - A[i]", memref("A", I32, {iv(1, 2)}), memref("A", I32, {iv(1, 0)}), true, 8,
       true, 2},
      {"A[2][i] - A[2][i+1]",
       memref("A", Row, {ceu().createCanonExpr(I64, 0, 2), iv(1, 0)}),
       memref("A", Row, {ceu().createCanonExpr(I64, 0, 2), iv(1, 1)}), true, -4, true, -1},
      {"i32 and i64 elements", memref("A", I32, {iv(1, 2)}), memref("A", I64, {iv(1, 0)}), false,
       0, false, 0},
      // Different element types are compared in bytes: 4 x i + 4 against
      // 4 x i.
      {"i32 and i8 elements", memref("A", I32, {iv(1, 1)}),
       memref("A", Type::getInt8Ty(*Ctx), {iv(4, 0)}), true, 4, true, 1},
      {"other base", memref("A", I32, {iv(1, 2)}), memref("B", I32, {iv(1, 0)}), false, 0, false,
       0},
      {"2i+3 - 2i", memref("A", I32, {iv(2, 3)}), memref("A", I32, {iv(2, 0)}), true, 12, false,
       0},
  };
  for (const Case &C : Cases) {
    int64_t D = 0;
    EXPECT_EQ(DDRefUtils::getConstByteDistance(C.A, C.B, &D), C.ByteOk) << C.Name;
    if (C.ByteOk) {
      EXPECT_EQ(D, C.Bytes) << C.Name;
    }
    EXPECT_EQ(DDRefUtils::getConstIterationDistance(C.A, C.B, 1, 1, &D), C.IterOk) << C.Name;
    if (C.IterOk) {
      EXPECT_EQ(D, C.Iterations) << C.Name;
    }
  }
}

TEST_F(DDRefs, ShapeQueriesAndScopePruning) {
  auto *Row = ArrayType::get(I32, 8);
  RegDDRef *A = memref("A", Row, {ceu().createCanonExpr(I64, 0, 2), iv(1, 0)});
  RegDDRef *B = memref("A", Row, {ceu().createCanonExpr(I64, 0, 3), iv(1, 5)});
  RegDDRef *C = memref("A", Row, {ceu().createCanonExpr(I64, 0, 3), iv(2, 5)});
  EXPECT_TRUE(DDRefUtils::haveConstDimensionDistances(A, B));
  EXPECT_FALSE(DDRefUtils::haveConstDimensionDistances(A, C));
  EXPECT_TRUE(DDRefUtils::haveEqualOffsets(A, B));
  // Only the dimensions below the highest must be constant.
  EXPECT_FALSE(DDRefUtils::isMemRefAllDimsConstOnly(A));
  RegDDRef *K = memref("A", Row, {iv(1, 0), ceu().createCanonExpr(I64, 0, 1)});
  EXPECT_TRUE(DDRefUtils::isMemRefAllDimsConstOnly(K));
  K->setAddressOf(true);
  EXPECT_FALSE(DDRefUtils::isMemRefAllDimsConstOnly(K));

  MDNode *S1 = MDNode::getDistinct(*Ctx, {});
  MDNode *S2 = MDNode::getDistinct(*Ctx, {});
  MDNode *Both = MDNode::get(*Ctx, {S1, S2});
  MDNode *Other = MDNode::get(*Ctx, {S2});
  AAMDNodes AA;
  AA.Scope = Both;
  AA.NoAlias = Other;
  SmallPtrSet<const MDNode *, 2> Drop;
  DDRefUtils::removeNoAliasScopes(AA, Drop);
  EXPECT_EQ(AA.Scope, Both);
  Drop.insert(S1);
  DDRefUtils::removeNoAliasScopes(AA, Drop);
  EXPECT_EQ(AA.Scope, Other);
  EXPECT_EQ(AA.NoAlias, Other);
}

TEST_F(DDRefs, OrderAndShape) {
  RegDDRef *Lo = memref("A", I32, {iv(1, 0)});
  RegDDRef *Hi = memref("A", I32, {iv(1, 1)});
  EXPECT_TRUE(DDRefUtils::compareMemRef(Lo, Hi));
  EXPECT_FALSE(DDRefUtils::compareMemRef(Hi, Lo));
  // Same address: the store sorts first.
  RegDDRef *Same = Lo->clone();
  EXPECT_TRUE(DDRefUtils::compareMemRef(Same, Lo, true, false));
  EXPECT_FALSE(DDRefUtils::compareMemRef(Lo, Same, false, true));
  EXPECT_FALSE(DDRefUtils::compareMemRef(Lo, Same, false, false));
  // A negative stride reverses the order of the indices.
  Lo->getDimensionStride(1)->setConstant(-4);
  Hi->getDimensionStride(1)->setConstant(-4);
  EXPECT_FALSE(DDRefUtils::compareMemRef(Lo, Hi));
  EXPECT_TRUE(DDRefUtils::compareMemRef(Hi, Lo));

  // Differing strides at the highest dimension are accepted when both
  // indices there are 0.
  auto *Row = ArrayType::get(I32, 8);
  RegDDRef *X = memref("A", Row, {ceu().createCanonExpr(I64), iv(1, 0)});
  RegDDRef *Y = memref("A", Row, {ceu().createCanonExpr(I64), iv(1, 0)});
  Y->getDimensionStride(2)->setConstant(64);
  EXPECT_TRUE(DDRefUtils::haveEqualBaseAndShape(X, Y, false));
  Y->getDimensionIndex(2)->setConstant(1);
  EXPECT_FALSE(DDRefUtils::haveEqualBaseAndShape(X, Y, false));
  EXPECT_TRUE(DDRefUtils::haveEqualBaseAndShape(ddru().createMemRef(I32, Temp["A"], 0, 40),
                                                ddru().createMemRef(I32, Temp["A"], 0, 41),
                                                false));
}

TEST_F(DDRefs, BlobReferencesFollowTheExpression) {
  BlobUtils &BU = HIRF->getBlobUtils();
  unsigned T1 = Temp["t1"], T2 = Temp["t2"];
  CanonExpr *CE = ceu().createCanonExpr(I32);
  CE->addBlob(T2, 1);
  CE->addBlob(T1, 1);
  RegDDRef *R = ddru().createScalarRegDDRef(50, CE);
  SmallVector<BlobDDRef *, 2> New;
  R->updateBlobDDRefs(New);
  ASSERT_EQ(R->numBlobDDRefs(), 2u);
  EXPECT_EQ((*R->blob_begin())->getBlobIndex(), std::min(T1, T2));
  EXPECT_EQ((*std::next(R->blob_begin()))->getBlobIndex(), std::max(T1, T2));
  EXPECT_EQ(R->getSymbase(), GenericRvalSymbase);
  // Arguments are proper linear: no level to hand out.
  EXPECT_TRUE(New.empty());
  BlobDDRef *Old = R->getBlobDDRef(T1);
  CE->clear();
  CE->setConstant(5);
  R->updateBlobDDRefs(New);
  EXPECT_EQ(R->numBlobDDRefs(), 0u);
  EXPECT_EQ(R->getSymbase(), ConstantSymbase);
  EXPECT_EQ(Old->getParentDDRef(), nullptr);

  // A self blob has no blob references and takes its temp's symbase.
  RegDDRef *Self = ddru().createSelfBlobRef(T1, 0);
  Self->addBlobDDRef(T1, 0);
  Self->updateBlobDDRefs(New);
  EXPECT_EQ(Self->numBlobDDRefs(), 0u);
  EXPECT_EQ(Self->getSymbase(), BU.getTempBlobSymbase(T1));
  EXPECT_TRUE(Self->isSelfBlob());
  EXPECT_TRUE(Self->usesTempBlob(T1));
  EXPECT_FALSE(Self->usesTempBlob(T2));

  // Replacing a temp swaps the expression's blob and the blob reference.
  RegDDRef *M = memref("A", I32, {iv(1, 0)});
  M->getDimensionIndex(1)->addBlob(Temp["i"], 1);
  M->makeConsistent({}, 3);
  ASSERT_NE(M->getBlobDDRef(Temp["i"]), nullptr);
  EXPECT_TRUE(M->replaceTempBlob(Temp["i"], Temp["n"]));
  EXPECT_EQ(M->getBlobDDRef(Temp["i"]), nullptr);
  EXPECT_NE(M->getBlobDDRef(Temp["n"]), nullptr);
  EXPECT_EQ(M->getDimensionIndex(1)->getBlobCoeff(Temp["n"]), 1);
  EXPECT_TRUE(M->replaceTempBlobByConstant(Temp["n"], 4));
  EXPECT_EQ(M->getBlobDDRef(Temp["n"]), nullptr);
  EXPECT_EQ(M->getDimensionIndex(1)->getConstant(), 4);
}

TEST_F(DDRefs, MakeConsistentTakesLevelsFromDetachedAuxiliaryReferences) {
  // Temps whose values are instructions need their levels from elsewhere.
  zemyx_test::AnalysedModule Insts(R"(
define void @g(i32 %a) {
  %x = add i32 %a, 1
  %y = add i32 %a, 2
  %z = add i32 %a, 3
  ret void
}
)");
  ASSERT_TRUE(Insts.ok());
  Function &G = Insts.fn("g");
  HIRFramework H(G, Insts.get<ScalarEvolutionAnalysis>("g"));
  H.setMaxSymbase(10);
  DDRefUtils &U = H.getDDRefUtils();
  std::vector<unsigned> Index;
  unsigned Symbase = 3;
  for (Instruction &I : G.front()) {
    if (I.isTerminator())
      break;
    unsigned B = 0;
    H.getBlobUtils().createBlob(&I, Symbase++, true, &B);
    Index.push_back(B);
  }
  Type *I32Ty = Type::getInt32Ty(G.getContext());
  RegDDRef *AuxX = U.createSelfBlobRef(Index[0], 2);
  RegDDRef *AuxY = U.createScalarRegDDRef(GenericRvalSymbase, H.getCanonExprUtils().createCanonExpr(I32Ty, 0, 1));
  AuxY->getSingleCanonExpr()->addBlob(Index[1], 1);
  SmallVector<BlobDDRef *, 2> Ignored;
  AuxY->updateBlobDDRefs(Ignored);
  ASSERT_NE(AuxY->getBlobDDRef(Index[1]), nullptr);
  EXPECT_EQ(Ignored.size(), 1u);
  AuxY->getBlobDDRef(Index[1])->setDefinedAtLevel(NonLinearLevel);

  CanonExpr *CE = H.getCanonExprUtils().createCanonExpr(I32Ty, 0, 1);
  for (unsigned B : Index)
    CE->addBlob(B, 1);
  RegDDRef *Use = U.createScalarRegDDRef(GenericRvalSymbase, CE);
  Use->makeConsistent({AuxX, AuxY}, 3);
  ASSERT_EQ(Use->numBlobDDRefs(), 3u);
  EXPECT_EQ(Use->getBlobDDRef(Index[0])->getDefinedAtLevel(), 2u);
  EXPECT_EQ(Use->getBlobDDRef(Index[1])->getDefinedAtLevel(), NonLinearLevel);
  EXPECT_EQ(Use->getBlobDDRef(Index[2])->getDefinedAtLevel(), 0u);
  EXPECT_EQ(CE->getDefinedAtLevel(), NonLinearLevel);
  // At level 2 the temp of level 2 is non-linear too.
  Use->getBlobDDRef(Index[1])->setDefinedAtLevel(0);
  Use->updateDefLevel(2);
  EXPECT_EQ(Use->getBlobDDRef(Index[0])->getDefinedAtLevel(), NonLinearLevel);
  Use->updateDefLevel(4);
  EXPECT_EQ(CE->getDefinedAtLevel(), NonLinearLevel);
  Use->getBlobDDRef(Index[0])->setDefinedAtLevel(1);
  Use->updateDefLevel(4);
  EXPECT_EQ(CE->getDefinedAtLevel(), 1u);
}

TEST_F(DDRefs, ConstantsAndTheFactory) {
  struct Case {
    RegDDRef *R;
    bool IsConstant;
  } Cases[] = {
      {ddru().createConstDDRef(I32, -3), true},
      {ddru().createConstDDRef(ConstantInt::get(Type::getInt128Ty(*Ctx), APInt(128, 1) << 90)),
       true},
      {ddru().createNullDDRef(PointerType::get(*Ctx, 0)), true},
      {ddru().createUndefDDRef(I32), true},
      {ddru().createConstOneDDRef(Type::getFloatTy(*Ctx)), true},
      {ddru().createSelfBlobRef(Temp["t1"], 0), false},
  };
  for (const Case &C : Cases) {
    EXPECT_EQ(C.R->isConstant(), C.IsConstant);
    EXPECT_TRUE(C.R->isTerminalRef());
  }
  EXPECT_EQ(Cases[0].R->getSymbase(), ConstantSymbase);
  EXPECT_TRUE(Cases[3].R->isStandAloneUndefBlob());
  unsigned Max = HIRF->getMaxSymbase();
  RegDDRef *Fresh = ddru().createSelfBlobRef(F->getArg(2));
  EXPECT_EQ(Fresh->getSymbase(), Max + 1);
  RegDDRef *Addr = ddru().createSelfAddressOfRef(I32, Temp["A"], 0, 0);
  EXPECT_TRUE(Addr->isAddressOf());
  EXPECT_EQ(Addr->getNumDimensions(), 1u);
  EXPECT_TRUE(Addr->getDimensionIndex(1)->isZero());

  // Destroying a reference detaches its blob references, and destroying
  // a blob reference takes it out of its parent's list.
  RegDDRef *Parent = ddru().createMemRef(I32, Temp["A"], 0, 60);
  BlobDDRef *Child = *Parent->blob_begin();
  RegDDRef *Other = ddru().createMemRef(I32, Temp["B"], 0, 61);
  BlobDDRef *OtherChild = *Other->blob_begin();
  ddru().destroy(Parent);
  EXPECT_EQ(Child->getParentDDRef(), nullptr);
  ddru().destroy(OtherChild);
  EXPECT_EQ(Other->numBlobDDRefs(), 0u);

  size_t Before = ddru().getNumDDRefs();
  {
    DDRefPtr<RegDDRef> Owned(Fresh->clone());
    EXPECT_EQ(ddru().getNumDDRefs(), Before + 1);
  }
  EXPECT_EQ(ddru().getNumDDRefs(), Before);
  // Everything still alive is freed with the framework (checked under ASan).
}

TEST_F(DDRefs, SelfAddressesAndDereferencedTypes) {
  RegDDRef *Self = ddru().createSelfAddressOfRef(I32, Temp["A"], 0, 0);
  EXPECT_TRUE(Self->isSelfAddressOf());
  EXPECT_EQ(Self->getDereferencedType(), I32);
  EXPECT_TRUE(Self->isAddressOf());
  // Each row breaks one condition of a self address.
  struct Case {
    const char *Name;
    std::function<void(RegDDRef *)> Change;
    bool IgnoringAccessTy;
  } Cases[] = {
      {"non-zero index", [](RegDDRef *R) { R->getDimensionIndex(1)->setConstant(1); }, false},
      {"non-zero lower", [](RegDDRef *R) { R->getDimensionLower(1)->setConstant(2); }, false},
      {"field offset", [](RegDDRef *R) { R->setTrailingStructOffsets(1, {0}); }, false},
      {"not an address", [](RegDDRef *R) { R->setAddressOf(false); }, false},
      {"access type", [this](RegDDRef *R) { R->setAccessType(I64); }, true},
      {"two dimensions", [this](RegDDRef *R) { R->addDimension(iv(0, 0)); }, false},
  };
  for (const Case &C : Cases) {
    RegDDRef *R = Self->clone();
    C.Change(R);
    EXPECT_FALSE(R->isSelfAddressOf()) << C.Name;
    EXPECT_EQ(R->isSelfAddressOf(true), C.IgnoringAccessTy) << C.Name;
  }
  // &A[2][i] over [8 x i32] rows points to an i32; the flag survives.
  RegDDRef *Addr = ddru().createAddressOfRef(ArrayType::get(I32, 8), Temp["A"], 0, 31);
  Addr->addDimension(iv(0, 2));
  Addr->addDimension(iv(1, 0));
  EXPECT_EQ(Addr->getDereferencedType(), I32);
  EXPECT_TRUE(Addr->isAddressOf());
  EXPECT_TRUE(Addr->getDestType()->isPointerTy());
  auto *V4 = FixedVectorType::get(I32, 4);
  Addr->setAccessType(V4);
  EXPECT_EQ(Addr->getDereferencedType(), V4);
  // A vector access through vector indices has no single pointee.
  Addr->getDimensionIndex(1)->setSrcType(FixedVectorType::get(I64, 4));
  Addr->getDimensionIndex(1)->setDestType(FixedVectorType::get(I64, 4));
  EXPECT_EQ(Addr->getDereferencedType(), nullptr);
}

TEST_F(DDRefs, DimensionElementsAndSizes) {
  // A[x][y] over [8 x i32] rows: dimension 1 has the row's 8 elements,
  // the highest dimension what the builder recorded.
  RegDDRef *Rows = memref("A", ArrayType::get(I32, 8), {iv(0, 1), iv(0, 2)});
  EXPECT_EQ(Rows->getNumDimensionElements(1), 8u);
  EXPECT_EQ(Rows->getDimensionSize(1), 32);
  EXPECT_EQ(Rows->getNumDimensionElements(2), 0u);
  Rows->setHighestDimNumElements(5);
  EXPECT_EQ(Rows->getNumDimensionElements(2), 5u);
  EXPECT_EQ(Rows->getDimensionSize(2), 160);
  // Dimensions over a pointer take the ratio of the strides, rounded up.
  struct Case {
    const char *Name;
    int64_t Low, High;
    bool Reversed, HighOffsets, VariableLow;
    unsigned Expected;
  } Cases[] = {
      {"exact ratio", 4, 40, false, false, false, 10},
      {"rounded up", 4, 42, false, false, false, 11},
      {"negative strides", -4, -40, false, false, false, 10},
      {"reversed", 4, 40, true, false, false, 0},
      {"offsets above", 4, 40, false, true, false, 0},
      {"variable stride", 4, 40, false, false, true, 0},
      {"zero stride", 0, 40, false, false, false, 0},
      {"beyond 32 bits", 1, int64_t(1) << 40, false, false, false, 0},
  };
  auto *Ptr = PointerType::get(*Ctx, 0);
  for (const Case &C : Cases) {
    RegDDRef *R = ddru().createMemRef(I32, Temp["A"], 0, 40);
    auto Stride = [&](int64_t S) { return ceu().createCanonExpr(I64, 0, S); };
    R->addDimensionHighest(iv(0, 0), {}, nullptr, Stride(C.Low), Ptr, I32, true);
    R->addDimensionHighest(iv(0, 0), C.HighOffsets ? ArrayRef<unsigned>{0} : ArrayRef<unsigned>{},
                           nullptr, Stride(C.High), Ptr, I32, true);
    R->setAnyDimStrideReversed(C.Reversed);
    if (C.VariableLow)
      R->getDimensionStride(1)->addBlob(Temp["n"], 1);
    EXPECT_EQ(R->getNumDimensionElements(1), C.Expected) << C.Name;
    EXPECT_EQ(R->getDimensionSize(1), C.VariableLow ? 0 : C.Low * int64_t(C.Expected)) << C.Name;
  }
}

TEST_F(DDRefs, SelfBlobAndTempReplacement) {
  BlobUtils &BU = HIRF->getBlobUtils();
  RegDDRef *T = ddru().createSelfBlobRef(Temp["t1"], 3);
  T->replaceSelfBlobIndex(Temp["t2"]);
  EXPECT_TRUE(T->isSelfBlob());
  EXPECT_EQ(T->getSymbase(), BU.getTempBlobSymbase(Temp["t2"]));
  EXPECT_EQ(T->getSingleCanonExpr()->getDefinedAtLevel(), 3u);
  unsigned Undef = 0;
  BU.createBlob(UndefValue::get(I32), ConstantSymbase, true, &Undef);
  T->replaceSelfBlobByConstBlob(Undef);
  EXPECT_EQ(T->getSymbase(), ConstantSymbase);
  EXPECT_EQ(T->getSingleCanonExpr()->getDefinedAtLevel(), 0u);
  EXPECT_TRUE(T->isStandAloneUndefBlob());

  // B[t1 + 2 x t2]: the pairs apply in order, t1 -> t2 then t2 -> t1.
  RegDDRef *R = ddru().createMemRef(I32, Temp["B"], 0, 40);
  CanonExpr *Index = ceu().createCanonExpr(I32);
  Index->addBlob(Temp["t1"], 1);
  Index->addBlob(Temp["t2"], 2);
  R->addDimension(Index);
  R->makeConsistent({}, 0);
  EXPECT_TRUE(R->usesSymbase(BU.getTempBlobSymbase(Temp["t1"])));
  EXPECT_FALSE(R->usesSymbase(BU.getTempBlobSymbase(Temp["n"])));
  EXPECT_FALSE(R->usesSymbase(999));
  RegDDRef *ByMap = R->clone();
  using Pairs = SmallVector<std::pair<unsigned, unsigned>, 2>;
  EXPECT_FALSE(R->replaceTempBlobs(Pairs{{Temp["n"], Temp["i"]}}));
  EXPECT_TRUE(R->replaceTempBlobs(Pairs{{Temp["t1"], Temp["t2"]}, {Temp["t2"], Temp["t1"]}}));
  R->makeConsistent({}, 0);
  EXPECT_EQ(R->getDimensionIndex(1)->getBlobCoeff(Temp["t1"]), 3);
  EXPECT_EQ(R->getDimensionIndex(1)->getBlobCoeff(Temp["t2"]), 0);
  EXPECT_NE(R->getBlobDDRef(Temp["t1"]), nullptr);
  EXPECT_EQ(R->getBlobDDRef(Temp["t2"]), nullptr);
  DenseMap<unsigned, unsigned> Map{{Temp["t2"], Temp["t1"]}};
  EXPECT_TRUE(ByMap->replaceTempBlobs(Map));
  EXPECT_EQ(ByMap->getDimensionIndex(1)->getBlobCoeff(Temp["t1"]), 3);
  EXPECT_FALSE(ByMap->replaceTempBlobs(Map));
}

TEST_F(DDRefs, SingleNonLinearBlobReference) {
  struct Case {
    std::vector<unsigned> Levels;
    unsigned AtLeast;
    int Expected; // position in Levels, -1 for none
  } Cases[] = {
      {{0, 10}, 10, 1}, {{10, 10}, 10, -1}, {{0, 0}, 10, -1}, {{}, 10, -1},
      {{1, 3}, 2, 1},   {{2, 3}, 2, -1},    {{4, 0}, 2, 0},
  };
  const char *Names[] = {"t1", "t2"};
  for (const Case &C : Cases) {
    RegDDRef *R = memref("A", I32, {iv(1, 0)}, 50);
    R->removeAllBlobDDRefs();
    for (unsigned K = 0; K < C.Levels.size(); ++K)
      R->addBlobDDRef(Temp[Names[K]], C.Levels[K]);
    BlobDDRef *Expected = C.Expected < 0 ? nullptr : R->getBlobDDRef(Temp[Names[C.Expected]]);
    EXPECT_EQ(R->getSingleNonLinearBlobRef(C.AtLeast), Expected) << C.AtLeast;
    if (C.AtLeast == NonLinearLevel) {
      EXPECT_EQ(R->getSingleNonLinearBlobRef(), Expected);
    }
  }
}

TEST_F(DDRefs, NoAliasScopesAreMapped) {
  auto Node = [this](ArrayRef<Metadata *> Ops) { return MDNode::get(*Ctx, Ops); };
  MDNode *S1 = MDNode::getDistinct(*Ctx, {}), *S2 = MDNode::getDistinct(*Ctx, {});
  MDNode *S3 = MDNode::getDistinct(*Ctx, {});
  MDNode *NoAlias = Node({S1, S2}), *Scope = Node({S1}), *Other = Node({S2});
  RegDDRef *R = memref("A", I32, {iv(1, 0)});
  R->setMetadata(LLVMContext::MD_noalias, NoAlias);
  R->setMetadata(LLVMContext::MD_alias_scope, Scope);
  RegDDRef *Untouched = R->clone();
  Untouched->setMetadata(LLVMContext::MD_alias_scope, Other);
  RegDDRef *Addr = R->clone();
  Addr->setAddressOf(true);
  DenseMap<MDNode *, MDNode *> Map{{S1, S3}};
  for (RegDDRef *Ref : {R, Untouched, Addr})
    Ref->replaceNoAliasScopeInfo(Map);
  EXPECT_EQ(R->getMetadata(LLVMContext::MD_noalias), Node({S3, S2}));
  EXPECT_EQ(R->getMetadata(LLVMContext::MD_alias_scope), Node({S3}));
  EXPECT_EQ(Untouched->getMetadata(LLVMContext::MD_alias_scope), Other);
  EXPECT_EQ(Addr->getMetadata(LLVMContext::MD_noalias), NoAlias);
  RegDDRef *Same = Untouched->clone();
  Same->replaceNoAliasScopeInfo(DenseMap<MDNode *, MDNode *>());
  EXPECT_EQ(Same->getMetadata(LLVMContext::MD_noalias), Untouched->getMetadata(LLVMContext::MD_noalias));
}

} // namespace
