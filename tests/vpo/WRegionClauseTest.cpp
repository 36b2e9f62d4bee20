//===- WRegionClauseTest.cpp - Clause items, tables and print forms -------===//

#include "WRegionTestSupport.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

#include <functional>

using namespace llvm;
using namespace llvm::vpo;
using namespace wregion_test;

namespace {

// Checks the items that make up region clauses: how clause ids and operand lists are decoded into
// them, what they hold when first built, and how they print. Most tests fabricate a call whose
// arguments play the part of a clause's operands and hand its argument range to a reader. Readers
// report failure by a return value and leave the item unfilled. Print forms are compared as exact
// strings, spaces included, from tables of item makers. Some behavior hangs on command-line
// options, which are global to the process and so are switched back within the test.
struct ClauseItems : IRFixture {
  // A declaration without a body is enough, as the tests only compare its address and print its
  // name.
  Function *helper(StringRef Name) {
    return Function::Create(FunctionType::get(B.getVoidTy(), false), Function::ExternalLinkage,
                            Name, M.get());
  }
  /// A call whose operands the readers take as a clause's operands.
  CallInst *operands(ArrayRef<Value *> Values) {
    // The signature is built from the values at hand, so a list of any length and mix of types
    // gives a well-formed call.
    SmallVector<Type *, 8> Types;
    for (Value *V : Values)
      Types.push_back(V->getType());
    // The one name serves all calls. When it already exists, LLVM returns that function paired
    // with the requested type, so lists of different shapes can share it.
    FunctionCallee Callee =
        M->getOrInsertFunction("operands", FunctionType::get(B.getVoidTy(), Types, false));
    return B.CreateCall(Callee, Values);
  }
  // Finds the option by its string name. The cast is unchecked, so the name must belong to a bool
  // option. The assertion leaves only this helper, not the calling test.
  void setOption(StringRef Name, bool Value) {
    auto *Opt = static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup(Name));
    ASSERT_TRUE(Opt) << Name.str();
    Opt->setValue(Value);
  }
};

TEST_F(ClauseItems, MapAndReductionKindsFollowTheClauseIds) {
  // The map kinds are bit masks: TOFROM is 3, and ALWAYS adds 128, so ALWAYS_DELETE is 128 + 16 =
  // 144 and ALWAYS_TOFROM is 128 + 3 = 131. A clause that is no map, or an id outside the table
  // such as -1 or 100000, gives 0.
  const std::pair<int, unsigned> MapKinds[] = {
      {QUAL_OMP_FROM, 64},        {QUAL_OMP_TO, 32},          {QUAL_OMP_MAP_TO, 1},
      {QUAL_OMP_MAP_TOFROM, 3},   {QUAL_OMP_MAP_DELETE, 16},  {QUAL_OMP_MAP_ALWAYS_DELETE, 144},
      {QUAL_OMP_MAP_ALWAYS_TOFROM, 131}, {QUAL_OMP_PRIVATE, 0}, {-1, 0},  {100000, 0}};
  for (const auto &[Id, Kind] : MapKinds)
    EXPECT_EQ(MapItem::getMapKindFromClauseId(Id), Kind) << Id;
  // Pins the numeric ids, so that a shifted enumeration is noticed here.
  EXPECT_EQ(QUAL_OMP_FROM, 51);
  EXPECT_EQ(QUAL_OMP_TO, 152);

  // Two different ids lead to the same ADD kind: one from the reduction clause and one from the
  // in-reduction clause.
  EXPECT_EQ(ReductionItem::getKindFromClauseId(125), WRNReductionAdd);
  EXPECT_EQ(ReductionItem::getKindFromClauseId(60), WRNReductionAdd);
  EXPECT_EQ(ReductionItem::getKindFromClauseId(QUAL_OMP_INREDUCTION_SUB), WRNReductionSub);
  EXPECT_EQ(ReductionItem::getKindFromClauseId(QUAL_OMP_PRIVATE), WRNReductionError);
  EXPECT_EQ(ReductionItem::getClauseIdFromKind(WRNReductionSub), 136);
  EXPECT_EQ(ReductionItem::getClauseIdFromKind(WRNReductionUdr), 137);
  // The error kind has no clause, so the answer is -1 rather than some valid id.
  EXPECT_EQ(ReductionItem::getClauseIdFromKind(WRNReductionError), -1);
  // Round trip over the kinds from ADD to UDR, which relies on them being contiguous.
  for (unsigned K = WRNReductionAdd; K <= WRNReductionUdr; ++K) {
    const int Id = ReductionItem::getClauseIdFromKind(WRNReductionKind(K));
    EXPECT_EQ(ReductionItem::getKindFromClauseId(Id), K);
    // The in-reduction ids must follow the same order as the reduction ids, so one fixed offset
    // converts between them. With 125 and 60 as the ADD ids, SUB at 136 becomes 136 - 125 + 60 =
    // 71.
    EXPECT_EQ(ReductionItem::getKindFromClauseId(Id - QUAL_OMP_REDUCTION_ADD +
                                                 QUAL_OMP_INREDUCTION_ADD),
              K);
  }
  EXPECT_EQ(WRNDefaultmapBehaviorFromClauseID(QUAL_OMP_DEFAULTMAP_TOFROM), WRNDefaultmapToFrom);
  EXPECT_EQ(WRNDefaultmapBehaviorFromClauseID(QUAL_OMP_DEFAULTMAP_DEFAULT), WRNDefaultmapDefault);
  // An id that is no defaultmap clause gives Absent, which is kept apart from an explicit DEFAULT.
  EXPECT_EQ(WRNDefaultmapBehaviorFromClauseID(QUAL_OMP_MAP_TO), WRNDefaultmapAbsent);
}

TEST_F(ClauseItems, ArraySectionsAndVariableLengths) {
  Value *N = arg(0);
  struct Case {
    const char *Name;
    std::function<void(ReductionItem &)> Set;
    // IsVariable asks whether length or offset is unknown at compile time; in this table it is
    // true only for items that are sections.
    bool IsSection, IsVariable;
  };
  // For untyped items, having a dimension makes a section, and a non-constant lower bound or
  // length makes it variable. A non-constant stride does not count, and null bounds are taken as
  // not variable.
  const Case Cases[] = {
      {"untyped, no dims", [](ReductionItem &) {}, false, false},
      {"constant dims",
       [&](ReductionItem &R) { R.getArraySectionInfo().addDimension(i64(0), i64(8), i64(1)); },
       true, false},
      {"absent bounds", [&](ReductionItem &R) {
         R.getArraySectionInfo().addDimension(nullptr, nullptr, i64(1));
       }, true, false},
      {"variable stride only",
       [&](ReductionItem &R) { R.getArraySectionInfo().addDimension(i64(0), i64(8), N); }, true,
       false},
      {"variable length",
       [&](ReductionItem &R) { R.getArraySectionInfo().addDimension(i64(0), N, i64(1)); }, true,
       true},
      {"variable lower bound",
       [&](ReductionItem &R) { R.getArraySectionInfo().addDimension(N, i64(8), i64(1)); }, true,
       true},
      {"typed without offset", [&](ReductionItem &R) { R.setIsTyped(true); }, false, false},
      {"typed, offset 0",
       [&](ReductionItem &R) {
         R.setIsTyped(true);
         R.setNumElements(i32(4));
         // A constant offset of 0 starts at the beginning of the object, so this is no section.
         R.setArraySectionOffset(i64(0));
       },
       false, false},
      {"typed, offset 2",
       [&](ReductionItem &R) {
         R.setIsTyped(true);
         R.setNumElements(i32(4));
         // The same item with offset 2 starts past the beginning and becomes a section.
         R.setArraySectionOffset(i64(2));
       },
       true, false},
      {"typed, variable offset",
       [&](ReductionItem &R) {
         R.setIsTyped(true);
         R.setNumElements(i32(4));
         // An offset unknown at compile time might not be 0, so the item counts as a section and
         // as variable.
         R.setArraySectionOffset(N);
       },
       true, true},
      {"typed, variable count",
       [&](ReductionItem &R) {
         R.setIsTyped(true);
         // The offset of 2 already makes this a section; the non-constant count makes it variable.
         R.setNumElements(N);
         R.setArraySectionOffset(i64(2));
       },
       true, true},
      {"typed pointer to pointer", [&](ReductionItem &R) {
         R.setIsTyped(true);
         // Being a pointer to a pointer is enough for a section, with no offset set.
         R.setIsPointerToPointer(true);
         R.setNumElements(i32(1));
       }, true, false},
  };
  for (const Case &C : Cases) {
    // A fresh item per case, so that dimensions and flags do not carry over.
    ReductionItem R(arg(1), WRNReductionAdd);
    C.Set(R);
    EXPECT_EQ(R.getIsArraySection(), C.IsSection) << C.Name;
    EXPECT_EQ(R.getIsArraySectionWithVariableLengthOrOffset(), C.IsVariable) << C.Name;
  }
}

TEST_F(ClauseItems, ArraySectionDimensionsStayWithinTheOperands) {
  // Layout: the base, the number of dimensions, then lower bound, length and stride for each. Two
  // dimensions need 2 + 3 * 2 = 8 operands, and the second triple is 1, 2, 1.
  CallInst *Good = operands({arg(1), i64(2), i64(0), i64(4), i64(1), i64(1), i64(2), i64(1)});
  ArraySectionInfo Info;
  ASSERT_TRUE(Info.populateArraySectionDims(Good->arg_begin(), Good->arg_size()));
  ASSERT_EQ(Info.getArraySectionDims().size(), 2u);
  // LLVM constants are uniqued within a context, so comparing pointers compares values.
  EXPECT_EQ(Info.getArraySectionDims()[1].Length, i64(2));

  struct Case {
    const char *Name;
    CallInst *Call;
    // Passed apart from the call, so a row can claim fewer operands than the call has: 7 where the
    // count of 2 needs 8.
    unsigned N;
  };
  // The count comes from the operands themselves, so it has to be a constant, not negative, and
  // small enough for the operands at hand. A count of 2^40 must be refused before anything is
  // sized or read by it.
  const Case Bad[] = {
      {"fewer operands than the count needs", Good, 7},
      {"count too large", operands({arg(1), i64(1LL << 40), i64(0)}), 3},
      {"negative count", operands({arg(1), i64(-1), i64(0), i64(1), i64(1)}), 5},
      {"count not constant", operands({arg(1), arg(0), i64(0), i64(1), i64(1)}), 5},
      {"one operand", Good, 1},
  };
  for (const Case &C : Bad) {
    ArraySectionInfo Info;
    EXPECT_FALSE(Info.populateArraySectionDims(C.Call->arg_begin(), C.N)) << C.Name;
    // On failure no partial list may be left behind.
    EXPECT_TRUE(Info.getArraySectionDims().empty()) << C.Name;
  }
}

TEST_F(ClauseItems, NamedOperandsReadTheirSourceString) {
  // A null Init makes a global without an initializer, which has no string to read.
  auto Global = [&](Constant *Init) {
    return new GlobalVariable(*M, Init ? Init->getType() : B.getInt8Ty(), true,
                              GlobalValue::PrivateLinkage, Init, "name");
  };
  GlobalVariable *Full = Global(ConstantDataArray::getString(Ctx, "@x;f.c;10;3", true));
  // One object is reused for the extractions below, so each of them has to overwrite what the last
  // one left.
  OpndSrcInfoTy Info;
  Info.extractInfoFromGlobalString(Full);
  // The leading @ is dropped and the name ends at the first semicolon. With the option off, the
  // remaining fields stay empty.
  EXPECT_EQ(Info.getName(), "x");
  EXPECT_EQ(Info.getFileName(), "");
  setOption("vpo-paropt-parse-full-opnd-source-info", true);
  Info.extractInfoFromGlobalString(Full);
  EXPECT_EQ(Info.getName(), "x");
  EXPECT_EQ(Info.getFileName(), "f.c");
  EXPECT_EQ(Info.getLine(), "10");
  EXPECT_EQ(Info.getColumn(), "3");
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Info.print(OS); }),
            "Name: x, FileName: f.c, Line: 10, Column: 3");
  // Short strings, a declaration and a zero initializer give empty fields.
  for (GlobalVariable *G :
       {Global(ConstantDataArray::getString(Ctx, "@x", true)),
        Global(ConstantDataArray::getString(Ctx, "", true)), Global(nullptr),
        Global(ConstantAggregateZero::get(ArrayType::get(B.getInt8Ty(), 4)))}) {
    Info.extractInfoFromGlobalString(G);
    EXPECT_EQ(Info.getFileName(), "");
    EXPECT_EQ(Info.getColumn(), "");
    // The global is remembered even when its string yields no fields.
    EXPECT_EQ(Info.getSourceGlobal(), G);
  }
  Info.extractInfoFromGlobalString(Global(ConstantDataArray::getString(Ctx, "@x", true)));
  EXPECT_EQ(Info.getName(), "x");
  // Put back to off for later tests. Info holds just a name at this point.
  setOption("vpo-paropt-parse-full-opnd-source-info", false);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Info.print(OS); }), "Name: x");

  PrivateItem P(arg(1));
  EXPECT_EQ(P.getName(), "");
  P.getSourceInfo().extractInfoFromGlobalString(Full);
  // The item is told separately that it carries source information; the name is read once both
  // steps are done.
  P.setHasSourceInfo(true);
  EXPECT_EQ(P.getName(), "x");
}

TEST_F(ClauseItems, PreferListsAndNonPodHelpers) {
  CallInst *Ids = operands({i32(5), i32(3), i32(4), arg(0)});
  InteropActionItem Interop(arg(1));
  Interop.populatePreferList(Ids->arg_begin(), 1);
  // Id 5 is stored as 6.
  EXPECT_EQ(Interop.getPreferList(), ArrayRef<unsigned>({6}));
  EXPECT_EQ(Interop.getFlags(), 4u | 32u);
  // A second call appends to the list and ORs into the flags. Ids 3 and 4 are kept as they are,
  // the non-constant operand also becomes 6, and the bits 8 and 16 join 4 and 32.
  Interop.populatePreferList(Ids->arg_begin() + 1, 3);
  EXPECT_EQ(Interop.getPreferList(), ArrayRef<unsigned>({6, 3, 4, 6}));
  EXPECT_EQ(Interop.getFlags(), 4u | 8u | 16u | 32u);

  Function *Ctor = helper("ctor"), *Dtor = helper("dtor"), *Assign = helper("assign");
  Constant *Null = ConstantPointerNull::get(B.getPtrTy());
  // One operand list serves several item classes, which shows that each gives its own meaning to
  // the positions. A null pointer constant marks a helper that is absent.
  CallInst *Helpers = operands({Ctor, Null, Dtor});
  PrivateItem Priv(arg(1));
  // The result is the number of operands consumed, so a caller can step past them: 2 for a private
  // item, although 3 are available.
  EXPECT_EQ(Priv.parseNonPodFunctionArgs(Helpers->arg_begin(), 3), 2);
  EXPECT_EQ(Priv.getConstructor(), Ctor);
  EXPECT_EQ(Priv.getDestructor(), nullptr);
  FirstprivateItem Fpriv(arg(1));
  EXPECT_EQ(Fpriv.parseNonPodFunctionArgs(Helpers->arg_begin(), 3), 2);
  EXPECT_EQ(Fpriv.getCopyConstructor(), Ctor);
  LastprivateItem Lpriv(arg(1));
  // A lastprivate item takes three, in the order constructor, copy assignment, destructor. The
  // null in the middle therefore lands in the copy assignment.
  EXPECT_EQ(Lpriv.parseNonPodFunctionArgs(Helpers->arg_begin(), 3), 3);
  EXPECT_EQ(Lpriv.getConstructor(), Ctor);
  EXPECT_EQ(Lpriv.getCopyAssign(), nullptr);
  EXPECT_EQ(Lpriv.getDestructor(), Dtor);
  CopyprivateItem Cpriv(arg(1));
  CallInst *One = operands({Assign});
  EXPECT_EQ(Cpriv.parseNonPodFunctionArgs(One->arg_begin(), 1), 1);
  EXPECT_EQ(Cpriv.getCopyAssign(), Assign);
  // Past the bundle: nothing read.
  LastprivateItem Short(arg(1));
  // Three operands are needed and two are offered, so the result is -1 and even the constructor
  // that was in reach is not stored.
  EXPECT_EQ(Short.parseNonPodFunctionArgs(Helpers->arg_begin(), 2), -1);
  EXPECT_EQ(Short.getConstructor(), nullptr);
  // The count has to be tested before the operand pointer is touched, as it is null here.
  EXPECT_EQ(Priv.parseNonPodFunctionArgs(nullptr, 0), -1);

  LastprivateItem Conditional(arg(1));
  EXPECT_FALSE(Conditional.getIsConditional());
  Conditional.setIsConditional(true);
  EXPECT_TRUE(Conditional.getIsConditional());
}

TEST_F(ClauseItems, TypedItemsStartWithTheirConstructionValues) {
  PrivateItem P(arg(1));
  // Index 0 would be a valid record position, so -1 marks an item that has none yet.
  EXPECT_EQ(P.getPrivateRecordIndex(), -1);
  EXPECT_EQ(P.getSharedRecordIndex(), -1);
  EXPECT_FALSE(P.getIsPointerToPointer());
  EXPECT_EQ(P.getOrig<0>(), arg(1));
  EXPECT_EQ(P.getOrig<1>(), nullptr);
  setOption("vpo-paropt-use-device-ptr-is-default-by-ref", true);
  // The temporary is built while the option is on, so it picks up the by-reference default.
  EXPECT_TRUE(UseDevicePtrItem(arg(1)).getIsPointerToPointer());
  setOption("vpo-paropt-use-device-ptr-is-default-by-ref", false);
  EXPECT_TRUE(DependItem(arg(1)).getIsIn());
  // The value starts at 0 and is not taken from the constant 3 passed in.
  EXPECT_EQ(PermutationItem(i32(3)).getValue(), 0);

  Clause<MapItem> Maps;
  EXPECT_EQ(Maps.getClauseID(), QUAL_OMP_MAP_TO);
  // Adding a plain value makes the clause build the item itself, here with map kind 0 and no
  // chain.
  Maps.add(arg(1));
  EXPECT_EQ(Maps.back()->getMapKind(), 0u);
  EXPECT_TRUE(Maps.back()->getMapChain().empty());
  Maps.add(new MapItem(new MapAggrTy(arg(1), arg(1), i64(4))));
  // An item built from an aggregate entry has no single original value; its addresses live in the
  // chain, which starts with that one entry.
  EXPECT_EQ(Maps.back()->getOrig(), nullptr);
  EXPECT_EQ(Maps.back()->getMapChain().size(), 1u);
  Clause<ReductionItem> Reds;
  Reds.add(arg(1));
  // The kind is unknown when only a value is given, so it reads as an error until it is set.
  EXPECT_EQ(Reds.back()->getReductionKind(), WRNReductionError);
  SmallVector<Value *, 4> Vals = {arg(0), i32(1)};
  // The list is moved into the item, so Vals must not be read afterwards.
  DoacrossSinkItem Sink(std::move(Vals));
  EXPECT_EQ(Sink.getOrig(), nullptr);
  EXPECT_EQ(Sink.getValues().size(), 2u);
}

TEST_F(ClauseItems, NameTablesAnswerWithoutGrowing) {
  // Indexing a map with operator[] would insert an empty entry for an unknown key. Comparing sizes
  // shows that lookup leaves the table alone.
  const size_t Size = WRNDefaultName.size();
  EXPECT_EQ(WRNDefaultName.lookup(5), "");
  EXPECT_EQ(WRNDefaultName.size(), Size);
  EXPECT_EQ(WRNDefaultName.lookup(2), "SHARED");
  EXPECT_EQ(WRNScheduleName.lookup(92), "Distribute Static Even");
  EXPECT_EQ(WRNScheduleName.lookup(1), "");
  EXPECT_EQ(WRNLoopOrderName.lookup(1), "UNCONSTRAINED CONCURRENT");
  EXPECT_EQ(WRNDefaultmapBehaviorName.lookup(8), "PRESENT");
  EXPECT_EQ(WRNCancelName.lookup(0), "ERROR");
}

// Inherits the helpers for functions and operands and gives the print tests a suite name of their
// own.
struct PrintForms : ClauseItems {};

TEST_F(PrintForms, EveryItemClassPrintsItsForm) {
  Value *P = arg(1), *N = arg(0);
  Function *Ctor = helper("ctor"), *Dtor = helper("dtor"), *Assign = helper("assign");
  GlobalVariable *Named = new GlobalVariable(*M, ArrayType::get(B.getInt8Ty(), 4), true,
                                             GlobalValue::PrivateLinkage,
                                             ConstantDataArray::getString(Ctx, "@x;", true), "nm");
  // Sets what the typed form needs together: the flag, the type and the element count.
  auto Typed = [&](ItemTyped &I, Type *T, Value *Count) {
    I.setIsTyped(true);
    I.setTypedType(T);
    I.setNumElements(Count);
  };
  struct Row {
    const char *Name;
    // Returns a new item through the base class, so printing goes through virtual dispatch. The
    // loop below owns the result.
    std::function<ItemBase *()> Make;
    const char *Expected;
  };
  const Row Rows[] = {
      {"shared", [&] { return new SharedItem(P); }, "(ptr %p) "},
      {"typed private", [&] {
         auto *I = new PrivateItem(P);
         Typed(*I, B.getInt32Ty(), i32(1));
         return I;
       }, "TYPED(ptr %p, TYPE: i32, NUM_ELEMENTS: i32 1) "},
      {"pointer to pointer", [&] {
         auto *I = new PrivateItem(P);
         Typed(*I, B.getPtrTy(), i32(1));
         // The pointee type is printed beside the pointer type once this flag is set.
         I->setIsPointerToPointer(true);
         I->setPointeeType(B.getInt32Ty());
         return I;
       }, "PTR_TO_PTR,TYPED(ptr %p, TYPE: ptr, POINTEE_TYPE: i32, NUM_ELEMENTS: i32 1) "},
      {"modifiers", [&] {
         auto *I = new SharedItem(P);
         // The modifiers print in a fixed order, VARLEN before BYREF, whatever the order of the
         // setters.
         I->setIsByRef(true);
         I->setIsVarLen(true);
         I->setIsWILocal(true);
         return I;
       }, "VARLEN,BYREF,WILOCAL(ptr %p) "},
      {"named", [&] {
         auto *I = new FirstprivateItem(P);
         Typed(*I, B.getInt32Ty(), i32(1));
         // The string "@x;" supplies the name x, which is added at the end of the typed form.
         I->getSourceInfo().extractInfoFromGlobalString(Named);
         I->setHasSourceInfo(true);
         return I;
       }, "TYPED(ptr %p, TYPE: i32, NUM_ELEMENTS: i32 1, Name: x) "},
      {"non-POD private", [&] {
         auto *I = new PrivateItem(P);
         I->setIsNonPod(true);
         I->setConstructor(Ctor);
         return I;
       }, "NONPOD(ptr %p, CTOR: ptr @ctor, DTOR: UNSPECIFIED) "},
      {"F90 non-POD private", [&] {
         auto *I = new PrivateItem(P);
         I->setIsNonPod(true);
         // The Fortran form changes the prefix and labels the same constructor field CCTOR instead
         // of CTOR.
         I->setIsF90NonPod(true);
         I->setConstructor(Ctor);
         I->setDestructor(Dtor);
         return I;
       }, "F90_NONPOD(ptr %p, CCTOR: ptr @ctor, DTOR: ptr @dtor) "},
      {"non-POD typed firstprivate", [&] {
         auto *I = new FirstprivateItem(P);
         I->setIsNonPod(true);
         // When an item is both typed and non-POD, the typed part is nested inside and closed
         // before the helpers are listed.
         Typed(*I, B.getInt32Ty(), i32(2));
         I->setCopyConstructor(Ctor);
         return I;
       }, "NONPOD(TYPED(ptr %p, TYPE: i32, NUM_ELEMENTS: i32 2), CCTOR: ptr @ctor, DTOR: UNSPECIFIED) "},
      {"non-POD lastprivate", [&] {
         auto *I = new LastprivateItem(P);
         I->setIsNonPod(true);
         I->setCopyAssign(Assign);
         return I;
       }, "NONPOD(ptr %p, CTOR: UNSPECIFIED, COPYASSIGN: ptr @assign, DTOR: UNSPECIFIED) "},
      {"copyprivate", [&] {
         auto *I = new CopyprivateItem(P);
         I->setIsNonPod(true);
         return I;
       }, "NONPOD(ptr %p, COPYASSIGN: UNSPECIFIED) "},
      {"copyin", [&] { return new CopyinItem(P); }, "ptr %p"},
      {"task inscan reduction", [&] {
         auto *I = new ReductionItem(P, WRNReductionAdd);
         I->setIsTask(true);
         I->setIsInscan(true);
         I->setInscanIdx(1);
         return I;
       }, "(TASK, INSCAN<1>, ADD: ptr %p) "},
      {"array-section reduction", [&] {
         auto *I = new ReductionItem(P, WRNReductionMax);
         I->getArraySectionInfo().addDimension(i64(0), i64(8), i64(1));
         return I;
       }, "(MAX: ptr %p ARRAY SECTION INFO: ( Dims: ( i64 0, i64 8, i64 1 ))) "},
      {"typed reduction with offset", [&] {
         auto *I = new ReductionItem(P, WRNReductionMult);
         Typed(*I, B.getInt32Ty(), i32(4));
         I->setArraySectionOffset(i64(2));
         return I;
       }, "(MUL: TYPED(ptr %p, TYPE: i32, NUM_ELEMENTS: i32 4, OFFSET: i64 2) ) "},
      {"map chain", [&] {
         // The map type 35 prints in decimal and as 16 hex digits, since 35 is 0x23. The second
         // link is given no map type and shows UNSPECIFIED.
         auto *I = new MapItem(new MapAggrTy(P, P, i64(4), 35, nullptr, nullptr, true, 1));
         I->getMapChain().push_back(new MapAggrTy(P, P, i64(8)));
         I->setIsCGroupMem(true);
         return I;
       }, "CHAIN,CGROUP_MEM(<ptr %p, ptr %p, i64 4, 35 (0x0000000000000023), null, null> "
          "<ptr %p, ptr %p, i64 8, UNSPECIFIED, null, null> ) "},
      {"map without chain", [&] {
         auto *I = new MapItem(P);
         I->setIsFunctionPointer(true);
         return I;
       }, "FPTR(ptr %p) "},
      {"linear IV", [&] {
         auto *I = new LinearItem(P);
         I->setIsIV(true);
         I->setStep(i32(1));
         return I;
       }, "IV(ptr %p, i32 1) "},
      {"uniform", [&] { return new UniformItem(N); }, "(i32 %n) "},
      {"inclusive", [&] {
         auto *I = new InclusiveItem(P);
         I->setInscanIdx(2);
         return I;
       }, "(ptr %p INSCAN<2>) "},
      {"allocate", [&] {
         auto *I = new AllocateItem(P);
         // No allocator is set, and the form keeps its place with NULL.
         I->setAlignment(16);
         return I;
       }, "(Align(16), ptr %p, NULL) "},
      {"aligned", [&] {
         auto *I = new AlignedItem(P);
         I->setAlignment(32);
         I->setIsPointerToPointer(true);
         return I;
       }, "PTR_TO_PTR(ptr %p, 32) "},
      {"nontemporal", [&] {
         auto *I = new NontemporalItem(P);
         I->setIsF90DopeVector(true);
         return I;
       }, "F90_DV(ptr %p) "},
      {"livein", [&] {
         auto *I = new LiveinItem(P);
         I->setIsSubObject(true);
         return I;
       }, "SUBOBJ(ptr %p) "},
      {"data", [&] {
         auto *I = new DataItem(P);
         I->setIsTyped(true);
         // Data items take an element type of their own, not the typed type used by the clauses
         // above.
         I->setElementType(B.getFloatTy());
         I->setNumElements(i64(16));
         I->setHint(3);
         return I;
       }, "(ptr %p, TYPE: float, NUM_ELEMENTS: i64 16, HINT: 3) "},
      {"typed depend", [&] {
         auto *I = new DependItem(P);
         I->setIsByRef(true);
         I->setIsTyped(true);
         I->setTypedType(B.getInt32Ty());
         I->setNumElements(i64(2));
         return I;
       }, "BYREF,TYPED(ptr %p, TYPE: i32, NUM_ELEMENTS: i64 2) "},
      {"doacross", [&] {
         // A space follows each value, which leaves one before the closing parenthesis.
         SmallVector<Value *, 4> V = {N, i32(1)};
         return new DoacrossSinkItem(std::move(V));
       }, "(i32 %n i32 1 ) "},
      {"flush", [&] { return new FlushItem(P); }, "(ptr %p) "},
      {"detach", [&] { return new DetachItem(P); }, "(ptr %p) "},
  };
  for (const Row &R : Rows) {
    std::unique_ptr<ItemBase> I(R.Make());
    EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { I->print(OS, true); }), R.Expected)
        << R.Name;
  }

  SubdeviceItem Sub;
  Sub.setValues(P, N, nullptr, P);
  // The form contains raw addresses that change from run to run, so only stable parts are tested:
  // the prefix and the null third value as 0x0.
  const std::string Text = printed([&](formatted_raw_ostream &OS) { Sub.print(OS, true); });
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(Text.rfind("SUBDEVICE(0x", 0), 0u) << Text;
  EXPECT_NE(Text.find(", 0x0, "), std::string::npos) << Text;

  InteropActionItem Init(P);
  Init.setActionKind(InteropActionItem::ActionInit);
  Init.setFlags(InteropActionItem::FlagTarget);
  CallInst *Ids = operands({i32(3), i32(9)});
  // Id 3 is kept and 9 is stored as 6, so the list prints as 3 and 6.
  Init.populatePreferList(Ids->arg_begin(), 2);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Init.printIndented(OS, 1); }),
            "  INIT clause (size=1): (ptr %p)  TARGET PREFER_TYPE < 3 (OpenCL) 6 (VANTIR) > \n");
  InteropActionItem Use(P);
  // Without flags or a prefer list, nothing follows the operand but the closing space.
  Use.setActionKind(InteropActionItem::ActionUse);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Use.printIndented(OS, 0); }),
            "USE clause (size=1): (ptr %p) \n");
}

TEST_F(PrintForms, SchedulesAndContainers) {
  ScheduleClause S;
  // A schedule that was never set is silent at verbosity 0.
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { S.print(OS, 1, 0); }), "");
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { S.print(OS, 1, 1); }),
            "  SCHEDULE clause: UNSPECIFIED\n");
  S.setKind(WRNScheduleDynamic);
  S.setChunkExpr(i32(4));
  S.setChunk(4);
  S.setIsSchedMonotonic(true);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { S.print(OS, 0, 0); }),
            "SCHEDULE clause: Dynamic (MONOTONIC ), ChunkSize: i32 4\n");
  // The kind also picks the label, which turns from SCHEDULE into DIST_SCHEDULE.
  S.setKind(WRNScheduleDistributeStatic);
  // The expression i32 4 is still set, yet the size prints as UNSPECIFIED: a chunk of 0 overrides
  // it in the output.
  S.setChunk(0);
  S.setIsSchedMonotonic(false);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { S.print(OS, 0, 0); }),
            "DIST_SCHEDULE clause: Distribute Static (), ChunkSize: UNSPECIFIED\n");

  Clause<SharedItem> Shared;
  // Starts as true, so the false tested below must come from print, which tells the caller whether
  // a line was written.
  bool Wrote = true;
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Wrote = Shared.print(OS, 1, 0); }), "");
  EXPECT_FALSE(Wrote);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Wrote = Shared.print(OS, 1, 1); }),
            "  SHARED clause: UNSPECIFIED\n");
  EXPECT_TRUE(Wrote);
  // Items print in the order they were added, and the clause line gains a size.
  Shared.add(arg(1));
  Shared.add(arg(0));
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Shared.print(OS, 0, 0); }),
            "SHARED clause (size=2): (ptr %p) (i32 %n) \n");
  Clause<ReductionItem> Red;
  Red.add(new ReductionItem(arg(1), WRNReductionBor));
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Red.print(OS, 0, 0); }),
            "REDUCTION clause (size=1): (BOR: ptr %p) \n");
  Clause<MapItem> Map;
  // An empty map clause uses the plain label MAP, though its default clause id is MAP_TO.
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Map.print(OS, 0, 1); }),
            "MAP clause: UNSPECIFIED\n");
  // The interop actions print their own lines; empty, they still count.
  Clause<InteropActionItem> Actions;
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Wrote = Actions.print(OS, 0, 1); }), "");
  EXPECT_TRUE(Wrote);
}

} // namespace
