//===- WRegionParse.cpp - Clauses of a region from operand bundles --------===//
//
// Each clause bundle of an entry directive lands in the region: scalar
// clauses in its fields, list clauses as items of its containers. The
// bundles come from our own passes, but nothing here trusts them: before a
// reader touches a member or an operand it checks that the kind holds the
// member (the kind table, WRegionKinds.def) and that the operands are there;
// a failing check is an error diagnostic at the entry directive, and the
// clause is skipped.
//
//===----------------------------------------------------------------------===//

#include "WRegionInfo/WRegion.h"

#include "Utils/ClauseSpecifier.h"
#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "HLInst.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

#include <array>
#include <bitset>
#include <initializer_list>
#include <type_traits>

using namespace llvm;
using namespace llvm::vpo;

namespace {

using K = WRegionNode;
using CM = ClauseModifier;

/// Every member a kind can hold: those of WRegionMembers.def and those
/// with accessors of their own (WRN_SPECIAL_* of WRegionKinds.h).
enum MemberId : unsigned {
// Each row of WRegionMembers.def becomes one enumerator here, whatever its sort, so the order of
// the rows fixes the values. The values serve as bit positions in MemberSet and nothing in this
// code depends on a particular one.
#define WRN_REF(NAME, TYPE, CLAUSE) M_##NAME,
#define WRN_SCALAR(NAME, TYPE, CLAUSE) M_##NAME,
#define WRN_VECTOR(NAME, ELEM, ADD, CLAUSE) M_##NAME,
#include "WRegionInfo/WRegionMembers.def"
  M_WRNLoopInfo,
  M_Defaultmap,
  M_UncollapsedNDRange,
  M_HasTeamsReduction,
  M_UserLockName,
  M_OrderedFlags,
  M_TaskNowait,
  // Has to stay the last enumerator, because it gives MemberSet its width. A new member with
  // accessors of its own goes above it.
  M_COUNT
};

using MemberSet = std::bitset<M_COUNT>;

/// The members each kind holds, read from its row of WRegionKinds.def; the
/// taskloop also holds those of the task it derives from.
const std::array<MemberSet, K::WRN_KIND_COUNT> &kindMembers() {
  // The lambda runs once, on the first call, and later calls return the same table. Kinds without
  // a row keep an empty set, so need() rejects any clause on them.
  static const std::array<MemberSet, K::WRN_KIND_COUNT> Table = [] {
    std::array<MemberSet, K::WRN_KIND_COUNT> T{};
    auto Set = [&T](unsigned Kind, std::initializer_list<unsigned> Members) {
      for (unsigned M : Members)
        T[Kind].set(M);
    };
// The four row macros keep the member name and drop the other arguments, since the table records
// only whether a member exists. The comma at the end of each expansion lets the rows of a kind
// join into one braced list for Set.
#define WRN_R(NAME) M_##NAME,
#define WRN_S(NAME, INIT) M_##NAME,
#define WRN_V(NAME, ADD) M_##NAME,
#define WRN_H(NAME) M_##NAME,
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS) Set(ID, {MEMBERS});
#include "WRegionInfo/WRegionKinds.def"
#undef WRN_R
#undef WRN_S
#undef WRN_V
#undef WRN_H
    // Must come after the include above, because it reads the task row that the include fills. The
    // OR adds the task's members and leaves the taskloop's own bits in place.
    T[K::WRN_KIND_WRNTaskloopNode] |= T[K::WRN_KIND_WRNTaskNode];
    return T;
  }();
  return Table;
}

// Recognises the null pointer constant only. An integer zero is not null here, which matters for
// operands that may legitimately be the constant 0.
bool isNullOperand(const Value *V) { return !V || isa<ConstantPointerNull>(V); }

/// The constant of a `ConstantInt` operand, zero-extended (its low 64 bits
/// when wider).
uint64_t constantOf(const ConstantInt *C) { return C->getValue().getLoBits(64).getZExtValue(); }

/// The reader of one clause bundle: the region, the tag and the operands.
class ClauseReader {
public:
  // The reader keeps references to the region and the specifier and a bare pointer to the
  // operands, so it must not outlive the bundle being parsed. Args may be null: handleQual passes
  // null with N of 0, and handleQualOpnd passes null with N of 1 because it holds the operand
  // itself.
  ClauseReader(WRegionNode &W, const ClauseSpecifier &Spec, const Use *Args, unsigned N)
      : W(W), Spec(Spec), Args(Args), N(N) {}

  /// Whether the kind holds `M`; reports the clause as unsupported if not.
  bool need(MemberId M) const {
    // The range test comes first because the kind is used as an index into a fixed array. Callers
    // use need() as a gate before they touch a member's accessor, and a false result means that
    // the diagnostic has already been requested.
    if (W.getWRegionKindID() < K::WRN_KIND_COUNT && kindMembers()[W.getWRegionKindID()].test(M))
      return true;
    unsupported();
    return false;
  }
  void unsupported() const {
    // A negative id marks a tag that the specifier did not recognise. There is no clause to name
    // then, so the message quotes the tag text itself.
    if (Spec.getId() < 0) {
      error(Twine("unknown clause \"") + Spec.getFullName() + "\"");
      return;
    }
    error(Twine("clause ") + WRegionNode::errorClause(Spec.getId()) + " is not supported on the " +
          W.getSourceName() + " construct");
  }
  /// Reports a bundle of the wrong shape.
  void malformed(const Twine &Why) const {
    error(Twine("malformed clause \"") + Spec.getFullName() + "\" on the " + W.getSourceName() +
          " construct: " + Why);
  }
  void error(const Twine &Message) const {
    // Without an entry directive there is no place to attach the diagnostic, and the message is
    // dropped. Callers still skip the clause, as they go by the returned value and not by whether
    // something was printed.
    if (const Instruction *Entry = W.getEntryDirective())
      WRegionUtils::reportError(Entry, Message);
  }

  /// At least `Min` operands; reports the clause otherwise.
  bool atLeast(unsigned Min) const {
    // Typical use is `if (!atLeast(k)) return;` ahead of arg(0) to arg(k - 1). With N of 2 and Min
    // of 4 the report says that it has 2 operands where at least 4 are needed; N of 0 gets a
    // wording of its own.
    if (N >= Min)
      return true;
    if (N == 0)
      malformed("it has no operands");
    else
      malformed(Twine("it has ") + Twine(N) + " operands where at least " + Twine(Min) +
                " are needed");
    return false;
  }
  Value *arg(unsigned I) const { return Args[I].get(); }
  /// The integer constant operand `I`, or null with the clause reported.
  const ConstantInt *constantArg(unsigned I, StringRef What) const {
    if (auto *C = dyn_cast<ConstantInt>(arg(I)))
      return C;
    malformed(Twine(What) + " is not a constant integer");
    return nullptr;
  }
  bool has(CM M) const { return Spec.has(M); }
  int id() const { return Spec.getId(); }

  // Writes each flag both ways, so a missing modifier sets false and does not leave an earlier
  // value. The map, linear, depend and reduction readers do not call this; they set the flags that
  // they need themselves.
  void applyCommonFlags(ItemTyped *I) const {
    I->setIsImplicit(has(CM::Implicit));
    I->setIsCompilerGenerated(has(CM::CompilerGenerated));
    I->setIsSubObject(has(CM::Subobj));
    I->setIsByRef(has(CM::ByRef));
    I->setIsF90DopeVector(has(CM::F90DopeVector));
    I->setIsWILocal(has(CM::WILocal));
  }

  /// The HIR reference of operand `I` over the loop optimiser's form; null
  /// over LLVM IR.
  loopopt::RegDDRef *hirRef(unsigned I) const {
    const SmallVectorImpl<loopopt::RegDDRef *> &Refs = W.getBundleDDRefs();
    return I < Refs.size() ? Refs[I] : nullptr;
  }
  /// Gives `Item` of `C` the HIR reference of operand `I` when the
  /// container's clause takes them.
  template <typename ItemT>
  void setOrigHIR(const Clause<ItemT> &C, ItemTyped *Item, unsigned I) const {
    // Asks the container's clause id, not the id of the bundle, so the reader must call
    // setClauseID on the container before it adds items and gets here.
    if (WRegionUtils::supportsRegDDRefs(C.getClauseID()))
      Item->setOrigHIR(hirRef(I));
  }

  /// The pointer type of the module's default address space.
  Type *defaultPointerType() const {
    // Needs an entry directive, since both the context and the module come from it. The readers
    // call it for PTR_TO_PTR items, whose type operand describes the pointee while the item itself
    // is a pointer.
    const Instruction *Entry = W.getEntryDirective();
    LLVMContext &Ctx = Entry->getContext();
    return PointerType::get(Ctx, WRegionUtils::getDefaultAS(Entry->getModule()));
  }

  template <typename ItemT> void readPlainListInto(Clause<ItemT> &C);
  template <typename ItemT> void readPrivatisation(Clause<ItemT> &C);
  void readReduction(Clause<ReductionItem> &C, bool IsInReduction);
  void readMap(Clause<MapItem> &C, unsigned MapKind);
  void readLinear(Clause<LinearItem> &C);
  void readDepend(Clause<DependItem> &C, bool IsIn);
  void readSchedule(ScheduleClause &S, WRNScheduleKind Kind);
  void readInit(Clause<InteropActionItem> &C);
  template <typename ItemT> void readInclusiveExclusive(Clause<ItemT> &C);
  template <typename ItemT> void readConstInt(Clause<ItemT> &C, int ClauseId);
  template <typename ItemT> void readDoacross(Clause<ItemT> &C);
  void readPositions(PositionSetTy &Set, StringRef What);
  void readAllocate();
  void readAligned();
  void readNormalized(bool IsIV);
  void readNDRange();
  void readCancellationPoints();

  // Region being filled. The reader changes it through its accessors and through the containers
  // handed to the read methods.
  WRegionNode &W;
  const ClauseSpecifier &Spec;
  const Use *Args;
  unsigned N;
};

// Reads a clause whose operands are plain items, one per operand, unless a modifier says that the
// bundle describes a single item. In those cases the loop returns during its first pass, so the
// operands that follow never become items of their own.
template <typename ItemT> void ClauseReader::readPlainListInto(Clause<ItemT> &C) {
  const int Id = id();
  // The two address clauses share the containers of the matching pointer clauses, so the container
  // is given the pointer clause's id whichever of the two arrives.
  C.setClauseID(Id == QUAL_OMP_HAS_DEVICE_ADDR   ? QUAL_OMP_IS_DEVICE_PTR
                : Id == QUAL_OMP_USE_DEVICE_ADDR ? QUAL_OMP_USE_DEVICE_PTR
                                                 : Id);
  for (unsigned I = 0; I < N; ++I) {
    C.add(arg(I));
    ItemT *Item = C.back();
    applyCommonFlags(Item);
    // The source-info and pointer-to-pointer flags must be set before the TYPED branch below,
    // because parseTypeNumElementsSourceInfoFromArgs reads them to decide how many operands to
    // expect and how to take the type.
    Item->setHasSourceInfo(has(CM::Named));
    Item->setIsPointerToPointer(has(CM::PtrToPtr));
    Item->setIsCptr(has(CM::CPtr));
    if constexpr (std::is_same_v<ItemT, UseDevicePtrItem>) {
      // Since the container is shared, this flag on the item is what still tells use_device_addr
      // from use_device_ptr.
      if (Id == QUAL_OMP_USE_DEVICE_ADDR) {
        Item->setIsUseDeviceAddr(true);
        // The operands after the first describe its array section.
        if (has(CM::ArrSect))
          return;
      }
    }
    if (has(CM::Typed)) {
      Item->setIsTyped(true);
      W.parseTypeNumElementsSourceInfoFromArgs(Args + I + 1, N - I - 1, Item);
      return;
    }
  }
}

// Shared by private, firstprivate, lastprivate and copyprivate. A TYPED or non-POD bundle
// describes exactly one item; otherwise each non-null operand is an item of its own, and the
// modifiers of the bundle apply to all of them.
template <typename ItemT> void ClauseReader::readPrivatisation(Clause<ItemT> &C) {
  C.setClauseID(id());
  const bool NonPod = has(CM::NonPod) || has(CM::F90NonPod);
  // Has to run on an item before its operands are parsed, because the typed, source-info and
  // dope-vector flags steer that parsing.
  auto ApplyFlags = [&](ItemT *Item) {
    applyCommonFlags(Item);
    if constexpr (std::is_same_v<ItemT, LastprivateItem>)
      Item->setIsConditional(has(CM::Conditional));
    Item->setIsNonPod(NonPod);
    Item->setIsTyped(has(CM::Typed));
    Item->setIsVarLen(has(CM::VarLen));
    Item->setHasSourceInfo(has(CM::Named));
    Item->setIsF90NonPod(has(CM::F90NonPod));
  };
  // An item that is null is skipped without a diagnostic, together with its type operands and
  // helpers; an empty bundle is reported by atLeast.
  if (NonPod || has(CM::Typed)) {
    // One item, followed by its TYPED operands and its helper functions.
    if (!atLeast(1) || isNullOperand(arg(0)))
      return;
    C.add(arg(0));
    ItemT *Item = C.back();
    ApplyFlags(Item);
    setOrigHIR(C, Item, 0);
    // The helper functions start where the type operands end. A TYPED bundle with source info uses
    // three, so the helpers begin at operand 4; a non-POD bundle without TYPED uses none, and they
    // begin at operand 1.
    const unsigned Consumed = W.parseTypeNumElementsSourceInfoFromArgs(Args + 1, N - 1, Item);
    if (NonPod && Item->parseNonPodFunctionArgs(Args + 1 + Consumed, N - 1 - Consumed) < 0)
      malformed("the non-POD helper functions are missing");
    return;
  }
  // Positions in the bundle are kept although nulls are skipped: setOrigHIR gets I, not the number
  // of items added, so that an item still pairs with the reference of its own operand.
  for (unsigned I = 0; I < N; ++I) {
    if (isNullOperand(arg(I)))
      continue;
    C.add(arg(I));
    ApplyFlags(C.back());
    setOrigHIR(C, C.back(), I);
  }
}

// Reads reduction and in_reduction bundles in two layouts: one array-section item, or a run of
// items of equal width. The width follows from the modifiers alone, so the operands carry no
// separators.
void ClauseReader::readReduction(Clause<ReductionItem> &C, bool IsInReduction) {
  // One id stands for the container whatever the operator is. The operator is kept in each item
  // through setReductionKind, so bundles with different operators can share the container.
  C.setClauseID(QUAL_OMP_REDUCTION_ADD);
  if (has(CM::Task) && !W.canHaveReductionTask())
    error(Twine("reduction(task) is not supported on the ") + W.getSourceName() + " construct.");
  unsigned Count = N;
  uint64_t InscanIdx = 0;
  if (has(CM::Inscan)) {
    if (!W.canHaveReductionInscan())
      error(Twine("reduction(inscan) is not supported on the ") + W.getSourceName() +
            " construct.");
    if (!atLeast(2))
      return;
    // The inscan id is the last operand of the bundle and applies to every item in it. It is read
    // first and taken off Count, so that the code below does not mistake it for an item or a
    // helper function.
    const ConstantInt *Idx = constantArg(N - 1, "the inscan id");
    if (!Idx)
      return;
    InscanIdx = constantOf(Idx);
    --Count;
  }
  const WRNReductionKind Kind = ReductionItem::getKindFromClauseId(id());
  const bool IsUDR = Kind == WRNReductionUdr;
  auto Common = [&](ReductionItem *R) {
    R->setReductionKind(Kind);
    R->setIsUnsigned(has(CM::Unsigned));
    R->setIsComplex(has(CM::Complex));
    R->setIsInReduction(IsInReduction);
    R->setIsTask(has(CM::Task));
    R->setIsInscan(has(CM::Inscan));
    R->setInscanIdx(InscanIdx);
    R->setIsByRef(has(CM::ByRef));
    R->setIsSubObject(has(CM::Subobj));
    R->setIsWILocal(has(CM::WILocal));
  };
  // Takes four consecutive operands in a fixed order: constructor, destructor, combiner,
  // initializer. An operand that is not directly a Function, such as a null pointer, stores null
  // for that helper. The caller must have checked that First + 3 is in range.
  auto SetUDR = [&](ReductionItem *R, unsigned First) {
    R->setConstructor(dyn_cast<Function>(arg(First)));
    R->setDestructor(dyn_cast<Function>(arg(First + 1)));
    R->setCombiner(dyn_cast<Function>(arg(First + 2)));
    R->setInitializer(dyn_cast<Function>(arg(First + 3)));
  };

  if (has(CM::ArrSect)) {
    if (Count == 0 || isNullOperand(arg(0)))
      return;
    // Counts the operands of the section without the inscan id. A TYPED section has item, type
    // carrier, element count and offset, then the source info if NAMED; a user-defined reduction
    // adds four functions. TYPED, NAMED and user-defined together need 4 + 1 + 4 = 9.
    const unsigned Needed = (has(CM::Typed) ? 4 + has(CM::Named) : 2) + (IsUDR ? 4 : 0);
    if (Count < Needed) {
      malformed("the array section is missing operands");
      return;
    }
    C.add(arg(0));
    ReductionItem *R = C.back();
    Common(R);
    setOrigHIR(C, R, 0);
    R->setIsPointerToPointer(has(CM::PtrToPtr));
    // The helpers are found from the end, which works with or without the type operands. For the
    // nine-operand layout above, Count - 4 is 5, so they are operands 5 to 8, just after the
    // source info in operand 4.
    if (IsUDR)
      SetUDR(R, Count - 4);
    if (has(CM::Typed)) {
      R->setIsTyped(true);
      // The type travels as the type of a carrier operand, whose value is not used. With
      // PTR_TO_PTR it is the type pointed to, so it is stored as the pointee type, and the item's
      // own type becomes a pointer.
      Type *T = arg(1)->getType();
      if (has(CM::PtrToPtr)) {
        R->setPointeeType(T);
        T = defaultPointerType();
      }
      R->setTypedType(T);
      R->setNumElements(arg(2));
      R->setArraySectionOffset(arg(3));
      if (has(CM::Named)) {
        R->setHasSourceInfo(true);
        if (auto *G = dyn_cast<GlobalVariable>(arg(4)))
          R->getSourceInfo().extractInfoFromGlobalString(G);
      }
    } else if (!R->getArraySectionInfo().populateArraySectionDims(Args, Count)) {
      malformed("the array-section dimensions go beyond the operands");
    }
    return;
  }

  for (unsigned I = 0; I < Count;) {
    if (isNullOperand(arg(I))) {
      ++I;
      continue;
    }
    // Operands per item: 1 when plain, 3 when TYPED, 4 when also NAMED, and four more for a
    // user-defined reduction. A TYPED user-defined item without a name therefore spans 3 + 4 = 7
    // operands.
    unsigned Step = 1;
    if (has(CM::Typed))
      Step = has(CM::Named) ? 4 : 3;
    if (IsUDR)
      Step += 4;
    // Written as a subtraction from Count, which cannot wrap because the loop guarantees I <
    // Count. Items read before the incomplete one stay in the container.
    if (Step > Count - I) {
      malformed("an item is missing operands");
      return;
    }
    C.add(arg(I));
    ReductionItem *R = C.back();
    Common(R);
    setOrigHIR(C, R, I);
    R->setIsF90DopeVector(has(CM::F90DopeVector));
    // Offset from the item to its first helper function. It moves past the type operands when they
    // are present, to 3, or to 4 with source info.
    unsigned Next = 1;
    if (has(CM::Typed)) {
      R->setIsTyped(true);
      R->setTypedType(arg(I + 1)->getType());
      Value *E = arg(I + 2);
      // For a Fortran dope vector the second type operand is used for its type, which becomes the
      // pointee type. The element count is then replaced by the constant 1.
      if (has(CM::F90DopeVector)) {
        R->setPointeeType(E->getType());
        E = ConstantInt::get(Type::getInt32Ty(E->getContext()), 1);
      }
      R->setNumElements(E);
      // This layout has no offset operand, so the offset is set explicitly to a 32-bit zero. Users
      // of the item find an offset value in both the array-section form and this one.
      R->setArraySectionOffset(ConstantInt::get(Type::getInt32Ty(E->getContext()), 0));
      Next = 3;
      if (has(CM::Named)) {
        R->setHasSourceInfo(true);
        if (auto *G = dyn_cast<GlobalVariable>(arg(I + 3)))
          R->getSourceInfo().extractInfoFromGlobalString(G);
        Next = 4;
      }
    }
    if (IsUDR)
      SetUDR(R, I + Next);
    I += Step;
  }
}

// Tells apart four layouts: an array section, a three-operand aggregate link, a link with an
// explicit map type (four or six operands), and a plain list. A link either starts a map item or
// extends the item read last, so the bundles of one chain must follow each other in order.
void ClauseReader::readMap(Clause<MapItem> &C, unsigned MapKind) {
  // The container has one id for all map clauses, as well as for the to and from clauses. The
  // direction is in each item's map kind, to which the modifier bits below are added.
  C.setClauseID(QUAL_OMP_MAP_TO);
  if (has(CM::Always))
    MapKind |= MapItem::WRNMapAlways;
  if (has(CM::Close))
    MapKind |= MapItem::WRNMapClose;
  if (has(CM::Present))
    MapKind |= MapItem::WRNMapPresent;

  if (has(CM::ArrSect)) {
    if (!atLeast(1))
      return;
    C.add(arg(0));
    MapItem *M = C.back();
    M->setMapKind(MapKind);
    M->setIsByRef(has(CM::ByRef));
    if (!M->getArraySectionInfo().populateArraySectionDims(Args, N))
      malformed("the array-section dimensions go beyond the operands");
    return;
  }

  const bool Aggregate = has(CM::AggrHead) || has(CM::Aggr);
  MapAggrTy *Link = nullptr;
  // Three operands alone could also be a plain list of three items, so the aggregate modifier is
  // required. With four or six operands it is the integer constant in operand 3 that gives the
  // link away.
  if (N == 3 && Aggregate) {
    Link = new MapAggrTy(arg(0), arg(1), arg(2));
  } else if ((N == 4 || N == 6) && isa<ConstantInt>(arg(3))) {
    Constant *Name = nullptr, *Mapper = nullptr;
    if (N == 6) {
      // Turns a null constant into a null pointer, so that a placeholder for the name or the
      // mapper counts as absent. A value that is not a constant is treated the same way.
      auto NonNull = [](Value *V) -> Constant * {
        auto *C = dyn_cast<Constant>(V);
        return C && !C->isNullValue() ? C : nullptr;
      };
      Name = NonNull(arg(4));
      Mapper = NonNull(arg(5));
    }
    // takeMapAggrNumber is called for links with an explicit map type and for no others, so
    // three-operand links do not use up a number.
    Link = new MapAggrTy(arg(0), arg(1), arg(2), constantOf(cast<ConstantInt>(arg(3))), Name,
                         Mapper, /*HasExplicitMapType=*/true, W.takeMapAggrNumber());
  }
  // No link was recognised, so each operand is a map item of its own with the same kind.
  if (!Link) {
    for (unsigned I = 0; I < N; ++I) {
      C.add(arg(I));
      C.back()->setMapKind(MapKind);
      C.back()->setIsByRef(has(CM::ByRef));
    }
    return;
  }
  // An explicit map type starts an item by default, and CHAIN or AGGR turns that off. A
  // three-operand link has no such default: it starts an item with AGGRHEAD and otherwise extends
  // one.
  const bool StartsItem =
      has(CM::AggrHead) || (Link->HasExplicitMapType && !has(CM::Chain) && !has(CM::Aggr));
  MapItem *Item;
  if (StartsItem) {
    Item = new MapItem(Link);
    // The item's original value is the base pointer of its first link. Links added later do not
    // change it.
    Item->setOrig(Link->BasePtr);
    Item->setIsByRef(has(CM::ByRef));
    Item->setIsFunctionPointer(has(CM::FPtr));
    Item->setIsCGroupMem(has(CM::CGroupMem));
    Item->setIsVarLen(has(CM::VarLen));
    Item->setIsImplicit(has(CM::Implicit));
    Item->setIsCompilerGenerated(has(CM::CompilerGenerated));
    Item->setIsSubObject(has(CM::Subobj));
    C.add(Item);
  } else {
    // Must be tested before back() is used. The link has not been handed to an item yet, so it is
    // freed here.
    if (C.empty()) {
      delete Link;
      malformed("a map-chain link has no map item before it");
      return;
    }
    Item = C.back();
    Item->getMapChain().push_back(Link);
  }
  // Reached for both new and extended items, so a later link sets the kind of the whole item again
  // from its own bundle.
  Item->setMapKind(MapKind);
}

// The last operand is the step and is shared by all items of the bundle, so the loop stops one
// short of it. A bundle that holds just a step adds no item.
void ClauseReader::readLinear(Clause<LinearItem> &C) {
  C.setClauseID(QUAL_OMP_LINEAR);
  if (!atLeast(1))
    return;
  Value *Step = arg(N - 1);
  for (unsigned I = 0; I + 1 < N; ++I) {
    if (isNullOperand(arg(I))) {
      if (has(CM::Typed))
        return;
      continue;
    }
    // TYPED: the item, its type carrier and element count, then the step.
    if (has(CM::Typed) && I + 4 > N) {
      malformed("the item is missing its type operands");
      return;
    }
    C.add(arg(I));
    LinearItem *L = C.back();
    L->setStep(Step);
    L->setIsByRef(has(CM::ByRef));
    L->setIsImplicit(has(CM::Implicit));
    L->setIsCompilerGenerated(has(CM::CompilerGenerated));
    L->setIsSubObject(has(CM::Subobj));
    L->setIsIV(has(CM::IV));
    L->setIsPointerToPointer(has(CM::PtrToPtr));
    setOrigHIR(C, L, I);
    // The step's reference sits at the step's operand position. It is null over LLVM IR, where
    // setStep alone carries the step.
    L->setStepHIR(hirRef(N - 1));
    if (has(CM::Typed)) {
      L->setIsTyped(true);
      Type *T = arg(I + 1)->getType();
      if (has(CM::PtrToPtr)) {
        L->setPointeeType(T);
        T = defaultPointerType();
      }
      L->setTypedType(T);
      L->setNumElements(arg(I + 2));
      // A TYPED bundle holds one item. Going on would take its type carrier and element count for
      // further items.
      return;
    }
  }
}

void ClauseReader::readDepend(Clause<DependItem> &C, bool IsIn) {
  // The in, out and inout forms share the container and this id. What separates them afterwards is
  // the item's IsIn flag, which is false for both out and inout.
  C.setClauseID(QUAL_OMP_DEPEND_IN);
  auto Add = [&](Value *V) {
    C.add(V);
    C.back()->setIsIn(IsIn);
    C.back()->setIsByRef(has(CM::ByRef));
    return C.back();
  };
  if (has(CM::Typed)) {
    // The layout is item, type carrier, element count and, for an array section, an offset as the
    // fourth operand.
    if (!atLeast(has(CM::ArrSect) ? 4 : 3))
      return;
    DependItem *D = Add(arg(0));
    D->setIsTyped(true);
    D->setTypedType(arg(1)->getType());
    D->setNumElements(arg(2));
    if (has(CM::ArrSect))
      D->setArraySectionOffset(arg(3));
    // Copies the typed description into the section info, so that code working on sections can
    // treat this item like one parsed from dimensions. It must follow the setters above, because
    // it reads back what they stored.
    ArraySectionInfo &Info = D->getArraySectionInfo();
    Info.setSize(D->getNumElements());
    Info.setOffset(D->getArraySectionOffset());
    Info.setElementType(D->getTypedType());
    Info.setBaseIsPointer(false);
    return;
  }
  if (has(CM::ArrSect)) {
    if (!atLeast(1))
      return;
    DependItem *D = Add(arg(0));
    if (!D->getArraySectionInfo().populateArraySectionDims(Args, N))
      malformed("the array-section dimensions go beyond the operands");
    return;
  }
  for (unsigned I = 0; I < N; ++I)
    Add(arg(I));
}

void ClauseReader::readSchedule(ScheduleClause &S, WRNScheduleKind Kind) {
  if (!atLeast(1))
    return;
  S.setKind(Kind);
  S.setChunkExpr(arg(0));
  const auto *C = dyn_cast<ConstantInt>(arg(0));
  // The chunk is kept twice: as the expression, and as a number when it is constant. A chunk known
  // only at run time gives -1 here, and users then have to go by the expression.
  S.setChunk(C ? static_cast<int>(constantOf(C)) : -1);
  S.setIsSchedMonotonic(has(CM::Monotonic));
  S.setIsSchedNonmonotonic(has(CM::NonMonotonic));
  S.setIsSchedSimd(has(CM::Simd));
}

void ClauseReader::readInit(Clause<InteropActionItem> &C) {
  if (!atLeast(1))
    return;
  C.add(arg(0));
  InteropActionItem *I = C.back();
  I->setActionKind(InteropActionItem::ActionInit);
  // Adds to the flags that the item already has, so bits set by its construction survive. TARGET
  // and TARGETSYNC may both be present.
  unsigned Flags = I->getFlags();
  if (has(CM::Target))
    Flags |= InteropActionItem::FlagTarget;
  if (has(CM::TargetSync))
    Flags |= InteropActionItem::FlagTargetSync;
  I->setFlags(Flags);
  // The preference list is whatever follows the interop operand. N - 1 cannot wrap, since
  // atLeast(1) has passed.
  if (has(CM::PreferType))
    I->populatePreferList(Args + 1, N - 1);
}

template <typename ItemT> void ClauseReader::readInclusiveExclusive(Clause<ItemT> &C) {
  // The inscan id comes right after the item, or after its two type operands when the clause is
  // TYPED. The type operands are stepped over and not stored.
  const unsigned IdxOperand = has(CM::Typed) ? 3 : 1;
  if (!atLeast(IdxOperand + 1))
    return;
  const ConstantInt *Idx = constantArg(IdxOperand, "the inscan id");
  if (!Idx)
    return;
  C.add(arg(0));
  C.back()->setInscanIdx(constantOf(Idx));
}

// The clause id is a parameter because the sizes of a tile may be read into the permutation
// container, where the id has to be that of the permutation and not of the bundle.
template <typename ItemT> void ClauseReader::readConstInt(Clause<ItemT> &C, int ClauseId) {
  C.setClauseID(ClauseId);
  for (unsigned I = 0; I < N; ++I) {
    C.add(arg(I));
    // Only permutation items hold a numeric value besides the operand. For an operand that is not
    // constant, setValue is not called.
    if constexpr (std::is_same_v<ItemT, PermutationItem>)
      if (auto *CI = dyn_cast<ConstantInt>(arg(I)))
        C.back()->setValue(static_cast<int>(constantOf(CI)));
  }
}

// The whole bundle becomes one item with a vector of values, unlike the list readers, which make
// one item per operand. Reading it also marks the region as doacross.
template <typename ItemT> void ClauseReader::readDoacross(Clause<ItemT> &C) {
  W.setIsDoacross(true);
  SmallVector<Value *, 4> Values;
  for (unsigned I = 0; I < N; ++I)
    Values.push_back(arg(I));
  C.add(new ItemT(std::move(Values)));
}

// The operands are positions and not variables, so each must be a constant integer. Reading stops
// at the first that is not, and positions inserted before it stay.
void ClauseReader::readPositions(PositionSetTy &Set, StringRef What) {
  for (unsigned I = 0; I < N; ++I) {
    const ConstantInt *C = constantArg(I, What);
    if (!C)
      return;
    Set.insert(static_cast<unsigned>(constantOf(C)));
  }
}

void ClauseReader::readAllocate() {
  if (!atLeast(1))
    return;
  uint64_t Alignment = 0;
  Value *Var, *Allocator = nullptr;
  // The first operand decides the layout. An integer constant is an alignment, followed by the
  // variable and perhaps an allocator; anything else is the variable itself, perhaps followed by
  // an allocator. Without an alignment operand the item gets 0.
  if (auto *C = dyn_cast<ConstantInt>(arg(0))) {
    if (N < 2) {
      malformed("the alignment is not followed by a variable");
      return;
    }
    Alignment = constantOf(C);
    Var = arg(1);
    if (N == 3)
      Allocator = arg(2);
  } else {
    Var = arg(0);
    if (N == 2)
      Allocator = arg(1);
  }
  W.getAllocate().add(Var);
  W.getAllocate().back()->setAlignment(Alignment);
  W.getAllocate().back()->setAllocator(Allocator);
}

void ClauseReader::readAligned() {
  if (!atLeast(1))
    return;
  // The alignment is the last operand and holds for all pointers before it. It is checked before
  // the region is marked as having an aligned clause, so a malformed bundle leaves no trace.
  const ConstantInt *C = constantArg(N - 1, "the alignment");
  if (!C)
    return;
  W.setHasAligned(true);
  const unsigned Alignment = static_cast<unsigned>(constantOf(C));
  for (unsigned I = 0; I + 1 < N; ++I) {
    if (isNullOperand(arg(I)))
      continue;
    W.getAligned().add(arg(I));
    W.getAligned().back()->setAlignment(Alignment);
    W.getAligned().back()->setIsPointerToPointer(has(CM::PtrToPtr));
  }
}

void ClauseReader::readNormalized(bool IsIV) {
  WRNLoopInfo &LI = W.getWRNLoopInfo();
  for (unsigned I = 0; I < N; ++I) {
    Value *V = arg(I);
    // A null or zero constant ends the whole list, not just this entry; values read before it are
    // kept.
    if (auto *C = dyn_cast<Constant>(V); C && C->isNullValue())
      return;
    Type *ElemTy = V->getType();
    if (has(CM::Typed)) {
      if (I + 1 >= N) {
        malformed("a value is missing its type carrier");
        return;
      }
      // In a TYPED bundle values and type carriers alternate, and the increment here steps over
      // the carrier. With four operands the values are 0 and 2, and their types come from 1 and 3.
      // Without TYPED the value's own type is used.
      ElemTy = arg(++I)->getType();
    }
    if (IsIV)
      LI.addNormIV(V, ElemTy);
    else
      LI.addNormUB(V, ElemTy);
  }
}

// The bundle is a list of pairs, a dimension and its type carrier, followed by one flag. Seven
// operands give three pairs, operands 0 to 5, and the flag in operand 6. The flag is checked
// first, so the region stays unchanged if it is malformed.
void ClauseReader::readNDRange() {
  if (!atLeast(1))
    return;
  const ConstantInt *Flag = constantArg(N - 1, "the teams-only flag");
  if (!Flag)
    return;
  SmallVector<Value *, 3> Dims;
  SmallVector<Type *, 3> Types;
  for (unsigned Pair = 0; Pair < N / 2; ++Pair) {
    Dims.push_back(arg(2 * Pair));
    Types.push_back(arg(2 * Pair + 1)->getType());
  }
  W.setUncollapsedNDRangeDimensions(Dims);
  W.setUncollapsedNDRangeTypes(Types);
  W.setHasTeamsOnlyKnownNDRange(!Flag->isZero());
}

// The operands are stack slots, not the cancellation points themselves. The points are found
// through the stores to each slot: a stored value that is an instruction is recorded, while
// constants and arguments are passed over.
void ClauseReader::readCancellationPoints() {
  for (unsigned I = 0; I < N; ++I) {
    auto *A = dyn_cast<AllocaInst>(arg(I));
    if (!A) {
      malformed("an operand is not an alloca");
      return;
    }
    W.addCancellationPointAlloca(A);
    for (User *U : A->users())
      if (auto *S = dyn_cast<StoreInst>(U))
        if (auto *Point = dyn_cast_or_null<Instruction>(S->getValueOperand()))
          W.addCancellationPoint(Point);
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// The bundle walk
//===----------------------------------------------------------------------===//

void WRegionNode::getClausesFromOperandBundles() {
  // Falls back to the first instruction of the entry block when no directive is recorded. If that
  // is not an intrinsic call, the region simply gets no clauses. No HIR instruction is passed, so
  // items read this way have no HIR references.
  Instruction *Entry = EntryDirective;
  if (!Entry && EntryBBlock && !EntryBBlock->empty())
    Entry = &EntryBBlock->front();
  if (auto *Call = dyn_cast_or_null<IntrinsicInst>(Entry))
    getClausesFromOperandBundles(Call, nullptr);
}

void WRegionNode::getClausesFromOperandBundles(IntrinsicInst *Call, loopopt::HLInst *H) {
  const unsigned B = Call->getNumOperandBundles();
  // The HIR instruction of a region over the loop optimiser's form holds
  // one reference per bundle input, bundle after bundle: the references of
  // bundle I start where those of bundle I - 1 end.
  const bool WithHIR = H && H->getLLVMInstruction() == Call && B > 1;
  unsigned First = WithHIR ? H->bundle_op_ddref_begin(1) : 0;
  // Starts at 1 because bundle 0 is not a clause. Clauses are parsed in bundle order, which the
  // readers rely on: a map-chain link, for instance, attaches to the item read before it.
  for (unsigned I = 1; I < B; ++I) {
    const OperandBundleUse Bundle = Call->getOperandBundleAt(I);
    const ClauseSpecifier Spec(Bundle.getTagName());
    const unsigned N = Bundle.Inputs.size();
    if (WithHIR) {
      BundleDDRefs.clear();
      for (unsigned R = First; R != First + N; ++R)
        BundleDDRefs.push_back(R < H->getNumOperands() ? H->getOperandDDRef(R) : nullptr);
      // Advances even for a bundle whose clause ends up rejected. If the second bundle starts at
      // reference 1 and has three inputs, the third starts at 4.
      First += N;
    }
    parseClause(Spec, N ? Bundle.Inputs.data() : nullptr, N);
  }
  // Leaves no references of the last bundle behind, so that a later parseClause call outside this
  // walk sees none.
  BundleDDRefs.clear();
}

// Sends a clause to one of three handlers by its type: no operand, one operand, or a list. A
// handler checks the region's kind itself, so this function only deals with the shape of the
// bundle.
void WRegionNode::parseClause(const ClauseSpecifier &Spec, const Use *Args, unsigned N) {
  const int Id = Spec.getId();
  // A nowait without an operand means an unconditional one. It is given the constant true, so that
  // it goes through the same path as a nowait with an expression.
  if (Id == QUAL_OMP_NOWAIT && N == 0) {
    if (DirID == DIR_OMP_TASK && getIsTaskwaitNowaitTask())
      return;
    handleQualOpnd(Spec, ConstantInt::getTrue(EntryDirective->getContext()));
    return;
  }
  // A negative id is not passed to getClauseType. It goes to the list handler, whose default case
  // reports the unknown tag.
  switch (Id < 0 ? 2 : VPOAnalysisUtils::getClauseType(Id)) {
  case 0:
    handleQual(Spec);
    return;
  case 1:
    // One-operand clauses read Args[0], and Args is null for an empty bundle, so the check must
    // come first. The temporary reader serves just to report the problem. Operands after the first
    // are not looked at.
    if (N == 0) {
      ClauseReader(*this, Spec, Args, N).atLeast(1);
      return;
    }
    handleQualOpnd(Spec, Args[0].get());
    return;
  default:
    handleQualOpndList(Args, N, Spec);
    return;
  }
}

// Handles clauses that are complete in their tag. The reader has no operands here and serves for
// need() and unsupported(). Related tags share a case, and the tag picks the value to store.
void WRegionNode::handleQual(const ClauseSpecifier &Spec) {
  ClauseReader R(*this, Spec, nullptr, 0);
  const int Id = Spec.getId();
  switch (Id) {
  case QUAL_EXT_DO_CONCURRENT:
    if (R.need(M_IsDoConcurrent))
      setIsDoConcurrent(true);
    return;
  case QUAL_OMP_BIND_PARALLEL:
  case QUAL_OMP_BIND_TEAMS:
  case QUAL_OMP_BIND_THREAD:
    if (R.need(M_LoopBind))
      setLoopBind(Id == QUAL_OMP_BIND_PARALLEL ? WRNLoopBindParallel
                  : Id == QUAL_OMP_BIND_TEAMS  ? WRNLoopBindTeams
                                               : WRNLoopBindThread);
    return;
  case QUAL_OMP_CANCEL_LOOP:
  case QUAL_OMP_CANCEL_PARALLEL:
  case QUAL_OMP_CANCEL_SECTIONS:
  case QUAL_OMP_CANCEL_TASKGROUP:
    if (R.need(M_CancelKind))
      setCancelKind(Id == QUAL_OMP_CANCEL_LOOP       ? WRNCancelLoop
                    : Id == QUAL_OMP_CANCEL_PARALLEL ? WRNCancelParallel
                    : Id == QUAL_OMP_CANCEL_SECTIONS ? WRNCancelSections
                                                     : WRNCancelTaskgroup);
    return;
  case QUAL_OMP_CAPTURE:
  case QUAL_OMP_CAPTURE_SEQ_CST:
  case QUAL_OMP_READ:
  case QUAL_OMP_READ_SEQ_CST:
  case QUAL_OMP_UPDATE:
  case QUAL_OMP_UPDATE_SEQ_CST:
  case QUAL_OMP_WRITE:
  case QUAL_OMP_WRITE_SEQ_CST:
    // One check covers both the atomic kind and the seq_cst flag. It has to come before either is
    // set, so that a rejected clause changes nothing.
    if (!R.need(M_AtomicKind))
      return;
    if (Id == QUAL_OMP_CAPTURE_SEQ_CST || Id == QUAL_OMP_READ_SEQ_CST ||
        Id == QUAL_OMP_UPDATE_SEQ_CST || Id == QUAL_OMP_WRITE_SEQ_CST)
      setHasSeqCstClause(true);
    setAtomicKind(Id == QUAL_OMP_CAPTURE || Id == QUAL_OMP_CAPTURE_SEQ_CST ? WRNAtomicCapture
                  : Id == QUAL_OMP_READ || Id == QUAL_OMP_READ_SEQ_CST     ? WRNAtomicRead
                  : Id == QUAL_OMP_WRITE || Id == QUAL_OMP_WRITE_SEQ_CST   ? WRNAtomicWrite
                                                                           : WRNAtomicUpdate);
    return;
  case QUAL_OMP_DEFAULT_FIRSTPRIVATE:
  case QUAL_OMP_DEFAULT_NONE:
  case QUAL_OMP_DEFAULT_PRIVATE:
  case QUAL_OMP_DEFAULT_SHARED:
    if (R.need(M_Default))
      setDefault(Id == QUAL_OMP_DEFAULT_FIRSTPRIVATE ? WRNDefaultFirstprivate
                 : Id == QUAL_OMP_DEFAULT_NONE       ? WRNDefaultNone
                 : Id == QUAL_OMP_DEFAULT_PRIVATE    ? WRNDefaultPrivate
                                                     : WRNDefaultShared);
    return;
  case QUAL_OMP_DEFAULTMAP_ALLOC:
  case QUAL_OMP_DEFAULTMAP_DEFAULT:
  case QUAL_OMP_DEFAULTMAP_FIRSTPRIVATE:
  case QUAL_OMP_DEFAULTMAP_FROM:
  case QUAL_OMP_DEFAULTMAP_NONE:
  case QUAL_OMP_DEFAULTMAP_PRESENT:
  case QUAL_OMP_DEFAULTMAP_TO:
  case QUAL_OMP_DEFAULTMAP_TOFROM: {
    if (!R.need(M_Defaultmap))
      return;
    // The first modifier found in this order wins. A defaultmap without a category modifier
    // applies to all variables.
    const WRNDefaultmapCategory Category =
        Spec.has(CM::Aggregate)     ? WRNDefaultmapAggregate
        : Spec.has(CM::Allocatable) ? WRNDefaultmapAllocatable
        : Spec.has(CM::Pointer)     ? WRNDefaultmapPointer
        : Spec.has(CM::Scalar)      ? WRNDefaultmapScalar
                                    : WRNDefaultmapAllVars;
    setDefaultmap(Category, WRNDefaultmapBehaviorFromClauseID(Id));
    return;
  }
  case QUAL_OMP_DEVICE_TYPE_ANY:
  case QUAL_OMP_DEVICE_TYPE_HOST:
  case QUAL_OMP_DEVICE_TYPE_NOHOST:
    if (R.need(M_DeviceType))
      setDeviceType(Id == QUAL_OMP_DEVICE_TYPE_ANY    ? WRNDeviceTypeAny
                    : Id == QUAL_OMP_DEVICE_TYPE_HOST ? WRNDeviceTypeHost
                                                      : WRNDeviceTypeNohost);
    return;
  case QUAL_OMP_FULL:
    if (R.need(M_UnrollFull))
      setUnrollFull(true);
    return;
  // Stored straight in the region without need(), as this flag is not in the kind table. The
  // perfectly-nested tag below works the same way.
  case QUAL_OMP_IMPLICIT:
    IsImplicit = true;
    return;
  case QUAL_OMP_MERGEABLE:
    if (R.need(M_Mergeable))
      setMergeable(true);
    return;
  case QUAL_OMP_NOGROUP:
    if (R.need(M_Nogroup))
      setNogroup(true);
    return;
  case QUAL_OMP_OFFLOAD_HAS_TEAMS_REDUCTION:
    if (R.need(M_HasTeamsReduction))
      setHasTeamsReduction();
    return;
  case QUAL_OMP_OFFLOAD_KNOWN_NDRANGE:
    if (R.need(M_WRNLoopInfo))
      getWRNLoopInfo().setKnownNDRange();
    return;
  case QUAL_OMP_ORDER_CONCURRENT:
    if (R.need(M_LoopOrder))
      setLoopOrder(Spec.has(CM::Reproducible) ? WRNLoopOrderReproducibleConcurrent
                                              : WRNLoopOrderUnconstrainedConcurrent);
    return;
  case QUAL_OMP_ORDERED_SIMD:
  case QUAL_OMP_ORDERED_THREADS:
    if (!R.need(M_OrderedFlags))
      return;
    // The simd and threads forms belong to an ordered construct that is not doacross, so the flag
    // is cleared here. The source and sink clauses set it to true in readDoacross.
    setIsDoacross(false);
    if (Id == QUAL_OMP_ORDERED_SIMD)
      setIsSIMD(true);
    else
      setIsThreads(true);
    return;
  case QUAL_OMP_PERFECTLY_NESTED:
    IsPerfectlyNested = true;
    return;
  case QUAL_OMP_PROC_BIND_CLOSE:
  case QUAL_OMP_PROC_BIND_MASTER:
  case QUAL_OMP_PROC_BIND_PRIMARY:
  case QUAL_OMP_PROC_BIND_SPREAD:
    if (R.need(M_ProcBind))
      setProcBind(Id == QUAL_OMP_PROC_BIND_CLOSE    ? WRNProcBindClose
                  : Id == QUAL_OMP_PROC_BIND_SPREAD ? WRNProcBindSpread
                                                    : WRNProcBindPrimary);
    return;
  case QUAL_OMP_TARGET_TASK:
    if (R.need(M_IsTargetTask))
      setIsTargetTask(true);
    return;
  case QUAL_OMP_UNTIED:
    if (!R.need(M_Untied))
      return;
    setUntied(true);
    // Clears bit 0 of the task flag and keeps the other bits, so a flag of 3 becomes 2.
    setTaskFlag(getTaskFlag() & ~1u);
    return;
  default:
    R.unsupported();
    return;
  }
}

void WRegionNode::handleQualOpnd(const ClauseSpecifier &Spec, Value *V) {
  // The reader has a count but no operand pointer, so code in this function must use V and must
  // not call arg() or constantArg() on R.
  ClauseReader R(*this, Spec, nullptr, 1);
  const auto *CI = dyn_cast<ConstantInt>(V);
  // An operand that is not a constant integer gives -1. K32 narrows the value to 32 bits: a 32-bit
  // -1, which constantOf widens to 4294967295, turns back into -1.
  const int64_t Constant = CI ? static_cast<int64_t>(constantOf(CI)) : -1;
  const int K32 = static_cast<int>(Constant);
  const int Id = Spec.getId();
  switch (Id) {
  case QUAL_OMP_COLLAPSE:
    if (R.need(M_Collapse))
      setCollapse(K32);
    return;
  case QUAL_OMP_DESTROY:
  case QUAL_OMP_USE:
    if (!R.need(M_InteropAction))
      return;
    getInteropAction().add(V);
    getInteropAction().back()->setActionKind(Id == QUAL_OMP_DESTROY
                                                 ? InteropActionItem::ActionDestroy
                                                 : InteropActionItem::ActionUse);
    return;
  case QUAL_OMP_DEVICE:
    if (R.need(M_Device))
      setDevice(V);
    return;
  case QUAL_OMP_FILTER:
    if (R.need(M_Filter))
      setFilter(V);
    return;
  case QUAL_OMP_FINAL:
    if (R.need(M_Final))
      setFinal(V);
    return;
  case QUAL_OMP_IF:
    if (R.need(M_If))
      setIf(V);
    return;
  case QUAL_OMP_GRAINSIZE:
  case QUAL_OMP_NUM_TASKS:
    // The member checked depends on the tag, as a construct may hold one and not the other. The
    // strict flag is shared by both clauses and is set after the check.
    if (!R.need(Id == QUAL_OMP_GRAINSIZE ? M_Grainsize : M_NumTasks))
      return;
    if (Spec.has(CM::Strict))
      setIsStrict(true);
    if (Id == QUAL_OMP_GRAINSIZE)
      setGrainsize(V);
    else
      setNumTasks(V);
    return;
  case QUAL_OMP_HINT:
    if (R.need(M_Hint))
      setHint(static_cast<unsigned>(Constant));
    return;
  case QUAL_OMP_NAME: {
    if (!R.need(M_UserLockName))
      return;
    const auto *Data = dyn_cast<ConstantDataArray>(V);
    if (!Data) {
      R.malformed("the name is not a constant array");
      return;
    }
    // The raw data of a C string includes its terminating zero, which is dropped so that it does
    // not become part of the lock name. Five bytes for "lock" leave four.
    StringRef Name = Data->getRawDataValues();
    if (Data->isCString())
      Name = Name.drop_back();
    setUserLockName(Name);
    return;
  }
  case QUAL_OMP_NOCONTEXT:
    if (R.need(M_Nocontext))
      setNocontext(V);
    return;
  case QUAL_OMP_NOVARIANTS:
    if (R.need(M_Novariants))
      setNovariants(V);
    return;
  case QUAL_OMP_NOWAIT:
    // A taskwait's nowait decided its kind (the look-ahead) and is spent.
    if (KindID == WRN_KIND_WRNTaskwaitNode)
      return;
    // Whether a task accepts nowait depends on its target-task flag, so a bundle that sets the
    // flag has to precede the nowait bundle. The taskwait test is repeated here because a nowait
    // with an operand does not pass through the shortcut in parseClause.
    if (KindID == WRN_KIND_WRNTaskNode || KindID == WRN_KIND_WRNTaskloopNode) {
      if (DirID == DIR_OMP_TASK && getIsTaskwaitNowaitTask())
        return;
      // A task takes nowait only as a target task.
      if (getIsTargetTask())
        setNowaitExpr(V);
      else
        R.unsupported();
      return;
    }
    if (R.need(M_NowaitExpr))
      setNowaitExpr(V);
    return;
  case QUAL_OMP_NUM_THREADS:
    if (R.need(M_NumThreads))
      setNumThreads(V);
    return;
  case QUAL_OMP_PRIORITY:
    if (R.need(M_Priority))
      setPriority(V);
    return;
  case QUAL_OMP_OFFLOAD_ENTRY_IDX:
    if (R.need(M_OffloadEntryIdx))
      setOffloadEntryIdx(K32);
    return;
  case QUAL_OMP_PARTIAL:
    if (R.need(M_UnrollPartial))
      setUnrollPartial(K32);
    return;
  case QUAL_OMP_SAFELEN:
    if (R.need(M_Safelen))
      setSafelen(K32);
    return;
  case QUAL_OMP_SIMDLEN:
    if (R.need(M_Simdlen))
      setSimdlen(K32);
    return;
  case QUAL_OMP_SUB_GROUP_SIZE:
    if (R.need(M_SubGroupSize))
      setSubGroupSize(K32);
    return;
  default:
    R.unsupported();
    return;
  }
}

// Handles clauses with operand lists. Cases with a simple layout are read in place, and the others
// go to a method of ClauseReader. The order is always need() first, then the operand count, then
// the access.
void WRegionNode::handleQualOpndList(const Use *Args, unsigned N, const ClauseSpecifier &Spec) {
  ClauseReader R(*this, Spec, Args, N);
  const int Id = Spec.getId();
  // Map and reduction clauses are recognised as families before the switch, since each has many
  // tags that differ only in the kind stored in the item.
  if (VPOAnalysisUtils::isMapClause(Id) || Id == QUAL_OMP_FROM || Id == QUAL_OMP_TO) {
    if (R.need(M_Map))
      R.readMap(getMap(), MapItem::getMapKindFromClauseId(Id));
    return;
  }
  if (VPOAnalysisUtils::isReductionClause(Id)) {
    if (R.need(M_Red))
      R.readReduction(getRed(), false);
    return;
  }
  if (VPOAnalysisUtils::isInReductionClause(Id)) {
    if (R.need(M_InRed))
      R.readReduction(getInRed(), true);
    return;
  }
  switch (Id) {
  case QUAL_OMP_DEPEND_IN:
  case QUAL_OMP_DEPEND_INOUT:
  case QUAL_OMP_DEPEND_OUT:
    if (R.need(M_Depend))
      R.readDepend(getDepend(), Id == QUAL_OMP_DEPEND_IN);
    return;
  case QUAL_OMP_DEPEND_SOURCE:
  case QUAL_OMP_DOACROSS_SOURCE:
    if (R.need(M_DoacrossSource))
      R.readDoacross(getDoacrossSource());
    return;
  case QUAL_OMP_DEPEND_SINK:
  case QUAL_OMP_DOACROSS_SINK:
    if (R.need(M_DoacrossSink))
      R.readDoacross(getDoacrossSink());
    return;
  // Accepted on any construct and ignored: the region stores nothing for these two, and they must
  // not fall into the default case, which would report them.
  case QUAL_OMP_JUMP_TO_END_IF:
  case QUAL_OMP_OPERAND_ADDR:
    return;
  case QUAL_OMP_PRIVATE:
    if (R.need(M_Priv))
      R.readPrivatisation(getPriv());
    return;
  case QUAL_OMP_FIRSTPRIVATE:
    if (R.need(M_Fpriv))
      R.readPrivatisation(getFpriv());
    return;
  case QUAL_OMP_LASTPRIVATE:
    if (R.need(M_Lpriv))
      R.readPrivatisation(getLpriv());
    return;
  case QUAL_OMP_COPYPRIVATE:
    if (R.need(M_Cpriv))
      R.readPrivatisation(getCpriv());
    return;
  case QUAL_OMP_SHARED:
    if (R.need(M_Shared))
      R.readPlainListInto(getShared());
    return;
  case QUAL_OMP_COPYIN:
    if (R.need(M_Copyin))
      R.readPlainListInto(getCopyin());
    return;
  case QUAL_OMP_DETACH:
    if (R.need(M_Detach))
      R.readPlainListInto(getDetach());
    return;
  case QUAL_OMP_UNIFORM:
    if (R.need(M_Uniform))
      R.readPlainListInto(getUniform());
    return;
  case QUAL_OMP_HAS_DEVICE_ADDR:
    if (R.need(M_IsDevicePtr))
      R.readPlainListInto(getIsDevicePtr());
    return;
  case QUAL_OMP_IS_DEVICE_PTR:
    // With the positional modifier the operands are constant position numbers and go to a separate
    // set. Without it they are the pointers themselves.
    if (Spec.has(CM::Positional)) {
      if (R.need(M_IsDevicePtrPositional))
        R.readPositions(getIsDevicePtrPositional(), "a position");
    } else if (R.need(M_IsDevicePtr)) {
      R.readPlainListInto(getIsDevicePtr());
    }
    return;
  case QUAL_OMP_USE_DEVICE_ADDR:
  case QUAL_OMP_USE_DEVICE_PTR:
    if (R.need(M_UseDevicePtr))
      R.readPlainListInto(getUseDevicePtr());
    return;
  case QUAL_OMP_NEED_DEVICE_PTR:
    if (Spec.has(CM::PtrToPtr)) {
      if (R.need(M_NeedDevicePtrToPtr))
        R.readPositions(getNeedDevicePtrToPtr(), "a position");
    } else if (R.need(M_NeedDevicePtr)) {
      R.readPositions(getNeedDevicePtr(), "a position");
    }
    return;
  case QUAL_OMP_SCHEDULE_STATIC:
  case QUAL_OMP_SCHEDULE_DYNAMIC:
  case QUAL_OMP_SCHEDULE_GUIDED:
  case QUAL_OMP_SCHEDULE_RUNTIME:
  case QUAL_OMP_SCHEDULE_AUTO:
    if (R.need(M_Schedule))
      R.readSchedule(getSchedule(), Id == QUAL_OMP_SCHEDULE_STATIC    ? WRNScheduleStatic
                                    : Id == QUAL_OMP_SCHEDULE_DYNAMIC ? WRNScheduleDynamic
                                    : Id == QUAL_OMP_SCHEDULE_GUIDED  ? WRNScheduleGuided
                                    : Id == QUAL_OMP_SCHEDULE_RUNTIME ? WRNScheduleRuntime
                                                                      : WRNScheduleAuto);
    return;
  case QUAL_OMP_DIST_SCHEDULE_STATIC:
    if (R.need(M_DistSchedule))
      R.readSchedule(getDistSchedule(), WRNScheduleDistributeStatic);
    return;
  case QUAL_OMP_PERMUTATION:
    if (R.need(M_Permutation))
      R.readConstInt(getPermutation(), QUAL_OMP_PERMUTATION);
    return;
  case QUAL_OMP_SIZES:
    // A tile that is handled as an interchange has its sizes read as the permutation, so the kind
    // must hold that member and not the sizes.
    if (parseTileAsInterchange()) {
      if (R.need(M_Permutation))
        R.readConstInt(getPermutation(), QUAL_OMP_PERMUTATION);
    } else if (R.need(M_Sizes)) {
      R.readConstInt(getSizes(), QUAL_OMP_SIZES);
    }
    return;
  case QUAL_OMP_ORDERED: {
    if (!R.need(M_Ordered) || !R.atLeast(1))
      return;
    const ConstantInt *C = R.constantArg(0, "the loop count");
    if (!C)
      return;
    const int Count = static_cast<int>(constantOf(C));
    setOrdered(Count);
    // Operand 0 is the loop count and the rest are trip counts. Operands (2, n, m) set ordered to
    // 2 and add n and m. The second need() runs only when there are trip counts to store, so a
    // kind without that member is not reported for a plain ordered clause.
    if (Count != 0 && N >= 2 && R.need(M_OrderedTripCounts))
      for (unsigned J = 1; J < N; ++J)
        addOrderedTripCount(Args[J].get());
    return;
  }
  case QUAL_OMP_NUM_TEAMS:
    if (!R.need(M_NumTeams) || !R.atLeast(Spec.has(CM::Typed) ? 2 : 1))
      return;
    setNumTeams(Args[0].get());
    // The type comes from the carrier in operand 1 when the clause is TYPED, and otherwise from
    // the value itself. The operand check above asks for two or one to match.
    setNumTeamsType(Args[Spec.has(CM::Typed) ? 1 : 0]->getType());
    return;
  case QUAL_OMP_THREAD_LIMIT: {
    // The same tag serves two members. The TEAMS modifier selects the limit stored for the teams
    // construct, and the kind is checked for that member.
    const bool OnTeams = Spec.has(CM::Teams);
    if (!R.need(OnTeams ? M_ThreadLimitOnTeams : M_ThreadLimit) ||
        !R.atLeast(Spec.has(CM::Typed) ? 2 : 1))
      return;
    Type *T = Args[Spec.has(CM::Typed) ? 1 : 0]->getType();
    if (OnTeams) {
      setThreadLimitOnTeams(Args[0].get());
      setThreadLimitOnTeamsType(T);
    } else {
      setThreadLimit(Args[0].get());
      setThreadLimitType(T);
    }
    return;
  }
  case QUAL_OMP_OFFLOAD_NDRANGE:
    if (R.need(M_UncollapsedNDRange))
      R.readNDRange();
    return;
  case QUAL_OMP_NORMALIZED_IV:
  case QUAL_OMP_NORMALIZED_UB:
    if (R.need(M_WRNLoopInfo))
      R.readNormalized(Id == QUAL_OMP_NORMALIZED_IV);
    return;
  case QUAL_OMP_SUBDEVICE: {
    if (!R.need(M_Subdevice) || !R.atLeast(4))
      return;
    // The four operands make up one item. It is allocated after the checks, so the early return
    // has nothing to free.
    auto *Item = new SubdeviceItem();
    Item->setValues(Args[0].get(), Args[1].get(), Args[2].get(), Args[3].get());
    getSubdevice().add(Item);
    return;
  }
  case QUAL_OMP_LINEAR:
    if (R.need(M_Linear))
      R.readLinear(getLinear());
    return;
  case QUAL_OMP_LIVEIN:
    if (!R.need(M_Livein))
      return;
    getLivein().setClauseID(Id);
    for (unsigned I = 0; I < N; ++I) {
      getLivein().add(Args[I].get());
      getLivein().back()->setIsSubObject(Spec.has(CM::Subobj));
    }
    return;
  case QUAL_OMP_INCLUSIVE:
    if (R.need(M_Inclusive))
      R.readInclusiveExclusive(getInclusive());
    return;
  case QUAL_OMP_EXCLUSIVE:
    if (R.need(M_Exclusive))
      R.readInclusiveExclusive(getExclusive());
    return;
  case QUAL_OMP_INTEROP:
    if (!R.need(M_Interop))
      return;
    getInterop().setClauseID(Id);
    for (unsigned I = 0; I < N; ++I)
      getInterop().add(Args[I].get());
    return;
  case QUAL_OMP_FLUSH:
    if (!R.need(M_Flush))
      return;
    getFlush().setClauseID(Id);
    for (unsigned I = 0; I < N; ++I)
      getFlush().add(Args[I].get());
    return;
  case QUAL_OMP_INIT:
    if (R.need(M_InteropAction))
      R.readInit(getInteropAction());
    return;
  case QUAL_OMP_AFFARRAY:
    // The size comes first and the array second. The dependence array below has the same order,
    // with the number of dependences first.
    if (!R.need(M_AffArray) || !R.atLeast(2))
      return;
    setAffArraySize(Args[0].get());
    setAffArray(Args[1].get());
    return;
  case QUAL_OMP_DEPARRAY:
    if (!R.need(M_DepArray) || !R.atLeast(2))
      return;
    setDepArrayNumDeps(Args[0].get());
    setDepArray(Args[1].get());
    return;
  case QUAL_OMP_ALLOCATE:
    if (R.need(M_Allocate))
      R.readAllocate();
    return;
  case QUAL_OMP_DATA: {
    if (!R.need(M_Data) || !R.atLeast(4))
      return;
    // The hint is checked before the item is allocated, so the failing path has nothing to free.
    // The other operands are the address, the type carrier and the element count.
    const ConstantInt *Hint = R.constantArg(3, "the hint");
    if (!Hint)
      return;
    auto *Item = new DataItem(Args[0].get());
    Item->setElementType(Args[1]->getType());
    Item->setNumElements(Args[2].get());
    Item->setHint(static_cast<unsigned>(constantOf(Hint)));
    Item->setIsTyped(true);
    getData().add(Item);
    return;
  }
  case QUAL_OMP_ALIGNED:
    if (R.need(M_Aligned))
      R.readAligned();
    return;
  case QUAL_OMP_NONTEMPORAL:
    if (!R.need(M_Nontemporal))
      return;
    for (unsigned I = 0; I < N; ++I) {
      getNontemporal().add(Args[I].get());
      getNontemporal().back()->setIsPointerToPointer(Spec.has(CM::PtrToPtr));
      getNontemporal().back()->setIsF90DopeVector(Spec.has(CM::F90DopeVector));
    }
    return;
  case QUAL_OMP_CANCELLATION_POINTS:
    if (R.need(M_CancellationPoints))
      R.readCancellationPoints();
    return;
  default:
    // Among them "QUAL.OMP.DISPATCH.CALL", "QUAL.OMP.MAP",
    // "QUAL.OMP.THREADPRIVATE", "QUAL.PRAGMA.ARRAY" and unknown tags.
    R.unsupported();
    return;
  }
}

// Reads the type operands that follow an item and returns how many it used: 0, 2 or 3. Args points
// just past the item, and the caller must already have set the typed, source-info,
// pointer-to-pointer and dope-vector flags, as they decide the layout.
unsigned WRegionNode::parseTypeNumElementsSourceInfoFromArgs(const Use *Args, unsigned N,
                                                             ItemTyped *I) {
  if (!I->getIsTyped())
    return 0;
  const unsigned Needed = I->getHasSourceInfo() ? 3 : 2;
  if (N < Needed) {
    WRegionUtils::reportError(EntryDirective,
                              Twine("malformed typed clause on the ") + getSourceName() +
                                  " construct: an item is missing its type operands");
    // The typed flag is taken back so that later code does not look for a type and element count
    // that were never stored. The item itself stays in its container.
    I->setIsTyped(false);
    return 0;
  }
  Type *T = Args[0]->getType();
  if (I->getIsPointerToPointer()) {
    I->setPointeeType(T);
    T = PointerType::get(EntryDirective->getContext(),
                         WRegionUtils::getDefaultAS(EntryDirective->getModule()));
  }
  I->setTypedType(T);
  Value *E = Args[1].get();
  if (I->getIsF90DopeVector()) {
    // Runs after the pointer-to-pointer step, so for an item with both flags the pointee type set
    // here is the one that remains. The element count becomes a 32-bit 1.
    I->setPointeeType(E->getType());
    E = ConstantInt::get(Type::getInt32Ty(E->getContext()), 1);
  }
  I->setNumElements(E);
  if (!I->getHasSourceInfo())
    return 2;
  // The operand counts as used even when it is not a global variable, so the caller's next
  // position does not depend on whether the source info could be read.
  if (auto *G = dyn_cast<GlobalVariable>(Args[2].get()))
    I->getSourceInfo().extractInfoFromGlobalString(G);
  return 3;
}
