//===- TypeMetadataReader.cpp - DTrans types from type metadata -----------===//
//
// The metadata is input: every count, level and reference is bounded before
// it is used. Pointer levels above 64 or negative give no type; a struct
// grows only to the field operands its descriptor really has; a node met
// again while it is being decoded, or nested deeper than the decoder goes,
// has no type; a failure is remembered for the rest of one top-level decode
// (and retried by the next), so shared failing references cost linear time.
//
//===----------------------------------------------------------------------===//

#include "TypeMetadataReader.h"

#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransUtils.h"
#include "NamedStructTypes.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueSymbolTable.h"
#include "llvm/Support/CommandLine.h"

#include <optional>

using namespace llvm;
using namespace llvm::dtransOP;

static cl::opt<bool> StrictCheck("dtrans-typemetadatareader-strict-check", cl::init(true),
                                 cl::Hidden,
                                 cl::desc("verify that DTrans metadata was collected for all "
                                          "structures"));

namespace {

constexpr int64_t MaxPointerLevel = 64;
/// Deeper references are not types any front end writes.
constexpr unsigned MaxDecodeDepth = 512;

std::optional<APInt> intOperand(const MDNode &N, unsigned I) {
  if (I >= N.getNumOperands())
    return std::nullopt;
  auto *Constant = mdconst::dyn_extract_or_null<ConstantInt>(N.getOperand(I));
  if (!Constant)
    return std::nullopt;
  return Constant->getValue();
}

/// A count: a 32-bit operand's bits, as the writers write every count (so
/// i32 -1 is 2^32-1 elements, or the opaque mark). A wider operand must hold
/// a value of 32 bits: its low bits alone would read 2^32+4 (or 2^64-4) as
/// 4, a count the operand does not say.
std::optional<uint32_t> countOperand(const MDNode &N, unsigned I) {
  std::optional<APInt> Value = intOperand(N, I);
  if (!Value || (Value->getBitWidth() > 32 && !Value->isIntN(32)))
    return std::nullopt;
  return static_cast<uint32_t>(Value->sextOrTrunc(32).getZExtValue());
}

/// A pointer level: 0 to 64.
std::optional<unsigned> levelOperand(const MDNode &N, unsigned I) {
  std::optional<APInt> Value = intOperand(N, I);
  if (!Value || !Value->isSignedIntN(64))
    return std::nullopt;
  const int64_t Level = Value->getSExtValue();
  if (Level < 0 || Level > MaxPointerLevel)
    return std::nullopt;
  return static_cast<unsigned>(Level);
}

StringRef nameOf(StructType *Ty) { return Ty->hasName() ? Ty->getName() : StringRef(); }

/// Whether Ty is or holds an identified struct.
bool namesStruct(Type *Ty) {
  if (auto *Struct = dyn_cast<StructType>(Ty); Struct && !Struct->isLiteral())
    return true;
  return any_of(Ty->subtypes(), namesStruct);
}

std::string describe(StructType *Ty) {
  return (Twine("%") + (Ty->hasName() ? Ty->getName() : StringRef("<unnamed>"))).str();
}

} // namespace

bool dtransOP::isDTransSkippableType(StructType *Ty) {
  if (!Ty || !Ty->hasName())
    return false;
  return Ty->getName().starts_with("rtti.") || Ty->getName().starts_with("eh.");
}

NamedMDNode *TypeMetadataReader::getDTransTypesMetadata(Module &M) {
  return M.getNamedMetadata(DTransTypesMDName);
}

TypeMetadataReader::TypeMetadataReader(DTransTypeManager &TM)
    : TM(TM), TypeMDKindID(TM.getContext().getMDKindID(DTransTypeMDKind)),
      FuncTypeMDKindID(TM.getContext().getMDKindID(DTransFuncTypeMDKind)) {}

MDNode *TypeMetadataReader::getDTransMDNode(const Value &V) {
  if (auto *F = dyn_cast<Function>(&V))
    return F->getMetadata(DTransFuncTypeMDKind);
  if (auto *G = dyn_cast<GlobalVariable>(&V))
    return G->getMetadata(DTransTypeMDKind);
  if (auto *IFunc = dyn_cast<GlobalIFunc>(&V))
    return IFunc->getMetadata(DTransTypeMDKind);
  if (auto *I = dyn_cast<Instruction>(&V))
    return I->getMetadata(DTransTypeMDKind);
  return nullptr;
}

NamedMDNode *TypeMetadataReader::mapStructsToMDNodes(Module &M,
                                                     MapVector<StructType *, MDNode *> &Map,
                                                     bool IncludeOpaque) {
  NamedMDNode *Types = getDTransTypesMetadata(M);
  if (!Types)
    return nullptr;
  SmallVector<std::pair<StructType *, MDNode *>, 8> Opaque;
  for (MDNode *D : Types->operands()) {
    if (D->getNumOperands() < 3)
      continue;
    if (auto *Tag = dyn_cast<MDString>(D->getOperand(0)); Tag && Tag->getString() != "S")
      continue;
    auto *Described = dyn_cast_or_null<ConstantAsMetadata>(D->getOperand(1).get());
    auto *Ty = Described ? dyn_cast<StructType>(Described->getType()) : nullptr;
    std::optional<uint32_t> Count = countOperand(*D, 2);
    if (!Ty || !Count)
      continue;
    if (static_cast<int32_t>(*Count) == -1)
      Opaque.emplace_back(Ty, D);
    else
      Map.insert({Ty, D});
  }
  if (IncludeOpaque)
    for (auto &Entry : Opaque)
      Map.insert(Entry);
  return Types;
}

//===----------------------------------------------------------------------===//
// Decoding references
//===----------------------------------------------------------------------===//

DTransType *TypeMetadataReader::decodeMDNode(MDNode *N) {
  if (!N)
    return nullptr;
  if (DecodeDepth != 0)
    return decode(N);
  DTransType *Result = decode(N);
  InProgress.clear();
  FailedInDecode.clear();
  return Result;
}

DTransType *TypeMetadataReader::decode(MDNode *Root) {
  // A node's references are decoded in operand order before the node's own
  // type is made, each from a frame of this list instead of a frame of the
  // machine stack: references nest as deep as MaxDecodeDepth.
  struct Frame {
    MDNode *N;
    DecodePlan Plan;
    /// The operand decoded next.
    unsigned Next;
    SmallVector<DTransType *, 4> Children;
  };
  SmallVector<Frame, 16> Frames;
  // The answer of the node entered or finished last.
  DTransType *Result = nullptr;
  // Ends N's decode with its answer R.
  auto Finish = [&](MDNode *N, DTransType *R) {
    --DecodeDepth;
    InProgress.erase(N);
    Result = R;
    if (!R) {
      FailedInDecode.insert(N);
      return;
    }
    // The metadata type has no level and is not remembered.
    if (!R->isAtomicTy() || !R->getLLVMType()->isMetadataTy())
      DecodeCache[N] = cachedType(R);
  };
  // Starts N's decode: true when N waits for its references in a new frame;
  // otherwise Result is N's answer.
  auto Enter = [&](MDNode *N) {
    if (auto It = DecodeCache.find(N); It != DecodeCache.end()) {
      Result = It->second.getPointer();
      return false;
    }
    if (DecodeDepth >= MaxDecodeDepth || InProgress.contains(N) || FailedInDecode.contains(N)) {
      Result = nullptr;
      return false;
    }
    InProgress.insert(N);
    ++DecodeDepth;
    DecodePlan Plan = planForm(N);
    if (Plan.Kind == DecodePlan::Leaf) {
      Finish(N, Plan.Type);
      return false;
    }
    Frames.push_back({N, Plan, Plan.First, {}});
    return true;
  };

  if (!Enter(Root))
    return Result;
  while (true) {
    Frame &F = Frames.back();
    if (F.Next != F.Plan.First) {
      // Result answers the reference at F.Next - 1; one without a type
      // leaves the node without one.
      if (!Result) {
        Finish(F.N, nullptr);
        Frames.pop_back();
        if (Frames.empty())
          return nullptr;
        continue;
      }
      F.Children.push_back(Result);
    }
    if (F.Next == F.Plan.End) {
      MDNode *N = F.N;
      DTransType *Made = finishForm(N, F.Plan, F.Children);
      Frames.pop_back();
      Finish(N, Made);
      if (Frames.empty())
        return Made;
      continue;
    }
    auto *Child = dyn_cast_or_null<MDNode>(F.N->getOperand(F.Next++).get());
    if (!Child) {
      Result = nullptr;
      continue;
    }
    Enter(Child);
  }
}

DTransStructType *TypeMetadataReader::structOf(StructType *Ty) {
  if (!Initializing)
    return TM.getStructType(nameOf(Ty));
  return entryStruct(StructEntries[structIndex(Ty)], Ty);
}

DTransStructType *TypeMetadataReader::entryStruct(StructEntry &Entry, StructType *Ty) {
  if (!Entry.S)
    Entry.S = TM.getStructType(nameOf(Ty));
  return Entry.S;
}

unsigned TypeMetadataReader::structIndex(StructType *Ty) {
  auto [It, New] = StructIndex.try_emplace(Ty, static_cast<unsigned>(StructEntries.size()));
  if (New)
    StructEntries.emplace_back();
  return It->second;
}

DTransType *TypeMetadataReader::wrapInPointers(DTransType *Ty, const MDNode *N,
                                               unsigned LevelOperand) {
  std::optional<unsigned> Level = levelOperand(*N, LevelOperand);
  if (!Ty || !Level)
    return nullptr;
  for (unsigned I = 0; I != *Level; ++I)
    Ty = TM.getOrCreatePointerType(Ty);
  return Ty;
}

TypeMetadataReader::DecodePlan TypeMetadataReader::planForm(MDNode *N) {
  const unsigned NumOps = N->getNumOperands();
  DecodePlan Fail;
  if (NumOps == 0)
    return Fail;
  auto Leaf = [](DTransType *Ty) {
    DecodePlan Plan;
    Plan.Type = Ty;
    return Plan;
  };
  auto Refs = [](DecodePlan::FormKind Kind, unsigned First, unsigned End) {
    DecodePlan Plan;
    Plan.Kind = Kind;
    Plan.First = First;
    Plan.End = End;
    return Plan;
  };
  Metadata *Head = N->getOperand(0);

  if (auto *Tag = dyn_cast_or_null<MDString>(Head)) {
    StringRef Form = Tag->getString();
    if (Form == "F") {
      std::optional<APInt> VarArg = intOperand(*N, 1);
      std::optional<uint32_t> Count = countOperand(*N, 2);
      if (NumOps < 4 || !VarArg || !Count || NumOps != 4 + uint64_t(*Count))
        return Fail;
      // The result, then each parameter.
      DecodePlan Plan = Refs(DecodePlan::Function, 3, NumOps);
      Plan.VarArg = !VarArg->isZero();
      return Plan;
    }
    if (Form == "A" || Form == "V") {
      std::optional<uint32_t> Count = countOperand(*N, 1);
      if (NumOps < 3 || !Count)
        return Fail;
      DecodePlan Plan = Refs(Form == "A" ? DecodePlan::Array : DecodePlan::Vector, 2, 3);
      Plan.Count = *Count;
      return Plan;
    }
    if (Form == "L") {
      std::optional<uint32_t> Count = countOperand(*N, 1);
      if (NumOps < 2 || !Count || NumOps != 2 + uint64_t(*Count))
        return Fail;
      return Refs(DecodePlan::Literal, 2, NumOps);
    }
    if (Form == "void") {
      if (NumOps != 2)
        return Fail;
      return Leaf(
          wrapInPointers(TM.getOrCreateAtomicType(Type::getVoidTy(N->getContext())), N, 1));
    }
    if (Form == "metadata")
      return Leaf(TM.getOrCreateAtomicType(Type::getMetadataTy(N->getContext())));
    return Fail;
  }

  if (NumOps < 2)
    return Fail;
  if (isa_and_nonnull<MDNode>(Head))
    return Refs(DecodePlan::Pointers, 0, 1);

  auto *Constant = dyn_cast_or_null<ConstantAsMetadata>(Head);
  if (!Constant)
    return Fail;
  Type *Ty = Constant->getType();
  if (auto *Struct = dyn_cast<StructType>(Ty)) {
    // A reference names a struct the descriptors made; it never makes one.
    if (Struct->isLiteral())
      return Fail;
    return Leaf(wrapInPointers(structOf(Struct), N, 1));
  }
  if (Ty->isPointerTy() || Ty->isArrayTy() || Ty->isVectorTy() || Ty->isFunctionTy())
    return Fail;
  return Leaf(wrapInPointers(TM.getOrCreateAtomicType(Ty), N, 1));
}

DTransType *TypeMetadataReader::finishForm(MDNode *N, const DecodePlan &Plan,
                                           ArrayRef<DTransType *> Children) {
  switch (Plan.Kind) {
  case DecodePlan::Leaf:
    return Plan.Type;
  case DecodePlan::Function:
    return TM.getOrCreateFunctionType(Children.front(), Children.drop_front(), Plan.VarArg);
  case DecodePlan::Array:
    return TM.getOrCreateArrayType(Children.front(), Plan.Count);
  case DecodePlan::Vector:
    return TM.getOrCreateVectorType(Children.front(), Plan.Count);
  case DecodePlan::Literal:
    return TM.getOrCreateLiteralStructType(N->getContext(), Children);
  case DecodePlan::Pointers:
    return wrapInPointers(Children.front(), N, 1);
  }
  return nullptr;
}

bool TypeMetadataReader::validateMDFieldType(DTransType *DTy, Type *Ty) const {
  while (DTy && Ty) {
    switch (DTy->getTypeID()) {
    case DTransType::DTransAtomicTypeID:
      return Ty == cast<DTransAtomicType>(DTy)->getLLVMType();
    case DTransType::DTransPointerTypeID:
      return Ty->isPointerTy();
    case DTransType::DTransStructTypeID: {
      auto *Struct = dyn_cast<StructType>(Ty);
      auto *DStruct = cast<DTransStructType>(DTy);
      if (!Struct)
        return false;
      if (Struct->hasName())
        return !DStruct->isLiteralStruct() && Struct->getName() == DStruct->getName();
      if (!DStruct->isLiteralStruct())
        return true;
      // A literal struct fits when its fields do.
      if (Struct->getNumElements() != DStruct->getNumFields())
        return false;
      for (unsigned I = 0, E = Struct->getNumElements(); I != E; ++I)
        if (!validateMDFieldType(DStruct->getField(I).getType(), Struct->getElementType(I)))
          return false;
      return true;
    }
    case DTransType::DTransArrayTypeID: {
      auto *Array = dyn_cast<ArrayType>(Ty);
      auto *DArray = cast<DTransArrayType>(DTy);
      if (!Array || Array->getNumElements() != DArray->getNumElements())
        return false;
      DTy = DArray->getElementType();
      Ty = Array->getElementType();
      continue;
    }
    case DTransType::DTransVectorTypeID: {
      auto *Vector = dyn_cast<VectorType>(Ty);
      auto *DVector = cast<DTransVectorType>(DTy);
      if (!Vector || Vector->getElementCount().getKnownMinValue() != DVector->getNumElements())
        return false;
      DTy = DVector->getElementType();
      Ty = Vector->getElementType();
      continue;
    }
    case DTransType::DTransFunctionTypeID:
      return Ty->isFunctionTy();
    }
    return true;
  }
  return false;
}

//===----------------------------------------------------------------------===//
// Structure descriptors
//===----------------------------------------------------------------------===//

DTransStructType *TypeMetadataReader::constructDTransStructType(MDNode *D) {
  if (D->getNumOperands() < 3)
    return nullptr;
  if (auto *Tag = dyn_cast<MDString>(D->getOperand(0)); Tag && Tag->getString() != "S")
    return nullptr;
  auto *Described = dyn_cast_or_null<ConstantAsMetadata>(D->getOperand(1).get());
  auto *Ty = Described ? dyn_cast<StructType>(Described->getType()) : nullptr;
  std::optional<uint32_t> Count = countOperand(*D, 2);
  if (!Ty || Ty->isLiteral() || !Count)
    return nullptr;

  DTransStructType *S = nullptr;
  if (static_cast<int32_t>(*Count) == -1) {
    if (!Ty->isOpaque())
      return nullptr;
    S = TM.getOrCreateStructType(Ty);
  } else {
    const uint32_t Wanted = *Count;
    const uint32_t Grow = std::min<uint64_t>(Wanted, D->getNumOperands() - 3);
    bool Created = false;
    S = TM.getOrCreateStructType(Ty, &Created);
    const bool Known = !Created;
    const uint64_t Have = Known ? S->getNumFields() : Ty->getNumElements();
    if (Have != Wanted) {
      S->setFieldConflict();
      if (S->getNumFields() < Grow) {
        S->growFields(Grow);
        S->clearOpaque();
      }
    }
  }
  if (Initializing) {
    StructEntry &Entry = StructEntries[structIndex(Ty)];
    if (!Entry.S)
      Entry.S = S;
  }
  DecodeCache[D] = cachedType(S);
  return S;
}

StructType *TypeMetadataReader::populateDTransStructType(MDNode *D, DTransStructType *S,
                                                         bool SkipSpecial) {
  if (D->getNumOperands() < 3)
    return nullptr;
  auto *Tag = dyn_cast<MDString>(D->getOperand(0));
  std::optional<uint32_t> Count = countOperand(*D, 2);
  if (!Tag || Tag->getString() != "S" || !Count)
    return nullptr;
  const int32_t N = static_cast<int32_t>(*Count);
  if (N < 0)
    return nullptr;
  if (S->getNumFields() < uint32_t(N) || D->getNumOperands() != uint64_t(N) + 3) {
    S->setFieldConflict();
    return nullptr;
  }
  auto *L = dyn_cast_or_null<StructType>(S->getLLVMType());
  if (!L)
    return nullptr;
  if (SkipSpecial && isDTransSkippableType(L))
    return L;
  if (L->getNumElements() != uint32_t(N)) {
    S->setFieldConflict();
    return nullptr;
  }
  for (unsigned I = 0; I != uint32_t(N); ++I) {
    auto *Ref = dyn_cast_or_null<MDNode>(D->getOperand(I + 3).get());
    if (!Ref)
      return nullptr;
    DTransType *Decoded = decodeMDNode(Ref);
    if (!Decoded || !validateMDFieldType(Decoded, L->getElementType(I))) {
      S->setFieldConflict();
      continue;
    }
    DTransFieldMember &Field = S->getField(I);
    DTransType *Before = Field.getType();
    Field.addType(Decoded);
    if (Before && Before != Decoded)
      S->setFieldConflict();
  }
  return L;
}

struct TypeMetadataReader::FunctionRecord {
  FunctionType *Ty;
  AttributeList Attrs;
  MDNode *Node;
};

bool TypeMetadataReader::mayHavePointerPhiPair(const Function &F) const {
  return F.getParent() != PhisModule || PointerPhiPairs.contains(&F);
}

bool TypeMetadataReader::initialize(Module &M, bool Strict, bool SkipSpecial) {
  CountedModule = nullptr;
  CountedValues = 0;
  PhisModule = nullptr;
  PointerPhiPairs.clear();
  OperandConstants.Constants.clear();
  OperandConstants.FunctionBegin.clear();
  NamedMDNode *Types = getDTransTypesMetadata(M);
  if (!Types) {
    VerdictReason = std::string("no ") + DTransTypesMDName;
    return false;
  }

  // One walk finds the structs and, on the way, what the function table
  // needs of each function, so that building the table does not walk the
  // module again.
  // Room for every named global value at once (an upper bound on the named
  // functions, found without walking the function list): on a large module
  // the two vectors would otherwise be copied each time they grow.
  std::vector<FunctionRecord> Functions;
  std::vector<FunctionEntry> Table;
  Functions.reserve(M.getValueSymbolTable().size());
  Table.reserve(M.getValueSymbolTable().size());
  Initializing = true;
  StructIndex.clear();
  StructEntries.clear();
  std::vector<const Function *> PhiPairs;
  const std::vector<StructType *> Structs = findNamedStructTypes(M, [&](const Function &F) {
    // The attachment is looked up while the walk has the function at hand.
    Table.push_back({&F, nullptr});
    Functions.push_back({F.getFunctionType(), F.getAttributes(),
                         F.hasMetadata() ? F.getMetadata(FuncTypeMDKindID) : nullptr});
  }, &CountedValues, KeepOperandConstants ? &OperandConstants : nullptr, &PhiPairs);
  CountedModule = &M;
  // A module read lazily is not walked: its functions may have any phis.
  if (!M.getMaterializer()) {
    PhisModule = &M;
    PointerPhiPairs.insert(PhiPairs.begin(), PhiPairs.end());
  }

  // The structs the verdict judges, in the walk's order (which names each
  // struct once); each one's state is in its entry of the struct table.
  std::vector<std::pair<StructType *, unsigned>> Judged;
  Judged.reserve(Structs.size());
  StructIndex.reserve(Structs.size());
  StructEntries.reserve(Structs.size());
  for (StructType *Ty : Structs) {
    const unsigned Index = structIndex(Ty);
    StructEntry &Entry = StructEntries[Index];
    if (none_of(Ty->elements(), dtrans::hasPointerType))
      Entry.State = MS_Simple;
    else if (!isDTransSkippableType(Ty))
      Entry.State = MS_NeedsMetadata;
    else
      continue;
    Judged.emplace_back(Ty, Index);
  }

  // Every descriptor enters the decode cache, and most name a pointer to
  // their own struct, a reference of their own: room for both, so that
  // neither table rehashes while the descriptors are read.
  const unsigned NumDescriptors = Types->getNumOperands();
  DecodeCache.reserve(DecodeCache.size() + 2 * size_t(NumDescriptors));
  TM.reservePointerTypes(NumDescriptors);
  SmallVector<std::pair<MDNode *, DTransStructType *>, 16> Described;
  DenseSet<MDNode *> Seen;
  Seen.reserve(NumDescriptors);
  Described.reserve(NumDescriptors);
  for (MDNode *D : Types->operands()) {
    if (!Seen.insert(D).second)
      continue;
    if (DTransStructType *S = constructDTransStructType(D))
      Described.emplace_back(D, S);
  }

  for (auto [Ty, Index] : Judged) {
    if (StructEntries[Index].State != MS_Simple || !Ty->hasName())
      continue;
    auto *S = dyn_cast_or_null<DTransStructType>(TM.getOrCreateSimpleType(Ty));
    if (!S)
      continue;
    if (!StructEntries[Index].S)
      StructEntries[Index].S = S;
    for (unsigned I = 0, E = std::min(S->getNumFields(), Ty->getNumElements()); I != E; ++I)
      if (DTransType *Field = TM.getOrCreateSimpleType(Ty->getElementType(I)))
        S->getField(I).addType(Field);
    StructEntries[Index].State = MS_Populated;
  }

  // Only the judged structs' states are read: marking any other is harmless.
  for (auto &[D, S] : Described)
    if (StructType *L = populateDTransStructType(D, S, SkipSpecial))
      if (auto It = StructIndex.find(L); It != StructIndex.end())
        StructEntries[It->second].State = MS_Populated;

  bool Verdict = true;
  VerdictReason = "every struct is described";
  for (auto [Ty, Index] : Judged) {
    std::string Problem;
    StructEntry &Entry = StructEntries[Index];
    DTransStructType *S = entryStruct(Entry, Ty);
    const MetadataStatus State = Entry.State;
    if (S && S->hasFieldConflict())
      Problem = "struct " + describe(Ty) + " has a field conflict";
    else if (State == MS_NeedsMetadata)
      Problem = "struct " + describe(Ty) + " has pointer fields and no descriptor";
    else if (!S && ((Strict && StrictCheck) || dtrans::hasOpaquePointerFields(Ty)))
      Problem = "struct " + describe(Ty) + " has no DTrans type";
    if (!Problem.empty()) {
      Verdict = false;
      VerdictReason = std::move(Problem);
      break;
    }
  }

  Initializing = false;
  StructIndex.clear();
  StructEntries.clear();
  buildFunctionTypeTable(Functions, Table);
  return Verdict;
}

//===----------------------------------------------------------------------===//
// Functions and values
//===----------------------------------------------------------------------===//

DTransFunctionType *TypeMetadataReader::decodeDTransFuncType(Function &F, const MDNode &N) {
  return decodeFunctionType(*F.getFunctionType(), F.getAttributes(), N);
}

const TypeMetadataReader::SignaturePosition *
TypeMetadataReader::signaturePositions(FunctionType &Ty, const AttributeList &Attrs) {
  const std::pair<const void *, const void *> Key{&Ty, Attrs.getRawPointer()};
  if (Key == LastSignature)
    return &SignaturePositions[LastSignatureStart];
  auto [It, New] = SignatureStart.try_emplace(Key, static_cast<unsigned>(SignaturePositions.size()));
  if (New) {
    // Simple types are made here, in position order, the first time the
    // signature is met: the manager makes its types in the same order as
    // when every function worked its positions out for itself.
    auto Add = [&](Type *PositionTy, const AttributeSet &PositionAttrs) {
      if (!dtrans::hasPointerType(PositionTy)) {
        SignaturePositions.push_back({TM.getOrCreateSimpleType(PositionTy), namesStruct(PositionTy),
                                      PositionTy, 0, false, false});
        return;
      }
      SignaturePositions.push_back({nullptr, false, PositionTy,
                                    DTransTypeAttributeUtil::GetMetadataIndex(PositionAttrs), true,
                                    PositionTy->isPointerTy()});
    };
    Add(Ty.getReturnType(), Attrs.getRetAttrs());
    for (unsigned I = 0, E = Ty.getNumParams(); I != E; ++I)
      Add(Ty.getParamType(I), Attrs.getParamAttrs(I));
  }
  LastSignature = Key;
  LastSignatureStart = It->second;
  return &SignaturePositions[LastSignatureStart];
}

DTransFunctionType *TypeMetadataReader::decodeFunctionType(FunctionType &Ty,
                                                           const AttributeList &Attrs,
                                                           const MDNode &N) {
  if (!I8Pointer)
    I8Pointer = TM.getOrCreatePointerType(
        TM.getOrCreateAtomicType(Type::getInt8Ty(Ty.getContext())));
  DTransType *P8 = I8Pointer;
  SmallVector<CachedType, 8> Entries;
  for (const MDOperand &Op : N.operands()) {
    // A reference decoded before is found by its address alone, without
    // reading the node or the type.
    CachedType Decoded;
    if (auto It = DecodeCache.find(Op.get()); It != DecodeCache.end())
      Decoded = It->second;
    else if (auto *Ref = dyn_cast_or_null<MDNode>(Op.get()))
      Decoded = cachedType(decodeMDNode(Ref));
    Entries.push_back(Decoded.getPointer() ? Decoded : CachedType(P8, true));
  }
  // A position without a usable entry: a pointer to i8 for a pointer; for
  // an aggregate holding pointers no type is known.
  const SignaturePosition *Positions = signaturePositions(Ty, Attrs);
  auto Position = [&](const SignaturePosition &P) -> DTransType * {
    DTransType *Fallback = P.Ty->isPointerTy() ? P8 : nullptr;
    if (!P.HoldsPointer) {
      DTransType *Simple = P.NamesStruct ? TM.getOrCreateSimpleType(P.Ty) : P.Simple;
      return Simple ? Simple : Fallback;
    }
    if (P.Index == 0 || P.Index > Entries.size())
      return Fallback;
    const CachedType Entry = Entries[P.Index - 1];
    // A pointer type fits a pointer position; any other entry is checked.
    if (P.IsPointer && Entry.getInt())
      return Entry.getPointer();
    return validateMDFieldType(Entry.getPointer(), P.Ty) ? Entry.getPointer() : Fallback;
  };
  DTransType *Ret = Position(Positions[0]);
  SmallVector<DTransType *, 8> Params;
  for (unsigned I = 0, E = Ty.getNumParams(); I != E; ++I)
    Params.push_back(Position(Positions[I + 1]));
  return TM.getOrCreateFunctionType(Ret, Params, Ty.isVarArg());
}

void TypeMetadataReader::buildFunctionTypeTable(const std::vector<FunctionRecord> &Functions,
                                                std::vector<FunctionEntry> &Table) {
  // The manager's function-type set is not sized for every function: most
  // share a type, and a set sized for all of them would be mostly empty
  // buckets, each lookup a miss.
  for (size_t I = 0, E = Functions.size(); I != E; ++I) {
    const FunctionRecord &Record = Functions[I];
    if (Record.Node)
      Table[I].Type = decodeFunctionType(*Record.Ty, Record.Attrs, *Record.Node);
    else if (TM.isSimpleType(Record.Ty))
      Table[I].Type = dyn_cast_or_null<DTransFunctionType>(TM.getOrCreateSimpleType(Record.Ty));
  }
  // A table of an earlier initialize still answers for the functions this
  // one gives no type.
  for (const FunctionEntry &Entry : FunctionTable)
    if (Entry.Type)
      EarlierFunctionTypes[Entry.F] = Entry.Type;
  FunctionTable = std::move(Table);
  FunctionCursor = 0;
  FunctionIndex.clear();
}

DTransFunctionType *TypeMetadataReader::tableFunctionType(const Function *F) {
  DTransFunctionType *Type = nullptr;
  const size_t Size = FunctionTable.size();
  if (FunctionCursor < Size && FunctionTable[FunctionCursor].F == F) {
    Type = FunctionTable[FunctionCursor++].Type;
  } else if (FunctionCursor != 0 && FunctionTable[FunctionCursor - 1].F == F) {
    Type = FunctionTable[FunctionCursor - 1].Type;
  } else if (Size != 0) {
    // A table of any entry has an index of as many: an empty index has
    // not been made yet.
    if (FunctionIndex.empty()) {
      FunctionIndex.reserve(Size);
      for (size_t I = 0; I != Size; ++I)
        FunctionIndex.try_emplace(FunctionTable[I].F, static_cast<unsigned>(I));
    }
    if (auto It = FunctionIndex.find(F); It != FunctionIndex.end()) {
      Type = FunctionTable[It->second].Type;
      FunctionCursor = It->second + 1;
    }
  }
  if (Type || EarlierFunctionTypes.empty())
    return Type;
  auto It = EarlierFunctionTypes.find(F);
  return It == EarlierFunctionTypes.end() ? nullptr : It->second;
}

DTransType *TypeMetadataReader::getDTransTypeFromMD(const Value *V) {
  if (!V)
    return nullptr;
  if (auto *F = dyn_cast<Function>(V)) {
    if (DTransFunctionType *Known = tableFunctionType(F))
      return Known;
    if (MDNode *N = F->getMetadata(FuncTypeMDKindID))
      return decodeDTransFuncType(*const_cast<Function *>(F), *N);
    return nullptr;
  }
  // getDTransMDNode with the kinds already found.
  MDNode *Node = nullptr;
  if (auto *G = dyn_cast<GlobalVariable>(V))
    Node = G->getMetadata(TypeMDKindID);
  else if (auto *IFunc = dyn_cast<GlobalIFunc>(V))
    Node = IFunc->getMetadata(TypeMDKindID);
  else if (auto *I = dyn_cast<Instruction>(V))
    Node = I->getMetadata(TypeMDKindID);
  if (!Node)
    return nullptr;
  // A node decoded before is found in the cache directly; its answer is
  // the one a decode would give (no decode is under way here).
  CachedType Cached;
  if (auto It = DecodeCache.find(Node); It != DecodeCache.end())
    Cached = It->second;
  else
    Cached = cachedType(decodeMDNode(Node));
  DTransType *Decoded = Cached.getPointer();
  if (!Decoded)
    return nullptr;
  // The metadata must still fit the value: a pass may have changed the type
  // and kept the node. Names are compared at every query, never kept: a
  // struct may be renamed between two of them.
  Type *Described = nullptr;
  if (auto *Alloca = dyn_cast<AllocaInst>(V)) {
    Described = Alloca->getAllocatedType();
    // A pointer type fits exactly the pointer types.
    if (Cached.getInt())
      return Described->isPointerTy() ? Decoded : nullptr;
  }
  else if (auto *G = dyn_cast<GlobalVariable>(V))
    Described = G->getValueType();
  else if (auto *IFunc = dyn_cast<GlobalIFunc>(V))
    Described = IFunc->getValueType();
  else if (auto *Call = dyn_cast<CallBase>(V)) {
    auto *Function = dyn_cast<DTransFunctionType>(Decoded);
    FunctionType *CallTy = Call->getFunctionType();
    if (!Function || Function->getNumArgs() != CallTy->getNumParams() ||
        Function->isVarArg() != CallTy->isVarArg())
      return nullptr;
    // A function type fits any function type: nothing is left to check.
    return Decoded;
  }
  if (Described && !validateMDFieldType(Decoded, Described))
    return nullptr;
  return Decoded;
}
