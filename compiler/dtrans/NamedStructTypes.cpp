//===- NamedStructTypes.cpp - A module's named structs in one walk --------===//
//
// The walk meets types exactly where LLVM's type finder does, in the same
// order: a type is recorded the first time it is reached, and its contained
// types follow depth first, left to right. Constants are walked once each,
// metadata nodes once each, attribute lists once each. What the finder
// visits without ever finding a type there (arguments, the debug location
// of instructions) is not visited.
//
//===----------------------------------------------------------------------===//

#include "NamedStructTypes.h"
#include "RecentSlots.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/Hashing.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <array>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

/// Pointer keys hashed by a full mix: the default hash of a pointer keeps
/// the address bits, and types and constants a context allocates in runs
/// can crowd a few buckets.
template <class T> struct MixedPointerInfo : DenseMapInfo<T *> {
  static unsigned getHashValue(const T *Pointer) {
    return static_cast<unsigned>(hash_value(Pointer));
  }
};

class StructTypeWalk {
public:
  std::vector<StructType *> Structs;

  void type(Type *Ty) {
    // A type that holds no other and is no struct (an integer, a pointer,
    // void, a floating-point type, a label, a token) can lead to no struct:
    // it is passed over without being recorded, which leaves the structs
    // found and their order as they are.
    if (Ty->getNumContainedTypes() == 0 && !Ty->isStructTy())
      return;
    // Most instructions have one of a few types: those already met are
    // answered from a small table before the set is probed.
    Type *&Recent = RecentTypes[recentSlot(Ty)];
    if (Recent == Ty)
      return;
    Recent = Ty;
    enterType(Ty);
  }

  /// An operand of an instruction: only constants that can hold a type of
  /// their own and wrapped metadata are walked (see enterConstant); the
  /// test is made here, so that the operands that hold none (instructions,
  /// arguments, blocks, globals, integers) cost no call.
  template <bool KeepConstants> void operand(const Value *V) {
    // The constants lead the value kinds, constant data leading them.
    static_assert(Value::ConstantFirstVal == 0 && Value::ConstantDataFirstVal == 0 &&
                      Value::ConstantAggregateFirstVal == Value::ConstantDataLastVal + 1,
                  "constant data leads the constants");
    const unsigned Kind = V->getValueID();
    // One test, taken for few operands: a walk that tested the kind's
    // range first mispredicted wherever constants and instructions
    // alternate. The walk that keeps constants asks the same of a table
    // that also says which kinds are kept, so the operands that are
    // neither (instructions, arguments, blocks, integers) cost it no more.
    if constexpr (KeepConstants) {
      const uint8_t Actions = KeptOrWalkedKinds[Kind];
      if (LLVM_UNLIKELY(Actions)) {
        if (Actions & KindKept)
          OperandConstants->Constants.push_back(cast<Constant>(V));
        if (Actions & KindWalked)
          value(V);
      }
    } else if (LLVM_UNLIKELY(WalkedKinds[Kind])) {
      value(V);
    }
  }

  /// The kinds of constant an operand is walked for: all but the globals
  /// and the typeless ones (see isTypeless).
  static constexpr uint64_t WalkedConstantKinds = [] {
    static_assert(Value::ConstantLastVal < 64, "one bit for each kind of constant");
    uint64_t Kinds = (uint64_t(1) << (Value::ConstantLastVal + 1)) - 1;
    for (unsigned Kind :
         {Value::FunctionVal, Value::GlobalAliasVal, Value::GlobalIFuncVal, Value::GlobalVariableVal,
          Value::ConstantIntVal, Value::ConstantFPVal, Value::ConstantPointerNullVal,
          Value::ConstantDataArrayVal, Value::ConstantDataVectorVal, Value::ConstantTokenNoneVal})
      Kinds &= ~(uint64_t(1) << Kind);
    return Kinds;
  }();
  /// Whether an operand of each kind (a byte) is walked: those constants
  /// and wrapped metadata.
  static constexpr std::array<bool, 256> WalkedKinds = [] {
    std::array<bool, 256> Kinds{};
    for (unsigned Kind = 0; Kind <= Value::ConstantLastVal; ++Kind)
      Kinds[Kind] = (WalkedConstantKinds >> Kind) & 1;
    Kinds[Value::MetadataAsValueVal] = true;
    return Kinds;
  }();
  /// What the walk that keeps constants does with an operand of each kind
  /// (a byte): walk it (the kinds of WalkedKinds), keep it (the constants
  /// other than data), or both.
  static constexpr uint8_t KindWalked = 1, KindKept = 2;
  static constexpr std::array<uint8_t, 256> KeptOrWalkedKinds = [] {
    std::array<uint8_t, 256> Kinds{};
    for (unsigned Kind = 0; Kind != Kinds.size(); ++Kind)
      Kinds[Kind] = (WalkedKinds[Kind] ? KindWalked : 0) |
                    (Kind >= Value::ConstantAggregateFirstVal && Kind <= Value::ConstantLastVal
                         ? KindKept
                         : 0);
    return Kinds;
  }();

  /// Where the uses of constants other than data go, when the caller asks.
  OperandConstantList *OperandConstants = nullptr;

  /// Any operand value: constants are walked, metadata wrapped in a value
  /// is opened, everything else holds no type of its own.
  void value(const Value *V) {
    if (auto *Wrapped = dyn_cast<MetadataAsValue>(V)) {
      Metadata *MD = Wrapped->getMetadata();
      if (auto *Node = dyn_cast<MDNode>(MD))
        return node(Node);
      if (auto *Local = dyn_cast<ValueAsMetadata>(MD))
        return constant(Local->getValue());
      if (auto *Args = dyn_cast<DIArgList>(MD))
        for (ValueAsMetadata *Arg : Args->getArgs())
          constant(Arg->getValue());
      return;
    }
    constant(V);
  }

  void node(const MDNode *N) {
    // Most instructions that carry metadata carry one of a few nodes.
    const MDNode *&Recent = RecentNodes[recentSlot(N)];
    if (Recent == N)
      return;
    Recent = N;
    if (!Nodes.insert(N).second)
      return;
    NodeWork.push_back({N, 0});
    while (!NodeWork.empty()) {
      auto [Current, Next] = NodeWork.back();
      if (Next == Current->getNumOperands()) {
        NodeWork.pop_back();
        continue;
      }
      ++NodeWork.back().second;
      Metadata *Operand = Current->getOperand(Next);
      if (!Operand)
        continue;
      if (auto *Child = dyn_cast<MDNode>(Operand)) {
        if (Nodes.insert(Child).second)
          NodeWork.push_back({Child, 0});
      } else if (auto *Constant = dyn_cast<ConstantAsMetadata>(Operand)) {
        constant(Constant->getValue());
      }
    }
  }

  /// Every instruction of BB: its type, its operands, the types it names
  /// (a GEP's source, an alloca's type, a call's attributes), its
  /// attachments and its debug records. Counted gains the instructions
  /// that have a result or are calls.
  /// KeepConstants: the uses of constants other than data among the
  /// operands go to OperandConstants.
  template <bool KeepConstants> void block(const BasicBlock &BB) {
    // The phis lead their block: a block without two costs a look at the
    // instructions the loop reads first anyway.
    if (PointerPhiPairs && !BB.empty() && isa<PHINode>(BB.front()))
      if (auto Second = std::next(BB.begin()); Second != BB.end() && isa<PHINode>(*Second))
        pointerPhis(BB);
    for (const Instruction &I : BB) {
      Type *Ty = I.getType();
      const bool Void = Ty->isVoidTy();
      Counted += !Void;
      type(Ty);
      for (const Use &U : I.operands())
        if (U.get())
          operand<KeepConstants>(U.get());
      if (auto *GEP = dyn_cast<GetElementPtrInst>(&I)) {
        type(GEP->getSourceElementType());
      } else if (auto *Alloca = dyn_cast<AllocaInst>(&I)) {
        type(Alloca->getAllocatedType());
      } else if (auto *Call = dyn_cast<CallBase>(&I)) {
        Counted += Void;
        attributes(Call->getAttributes());
      }
      if (I.hasMetadataOtherThanDebugLoc())
        attachments(I);
      // Only an instruction with a marker can have debug records.
      if (I.DebugMarker)
        debugRecords(I);
    }
  }

  size_t Counted = 0;

  /// Where the functions with a block of two or more pointer phis go, when
  /// the caller asks, and the function whose blocks are walked.
  std::vector<const Function *> *PointerPhiPairs = nullptr;
  const Function *Current = nullptr;

  // In line in both forms of block: most calls end at the small table.
  LLVM_ATTRIBUTE_ALWAYS_INLINE void attributes(AttributeList List) {
    // An empty list holds no type; most calls have one of a few lists.
    if (List.isEmpty())
      return;
    const void *&Recent = RecentAttributes[recentSlot(List.getRawPointer())];
    if (Recent == List.getRawPointer())
      return;
    Recent = List.getRawPointer();
    if (!AttributeLists.insert(List).second)
      return;
    for (AttributeSet Set : List)
      for (Attribute A : Set)
        if (A.isTypeAttribute())
          type(A.getValueAsType());
  }

private:
  LLVM_ATTRIBUTE_NOINLINE void pointerPhis(const BasicBlock &BB) {
    unsigned Pointers = 0;
    for (const Instruction &I : BB) {
      if (!isa<PHINode>(I))
        return;
      if (I.getType()->isPointerTy() && ++Pointers == 2)
        break;
    }
    if (Pointers == 2 && (PointerPhiPairs->empty() || PointerPhiPairs->back() != Current))
      PointerPhiPairs->push_back(Current);
  }

  LLVM_ATTRIBUTE_NOINLINE void attachments(const Instruction &I) {
    I.getAllMetadataOtherThanDebugLoc(Attachments);
    for (const auto &Attachment : Attachments)
      node(Attachment.second);
    Attachments.clear();
  }

  LLVM_ATTRIBUTE_NOINLINE void debugRecords(const Instruction &I) {
    for (const DbgVariableRecord &Record : filterDbgVars(I.getDbgRecordRange())) {
      for (Value *Location : Record.location_ops())
        value(Location);
      if (Record.isDbgAssign())
        if (Value *Address = Record.getAddress())
          value(Address);
    }
  }

  SmallVector<std::pair<unsigned, MDNode *>, 4> Attachments;

  /// Ty was not in the small table: recorded, with what it contains, the
  /// first time it is met.
  LLVM_ATTRIBUTE_NOINLINE void enterType(Type *Ty) {
    if (!Types.insert(Ty).second)
      return;
    TypeWork.push_back(Ty);
    while (!TypeWork.empty()) {
      Type *Current = TypeWork.pop_back_val();
      if (auto *Struct = dyn_cast<StructType>(Current); Struct && Struct->hasName())
        Structs.push_back(Struct);
      for (Type *Contained : reverse(Current->subtypes()))
        if (Types.insert(Contained).second)
          TypeWork.push_back(Contained);
    }
  }

  /// Scalar constants and data sequences have no operands, and their
  /// types (integers, floating point, pointers, tokens and vectors or
  /// arrays of them) can hold no struct: recording them or not leaves
  /// every struct found, and the order of finding them, as it is.
  static bool isTypeless(const Value *V) {
    return isa<ConstantInt>(V) || isa<ConstantFP>(V) || isa<ConstantPointerNull>(V) ||
           isa<ConstantDataSequential>(V) || isa<ConstantTokenNone>(V);
  }

  /// A constant other than a global, met for the first time: its types are
  /// recorded and its operands are to be walked.
  bool enterConstant(const Value *V) {
    if (!V || !isa<Constant>(V) || isa<GlobalValue>(V))
      return false;
    if (isTypeless(V))
      return false;
    const Value *&Recent = RecentConstants[recentSlot(V)];
    if (Recent == V)
      return false;
    Recent = V;
    if (!Constants.insert(V).second)
      return false;
    type(V->getType());
    if (auto *GEP = dyn_cast<GEPOperator>(V))
      type(GEP->getSourceElementType());
    return true;
  }

  void constant(const Value *V) {
    if (!enterConstant(V))
      return;
    ConstantWork.push_back({cast<User>(V), 0});
    while (!ConstantWork.empty()) {
      auto [Current, Next] = ConstantWork.back();
      if (Next == Current->getNumOperands()) {
        ConstantWork.pop_back();
        continue;
      }
      ++ConstantWork.back().second;
      const Value *Operand = Current->getOperand(Next);
      if (enterConstant(Operand))
        ConstantWork.push_back({cast<User>(Operand), 0});
    }
  }

  /// Direct-mapped tables of types, constants, nodes and attribute lists
  /// already in their sets
  /// (an entry is inserted when it is written), so a hit skips the probe.
  static constexpr size_t RecentEntries = 64;
  static size_t recentSlot(const void *P) { return dtransOP::recentSlot<RecentEntries, 10>(P); }
  Type *RecentTypes[RecentEntries] = {};
  const Value *RecentConstants[RecentEntries] = {};
  const MDNode *RecentNodes[RecentEntries] = {};
  const void *RecentAttributes[RecentEntries] = {};

  DenseSet<Type *, MixedPointerInfo<Type>> Types;
  DenseSet<const Value *, MixedPointerInfo<const Value>> Constants;
  DenseSet<const MDNode *, MixedPointerInfo<const MDNode>> Nodes;
  DenseSet<AttributeList> AttributeLists;
  SmallVector<Type *, 16> TypeWork;
  SmallVector<std::pair<const MDNode *, unsigned>, 16> NodeWork;
  SmallVector<std::pair<const User *, unsigned>, 16> ConstantWork;
};

} // namespace

std::vector<StructType *>
dtransOP::findNamedStructTypes(const Module &M,
                               function_ref<void(const Function &)> VisitFunction,
                               size_t *ValueInstructions,
                               OperandConstantList *OperandConstants,
                               std::vector<const Function *> *PointerPhiPairs) {
  if (ValueInstructions)
    *ValueInstructions = 0;
  if (PointerPhiPairs)
    PointerPhiPairs->clear();
  if (OperandConstants) {
    OperandConstants->Constants.clear();
    OperandConstants->FunctionBegin.clear();
  }
  // A module read lazily answers from its reader, not from its (absent)
  // bodies.
  if (M.getMaterializer()) {
    if (VisitFunction)
      for (const Function &F : M)
        VisitFunction(F);
    return M.getIdentifiedStructTypes();
  }

  StructTypeWalk Walk;
  Walk.OperandConstants = OperandConstants;
  Walk.PointerPhiPairs = PointerPhiPairs;
  for (const GlobalVariable &G : M.globals()) {
    Walk.type(G.getValueType());
    if (G.hasInitializer())
      Walk.value(G.getInitializer());
  }
  for (const GlobalAlias &A : M.aliases()) {
    Walk.type(A.getValueType());
    if (const Constant *Aliasee = A.getAliasee())
      Walk.value(Aliasee);
  }
  for (const GlobalIFunc &I : M.ifuncs())
    Walk.type(I.getValueType());

  for (const Function &F : M) {
    if (VisitFunction)
      VisitFunction(F);
    if (OperandConstants)
      OperandConstants->FunctionBegin.push_back(
          static_cast<uint32_t>(OperandConstants->Constants.size()));
    Walk.Current = &F;
    Walk.type(F.getFunctionType());
    Walk.attributes(F.getAttributes());
    for (const Use &U : F.operands())
      if (U.get())
        Walk.value(U.get());
    for (const BasicBlock &BB : F)
      if (OperandConstants)
        Walk.block<true>(BB);
      else
        Walk.block<false>(BB);
  }

  if (OperandConstants)
    OperandConstants->FunctionBegin.push_back(
        static_cast<uint32_t>(OperandConstants->Constants.size()));
  for (const NamedMDNode &Named : M.named_metadata())
    for (const MDNode *Operand : Named.operands())
      Walk.node(Operand);
  if (ValueInstructions)
    *ValueInstructions = Walk.Counted;
  return std::move(Walk.Structs);
}
