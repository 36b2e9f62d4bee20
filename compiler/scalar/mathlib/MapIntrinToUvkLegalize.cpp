//===- MapIntrinToUvkLegalize.cpp - Vector-math calls to the target's lengths ===//
//
// A call of a generic vector-math function ("__kvlm_sinf16") becomes calls
// of the entry points the target has: the variant whose length fits the
// vector registers, split into several narrower calls or widened into one
// wider call, with the mask converted between the two conventions:
//   512 bits or wider: (source, mask <N x i1>, arguments...), off lanes
//                      return the source;
//   narrower:          (arguments..., mask <N x iK>), all ones for active
//                      lanes, K the lane width.
// Calls no variant fits are scalarised.
//
//===----------------------------------------------------------------------===//

#include "MapIntrinToUvkImpl.h"
#include "Zemyx_UVKUtils.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

#include <functional>

using namespace llvm;
using namespace llvm::vpo;
using namespace libuvk_attr;

// When set, processKVLMCall takes the scalar path even if a variant was found. A call that
// scalarizeVectorCall refuses still stays as it is.
static cl::opt<bool> KVLMTransStressMode("kvlm-trans-stress-mode", cl::init(false), cl::Hidden,
                                         cl::desc("Scalarize kvlm calls."));

namespace {

// The cast requires a fixed-length vector, so scalars, structures and scalable vectors must be
// filtered out before calling this.
unsigned fixedElements(Type *Ty) { return cast<FixedVectorType>(Ty)->getNumElements(); }

/// The type whose size decides: the first member of a structure.
Type *firstMember(Type *Ty) {
  while (auto *ST = dyn_cast<StructType>(Ty)) {
    // An empty structure has no first member to descend into; it is returned itself and has a
    // primitive size of zero.
    if (!ST->getNumElements())
      return Ty;
    Ty = ST->getElementType(0);
  }
  return Ty;
}

// Comparing first members is enough because legalizeFunctionTypes scales the vector members of a
// structure by one common ratio. Structures have no primitive size of their own, and two equal
// scalars compare as not less, so they pass through unwidened.
bool isLessThanFullVector(Type *Ty, Type *Wider) {
  return firstMember(Ty)->getPrimitiveSizeInBits().getKnownMinValue() <
         firstMember(Wider)->getPrimitiveSizeInBits().getKnownMinValue();
}

// Decides whether a vector variant may replace the call. A call that cannot carry fast-math flags
// is accepted, as is one flagged for approximate functions; otherwise the call needs the string
// attribute "zor-use-kvlm" with the value "true".
bool isKVLMSafeForCall(const CallInst &CI) {
  if (!isa<FPMathOperator>(CI) || CI.hasApproxFunc())
    return true;
  // A missing attribute comes back as an empty Attribute, so its kind is tested before its string
  // value is read.
  Attribute Attr = CI.getFnAttr("zor-use-kvlm");
  return Attr.isStringAttribute() && Attr.getValueAsString() == "true";
}

} // namespace

//===-- Vector utilities ----------------------------------------------------===//

Value *MapIntrinToUvkImpl::generateExtractSubVector(Value *V, unsigned Part, unsigned Parts) {
  if (Parts == 1)
    return V;
  // The element count must divide evenly by Parts. With 16 elements, Parts 2 and Part 1, Piece is
  // 8 and the mask selects elements 8 to 15.
  const unsigned Piece = fixedElements(V->getType()) / Parts;
  SmallVector<int, 16> Mask;
  for (unsigned I = 0; I < Piece; ++I)
    Mask.push_back(static_cast<int>(Part * Piece + I));
  return m_Builder.CreateShuffleVector(V, Mask);
}

// Concatenates pieces in order by joining neighbours level by level, since a shuffle takes two
// operands of one type. Four <4 x float> pieces become two <8 x float> and then one <16 x float>.
// The list must not be empty, and a single piece is returned unchanged.
Value *MapIntrinToUvkImpl::joinVectors(ArrayRef<Value *> Pieces) {
  SmallVector<Value *, 8> Level(Pieces.begin(), Pieces.end());
  while (Level.size() > 1) {
    SmallVector<Value *, 8> Next;
    for (size_t I = 0; I + 1 < Level.size(); I += 2) {
      SmallVector<int, 32> Mask;
      for (unsigned J = 0; J < 2 * fixedElements(Level[I]->getType()); ++J)
        Mask.push_back(static_cast<int>(J));
      Next.push_back(m_Builder.CreateShuffleVector(Level[I], Level[I + 1], Mask, "shuffle.comb"));
    }
    // An odd piece moves up a level unjoined. The split counts chosen by
    // searchX86KVLMVariantWithMinVL are powers of two, so pieces paired from those splits have
    // equal lengths.
    if (Level.size() % 2)
      Next.push_back(Level.back());
    Level = std::move(Next);
  }
  return Level.front();
}

// Repeats elements in place: <a, b> with factor 2 gives <a, a, b, b>. This stretches a mask with
// one element per lane over complex lanes, whose two elements are adjacent.
Value *MapIntrinToUvkImpl::replicateVectorElts(Value *V, unsigned Factor, const Twine &Name) {
  if (Factor == 1)
    return V;
  SmallVector<int, 32> Mask;
  for (unsigned I = 0; I < fixedElements(V->getType()); ++I)
    for (unsigned J = 0; J < Factor; ++J)
      Mask.push_back(static_cast<int>(I));
  return m_Builder.CreateShuffleVector(V, Mask, Name);
}

// Repeats the vector as a whole: <a, b> with factor 2 gives <a, b, a, b>. The original lanes stay
// at the bottom, which is where extractLowerPart picks up the results after widening.
Value *MapIntrinToUvkImpl::replicateVector(Value *V, unsigned Factor, const Twine &Name) {
  if (Factor == 1)
    return V;
  SmallVector<int, 32> Mask;
  for (unsigned J = 0; J < Factor; ++J)
    for (unsigned I = 0; I < fixedElements(V->getType()); ++I)
      Mask.push_back(static_cast<int>(I));
  return m_Builder.CreateShuffleVector(V, Mask, Name);
}

//===-- Variants ------------------------------------------------------------===//

std::optional<KVLMFuncDesc> MapIntrinToUvkImpl::getKVLMFunctionProperties(StringRef Name,
                                                                         VectorType *VTy) const {
  // A null or scalable type ends here, as does a name without the generic prefix; consume_front
  // also removes that prefix for the tests below.
  auto *FVT = dyn_cast_or_null<FixedVectorType>(VTy);
  if (!FVT || !Name.consume_front("__kvlm_"))
    return std::nullopt;
  KVLMFuncDesc Desc;
  if (Name.size() >= 5 && Name.ends_with("_mask")) {
    // The length's digits stop the strip.
    Name = Name.rtrim("_mask");
    Desc.Masked = true;
  }
  // First assume one element per lane. For "__kvlm_sinf16" on <16 x float> the suffix is "16" and
  // the base name "sinf". For "__kvlm_cabsf8" on the same type, the name ends in half the element
  // count, so VL becomes 8 with two floats per lane.
  const unsigned N = FVT->getNumElements();
  std::string Suffix = std::to_string(N);
  Desc.VL = N;
  // Complex functions: two elements per lane.
  if (N >= 2 && Name.ends_with(std::to_string(N / 2))) {
    Suffix = std::to_string(N / 2);
    Desc.VL = N / 2;
  }
  // A name without the length is not a generic one (an entry point this
  // pass chose already, for instance).
  if (!Name.ends_with(Suffix) || Name.size() == Suffix.size())
    return std::nullopt;
  Desc.BaseName = Name.drop_back(Suffix.size()).str();
  // Half functions end in "s" in the generic name; replacing that letter turns "sins" into
  // "sinf16", the form the scalar library lookup uses. findX86KVLMVariantForScalarFunction
  // reverses this.
  if (FVT->getElementType()->isHalfTy())
    Desc.BaseName = Desc.BaseName.substr(0, Desc.BaseName.size() - 1) + "f16";
  return Desc;
}

std::optional<ZorFuncSelectionResult>
MapIntrinToUvkImpl::findX86KVLMVariantForScalarFunction(const KVLMFuncDesc &Desc,
                                                        unsigned LaneBits, unsigned Length,
                                                        const Instruction &I) const {
  // Rebuilds the generic name for the length being tried: "sinf16" at length 32 goes back to
  // "sins" and is looked up as "__kvlm_sins32".
  std::string Name = Desc.BaseName;
  if (StringRef(Name).ends_with("f16"))
    Name = Name.substr(0, Name.size() - 3) + "s";
  std::string FullName = "__kvlm_" + Name + std::to_string(Length);
  // Length 1 is looked up without the mask suffix even for a masked call. processKVLMCall
  // therefore keeps the mask out of such calls and applies it with a select afterwards.
  if (Desc.Masked && Length != 1)
    FullName += "_mask";
  const bool PreferAvx2 = StringRef(Desc.BaseName).contains("sincos") || I.hasApproxFunc();
  // The instruction set is chosen for the width of the variant being tried, not that of the
  // original call, so a 512-bit call tried at length 8 with 32-bit lanes asks for a 256-bit set.
  std::optional<std::string> IsaSet =
      getISASetForLibrary(MathLibrary::KVLM, LaneBits * Length, PreferAvx2);
  ZorAttributeList Attributes = createZorAttributeList(I, IsaSet);
  return get_library_function(FullName.c_str(), Attributes.head(), m_Triple.getArch(),
                              m_Triple.getOS(), &m_Catalogue);
}

std::optional<std::pair<std::string, unsigned>>
MapIntrinToUvkImpl::searchX86KVLMVariantWithMinVL(const KVLMFuncDesc &Desc, unsigned LaneBits,
                                                  const Instruction &I) const {
  const uint64_t RegisterBits =
      m_TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue();
  // MaxVL is the number of lanes one register holds, for example 256 / 32 = 8. It is zero when a
  // lane is wider than the register, and the search then ends without a variant.
  const unsigned MaxVL = LaneBits ? static_cast<unsigned>(RegisterBits / LaneBits) : 0;
  if (!MaxVL || !Desc.VL)
    return std::nullopt;
  // Starting at the smaller of the two lengths means a call that fits a register is first tried at
  // its own length, and a longer one at the full register length.
  const unsigned Start = std::min(MaxVL, Desc.VL);
  auto tryLength = [&](unsigned Length) -> std::optional<std::pair<std::string, unsigned>> {
    // The call is split into, or widened from, a power of two of variants.
    if (!isPowerOf2_32(Length < Desc.VL ? Desc.VL / Length : Length / Desc.VL) ||
        (Length < Desc.VL ? Desc.VL % Length : Length % Desc.VL))
      return std::nullopt;
    // The remainder test above matters beside the power-of-two test: for VL 6 and Length 4 the
    // quotient is 1, a power of two, yet the lanes do not divide evenly.
    if (std::optional<ZorFuncSelectionResult> Found =
            findX86KVLMVariantForScalarFunction(Desc, LaneBits, Length, I))
      return std::make_pair(std::string(Found->name), Length);
    return std::nullopt;
  };
  // Widening is tried before narrowing. A call of 4 float lanes with 512-bit registers tries 4, 8
  // and 16 before falling back to 2, so one wide call is preferred to several narrow ones.
  for (unsigned Length = Start; Length <= MaxVL; Length *= 2)
    if (auto Found = tryLength(Length))
      return Found;
  // This loop stops at 2. Length 1 is reached only through the loop above, when the call has one
  // lane or the register holds one.
  for (unsigned Length = Start; Length >= 2; Length /= 2)
    if (auto Found = tryLength(Length))
      return Found;
  return std::nullopt;
}

// The convention is set on the declaration as well as on the calls from createKVLMCall, because in
// LLVM a call whose convention differs from its callee's is undefined behaviour.
FunctionCallee MapIntrinToUvkImpl::getKVLMDeclaration(StringRef Name, FunctionType *FTy) {
  FunctionCallee Callee = m_M.getOrInsertFunction(Name, FTy);
  if (auto *Fn = dyn_cast<Function>(Callee.getCallee()))
    Fn->setCallingConv(m_VectorMathCC);
  return Callee;
}

CallInst *MapIntrinToUvkImpl::createKVLMCall(FunctionCallee Callee, ArrayRef<Value *> Args,
                                             const Twine &Name) {
  CallInst *Call = m_Builder.CreateCall(Callee, Args, Name);
  // The width decides the catalogue's convention; the tier's library takes
  // its own for every width.
  Call->setCallingConv(m_VectorMathCC);
  return Call;
}

//===-- Masks and types -----------------------------------------------------===//

void MapIntrinToUvkImpl::legalizeAVX512MaskArgs(Type *CallTy, SmallVectorImpl<Value *> &Args,
                                                Value *Mask, unsigned VL, unsigned NewVL,
                                                unsigned LaneBits) {
  // The converted mask still covers VL lanes; splitMathLibCalls cuts it up with the other
  // arguments. For VL 16, NewVL 8 and 32-bit lanes, <16 x i1> becomes <16 x i32>, and each call
  // later receives <8 x i32>.
  if (NewVL < VL) {
    // To the narrow convention: lanes of 128 bits take two 64-bit elements.
    const unsigned Factor = LaneBits == 128 ? 2 : 1;
    // A 128-bit lane is masked as two i64 elements, so VL 4 turns <4 x i1> into <8 x i1> and then
    // <8 x i64>.
    Type *ElementTy = IntegerType::get(m_F.getContext(), LaneBits / Factor);
    auto *MaskTy = FixedVectorType::get(ElementTy, VL * Factor);
    Value *Replicated = replicateVectorElts(Mask, Factor, "mask.factor.replicate");
    Value *Converted =
        m_Builder.CreateSelect(Replicated, Constant::getAllOnesValue(MaskTy),
                               Constant::getNullValue(MaskTy), "select.maskcvt");
    // Source and mask lead the 512-bit form, so both go before the converted mask is appended. The
    // caller keeps its own pointers to them for the merge after the calls.
    Args.erase(Args.begin(), Args.begin() + 2);
    Args.push_back(Converted);
  } else if (NewVL > VL) {
    // To the 512-bit convention.
    Value *Last = Args.back();
    Value *Bits =
        m_Builder.CreateICmpEQ(Last, Constant::getAllOnesValue(Last->getType()), "icmp.maskcvt");
    // The narrow form carries no source, so the wide call receives undef there and its off lanes
    // have no defined value. Both new arguments still have VL lanes;
    // generateNewArgsFromPartialVectors widens them later.
    Args.pop_back();
    Args.insert(Args.begin(), {UndefValue::get(CallTy), Bits});
  }
}

// Must run after the mask conversion, since the parameter types are taken from the arguments as
// they then stand.
FunctionType *MapIntrinToUvkImpl::legalizeFunctionTypes(Type *RetTy, ArrayRef<Value *> Args,
                                                        unsigned VL, unsigned NewVL) {
  std::function<Type *(Type *)> Legalize = [&](Type *Ty) -> Type * {
    if (auto *VTy = dyn_cast<VectorType>(Ty)) {
      // N / VL is the number of elements per lane and is preserved. With VL 8 and NewVL 4, <8 x
      // float> becomes <4 x float>, while a complex <16 x float> becomes <8 x float>. N must be a
      // multiple of VL, which processKVLMCall checks beforehand.
      const unsigned N = VTy->getElementCount().getKnownMinValue();
      return VectorType::get(VTy->getElementType(),
                             ElementCount::get(NewVL * (N / VL), VTy->isScalableTy()));
    }
    if (auto *STy = dyn_cast<StructType>(Ty)) {
      SmallVector<Type *, 2> Members;
      for (Type *Member : STy->elements())
        Members.push_back(Legalize(Member));
      return StructType::get(Ty->getContext(), Members);
    }
    return Ty;
  };
  SmallVector<Type *, 4> Params;
  for (Value *Arg : Args)
    Params.push_back(Legalize(Arg->getType()));
  return FunctionType::get(Legalize(RetTy), Params, false);
}

//===-- Splitting, joining, widening ----------------------------------------===//

void MapIntrinToUvkImpl::splitMathLibCalls(unsigned Parts, FunctionCallee Callee,
                                           ArrayRef<Value *> Args,
                                           SmallVectorImpl<Value *> &Results,
                                           const MaskedSingleLane *SingleLane) {
  // Structure arguments member by member.
  SmallVector<SmallVector<Value *, 2>, 4> Members(Args.size());
  // Members are extracted once, ahead of the loop over the parts, so that the pieces for different
  // calls share the same extracts.
  for (size_t I = 0; I < Args.size(); ++I)
    if (auto *STy = dyn_cast<StructType>(Args[I]->getType()))
      for (unsigned K = 0; K < STy->getNumElements(); ++K)
        Members[I].push_back(m_Builder.CreateExtractValue(Args[I], K, "extract.split"));

  // Builds the argument for one part: vectors are sliced, structures are rebuilt from slices of
  // their members, and scalars go unchanged to each call.
  auto piece = [&](size_t I, unsigned Part, Type *ParamTy) -> Value * {
    Value *Arg = Args[I];
    if (Arg->getType()->isVectorTy())
      return generateExtractSubVector(Arg, Part, Parts);
    if (Members[I].empty())
      return Arg;
    Value *Agg = UndefValue::get(ParamTy);
    for (unsigned K = 0; K < Members[I].size(); ++K)
      Agg = m_Builder.CreateInsertValue(Agg, generateExtractSubVector(Members[I][K], Part, Parts),
                                        K, "insert.arg");
    return Agg;
  };

  FunctionType *FTy = Callee.getFunctionType();
  for (unsigned Part = 0; Part < Parts; ++Part) {
    SmallVector<Value *, 4> PartArgs;
    if (!SingleLane) {
      for (size_t I = 0; I < Args.size(); ++I)
        PartArgs.push_back(piece(I, Part, FTy->getParamType(I)));
      Results.push_back(createKVLMCall(Callee, PartArgs, "vcall"));
      continue;
    }
    // One lane: the function's arguments; the mask bit chooses between the
    // call and the source (or, without one, the first argument).
    for (size_t K = 0; K < SingleLane->FunctionArgs.size(); ++K)
      PartArgs.push_back(piece(SingleLane->FunctionArgs[K], Part, FTy->getParamType(K)));
    // The call runs for off lanes too; the mask bit only selects which value is kept.
    CallInst *Call = createKVLMCall(Callee, PartArgs, "vcall");
    Value *Mask = SingleLane->Mask;
    Value *Bit = m_Builder.CreateExtractElement(
        Mask, uint64_t(Part), Mask->getName() + ".part." + Twine(Part) + ".of." + Twine(Parts));
    // Active lanes in the narrow convention are all ones and off lanes zero, so the lowest bit
    // alone gives the lane's state.
    if (!Bit->getType()->isIntegerTy(1))
      Bit = m_Builder.CreateTrunc(Bit, m_Builder.getInt1Ty(), "mask.trunc." + Twine(Part));
    Value *Through = SingleLane->Source ? generateExtractSubVector(SingleLane->Source, Part, Parts)
                                        : PartArgs.front();
    if (Through->getType() != Call->getType()) {
      Results.push_back(Call);
      continue;
    }
    Results.push_back(m_Builder.CreateSelect(Bit, Call, Through, "vcall.vcall"));
  }
}

// Puts the results of the split calls back into the original return type, joining each structure
// member separately. Source and Mask are given together when off lanes still need the source
// merged in; if either is null the joined value is returned directly.
Value *MapIntrinToUvkImpl::joinSplitCallResults(ArrayRef<Value *> Results, Type *RetTy,
                                                Value *Source, Value *Mask) {
  auto merge = [&](Value *Joined, Value *From) -> Value * {
    if (!From || !Mask)
      return Joined;
    // A complex source has more elements than the mask: with 16 floats and 8 mask bits, each bit
    // is repeated twice so that both halves of a lane follow it.
    const unsigned SourceElements = fixedElements(From->getType());
    const unsigned MaskElements = fixedElements(Mask->getType());
    Value *Selector = Mask;
    if (SourceElements > MaskElements)
      Selector = replicateVectorElts(Mask, SourceElements / MaskElements, "mask.replicate");
    return m_Builder.CreateSelect(Selector, Joined, From, "select.merge");
  };
  auto *STy = dyn_cast<StructType>(RetTy);
  if (!STy)
    return merge(joinVectors(Results), Source);
  Value *Agg = UndefValue::get(RetTy);
  for (unsigned K = 0; K < STy->getNumElements(); ++K) {
    SmallVector<Value *, 4> Pieces;
    for (Value *Result : Results)
      Pieces.push_back(m_Builder.CreateExtractValue(Result, K, "extract.result"));
    Value *From = Source ? m_Builder.CreateExtractValue(Source, K, "extract.source") : nullptr;
    Agg = m_Builder.CreateInsertValue(Agg, merge(joinVectors(Pieces), From), K, "insert.result");
  }
  return Agg;
}

// Fills the extra lanes of a widened call by repeating the given vectors, so they compute on
// copies of real inputs rather than undefined ones. A mask is repeated the same way, so the copies
// are active exactly where their originals are.
void MapIntrinToUvkImpl::generateNewArgsFromPartialVectors(ArrayRef<Value *> Args,
                                                           ArrayRef<Type *> ParamTypes,
                                                           SmallVectorImpl<Value *> &Out) {
  for (size_t I = 0; I < Args.size(); ++I) {
    Value *Arg = Args[I];
    Type *ParamTy = ParamTypes[I];
    if (!isLessThanFullVector(Arg->getType(), ParamTy)) {
      Out.push_back(Arg);
      continue;
    }
    // PoisonValue is a subclass of UndefValue, so it must be tested first or poison would be
    // turned into undef.
    if (isa<PoisonValue>(Arg)) {
      Out.push_back(PoisonValue::get(ParamTy));
    } else if (isa<UndefValue>(Arg)) {
      Out.push_back(UndefValue::get(ParamTy));
    } else if (Arg->getType()->isVectorTy()) {
      Out.push_back(replicateVector(
          Arg, fixedElements(ParamTy) / fixedElements(Arg->getType()), "shuffle.dup"));
    } else {
      auto *STy = cast<StructType>(ParamTy);
      Value *Agg = UndefValue::get(ParamTy);
      for (unsigned K = 0; K < STy->getNumElements(); ++K) {
        Value *Member = m_Builder.CreateExtractValue(Arg, K, "extract.split");
        Member = replicateVector(Member,
                                 fixedElements(STy->getElementType(K)) /
                                     fixedElements(Member->getType()),
                                 "shuffle.dup");
        Agg = m_Builder.CreateInsertValue(Agg, Member, K, "insert.arg");
      }
      Out.push_back(Agg);
    }
  }
}

// Takes back the first VL lanes of a widened result; the lanes above them come from repeated
// inputs. For VL 4 and NewVL 16, Parts is 4 and part 0 is kept, in a structure for each member.
Value *MapIntrinToUvkImpl::extractLowerPart(Value *V, unsigned VL, unsigned NewVL) {
  const unsigned Parts = NewVL / VL;
  auto *STy = dyn_cast<StructType>(V->getType());
  if (!STy)
    return generateExtractSubVector(V, 0, Parts);
  SmallVector<Value *, 2> Members;
  SmallVector<Type *, 2> Types;
  for (unsigned K = 0; K < STy->getNumElements(); ++K) {
    Value *Member = m_Builder.CreateExtractValue(V, K, "extract.result");
    Members.push_back(generateExtractSubVector(Member, 0, Parts));
    Types.push_back(Members.back()->getType());
  }
  Value *Agg = UndefValue::get(StructType::get(V->getContext(), Types));
  for (unsigned K = 0; K < Members.size(); ++K)
    Agg = m_Builder.CreateInsertValue(Agg, Members[K], K, "insert.result");
  return Agg;
}

//===-- Scalarisation -------------------------------------------------------===//

bool MapIntrinToUvkImpl::scalarizeVectorCall(CallInst *CI, const KVLMFuncDesc &Desc,
                                             unsigned LaneBits) {
  // The tests down to the argument length check come before any IR is built, so a false return
  // leaves the function as it was.
  auto *VTy = cast<FixedVectorType>(getVectorTypeForCKVLMFunction(CI->getFunctionType()));
  Type *ElementTy = VTy->getElementType();
  // Complex lanes have no scalar form here, nor do functions the scalar
  // library lacks: the call stays (and fails the build where it reaches
  // instruction selection).
  if (LaneBits != m_DL.getTypeSizeInBits(ElementTy) ||
      !is_libm_function(Desc.BaseName.c_str(), &m_Catalogue))
    return false;
  // A structure result is accepted only for sincos and sincosf with two members. Their scalar form
  // returns nothing and writes both values through two trailing pointers.
  auto *STy = dyn_cast<StructType>(CI->getType());
  const bool GnuSinCos = Desc.BaseName == "sincos" || Desc.BaseName == "sincosf";
  if (STy && (!GnuSinCos || STy->getNumElements() != 2 || STy->getElementType(1) != VTy))
    return false;

  // The function's arguments; masked calls also carry the mask and, in the
  // 512-bit convention, the source.
  SmallVector<Value *, 4> Args(CI->args());
  Value *Mask = nullptr, *Source = nullptr;
  if (Desc.Masked) {
    if (Args.size() < 2)
      return false;
    if (Desc.VL * LaneBits >= 512) {
      Source = Args[0];
      Mask = Args[1];
      Args.erase(Args.begin(), Args.begin() + 2);
    } else {
      Mask = Args.back();
      Args.pop_back();
    }
    if (!Mask->getType()->isVectorTy() || fixedElements(Mask->getType()) != Desc.VL ||
        Args.empty())
      return false;
  }
  // Lanes are read by index below, so a vector argument must have exactly one element per lane.
  // Scalar arguments are passed unchanged to each scalar call.
  for (Value *Arg : Args)
    if (auto *ArgTy = dyn_cast<FixedVectorType>(Arg->getType()))
      if (ArgTy->getNumElements() != Desc.VL)
        return false;

  SmallVector<Type *, 4> Params;
  for (Value *Arg : Args)
    Params.push_back(Arg->getType()->getScalarType());
  LLVMContext &Ctx = m_F.getContext();
  if (GnuSinCos && STy)
    Params.append(2, PointerType::getUnqual(Ctx));
  Type *ScalarRet = GnuSinCos && STy ? Type::getVoidTy(Ctx) : ElementTy;
  FunctionCallee Scalar = m_M.getOrInsertFunction(Desc.BaseName, FunctionType::get(ScalarRet, Params, false));

  AllocaInst *SinSlot = nullptr, *CosSlot = nullptr;
  if (GnuSinCos && STy) {
    // The slots go into the entry block so that they are allocated once per function run; an
    // alloca beside a call in a loop would take new stack space on each iteration.
    IRBuilder<> Entry(&*m_F.getEntryBlock().getFirstInsertionPt());
    SinSlot = Entry.CreateAlloca(ElementTy, nullptr, "sin.slot");
    CosSlot = Entry.CreateAlloca(ElementTy, nullptr, "cos.slot");
  }

  auto lane = [&](Value *V, unsigned I) { return m_Builder.CreateExtractElement(V, uint64_t(I), "arg"); };
  Value *Results[2] = {PoisonValue::get(VTy), PoisonValue::get(VTy)};
  const unsigned NumResults = STy ? 2 : 1;
  for (unsigned I = 0; I < Desc.VL; ++I) {
    SmallVector<Value *, 4> LaneArgs;
    for (Value *Arg : Args)
      LaneArgs.push_back(Arg->getType()->isVectorTy() ? lane(Arg, I) : Arg);
    Value *LaneResults[2];
    if (SinSlot) {
      LaneArgs.push_back(SinSlot);
      LaneArgs.push_back(CosSlot);
      m_Builder.CreateCall(Scalar, LaneArgs);
      // Both slots are reused by the following lane, so they must be read before the next scalar
      // call overwrites them.
      LaneResults[0] = m_Builder.CreateLoad(ElementTy, SinSlot);
      LaneResults[1] = m_Builder.CreateLoad(ElementTy, CosSlot);
    } else {
      LaneResults[0] = m_Builder.CreateCall(Scalar, LaneArgs);
    }
    Value *Bit = nullptr;
    if (Mask) {
      Bit = m_Builder.CreateExtractElement(Mask, uint64_t(I));
      // Narrow masks hold integers rather than single bits; a nonzero element counts as active.
      if (!Bit->getType()->isIntegerTy(1))
        Bit = m_Builder.CreateICmpNE(Bit, Constant::getNullValue(Bit->getType()));
    }
    for (unsigned K = 0; K < NumResults; ++K) {
      Value *Result = LaneResults[K];
      if (Bit) {
        // Off lanes: the source, or without one the first argument.
        Value *From = Source ? (STy ? m_Builder.CreateExtractValue(Source, K) : Source) : Args[0];
        Value *Through = From->getType()->isVectorTy() ? lane(From, I) : From;
        if (Through->getType() == Result->getType())
          Result = m_Builder.CreateSelect(Bit, Result, Through);
      }
      Results[K] = m_Builder.CreateInsertElement(Results[K], Result, uint64_t(I), "ins");
    }
  }
  Value *Replacement = Results[0];
  if (STy) {
    Replacement = m_Builder.CreateInsertValue(UndefValue::get(STy), Results[0], 0);
    Replacement = m_Builder.CreateInsertValue(Replacement, Results[1], 1);
  }
  // Only the uses are replaced here; the caller queues the old call for erasure.
  CI->replaceAllUsesWith(Replacement);
  return true;
}

//===-- One call ------------------------------------------------------------===//

bool MapIntrinToUvkImpl::processKVLMCall(CallInst *CI) {
  // The call must be direct and its function type must yield a fixed vector, because the callee's
  // name and the cast below depend on it.
  Function *Callee = CI->getCalledFunction();
  auto *VTy = cast<FixedVectorType>(getVectorTypeForCKVLMFunction(CI->getFunctionType()));
  std::optional<KVLMFuncDesc> Desc = getKVLMFunctionProperties(Callee->getName(), VTy);
  if (!Desc)
    return false;
  const unsigned ElementBits = m_DL.getTypeSizeInBits(VTy->getElementType());
  // A complex function on <16 x float> with VL 8 has lanes of 2 * 32 = 64 bits. Register fit, mask
  // form and the choice of convention are all worked out from lanes, not elements.
  const unsigned LaneBits = (VTy->getNumElements() / Desc->VL) * ElementBits;
  // Every vector (and structure member) the call takes holds whole lanes:
  // a call mixing lengths is left as it is.
  std::function<bool(Type *)> wholeLanes = [&](Type *Ty) {
    if (auto *STy = dyn_cast<StructType>(Ty))
      return all_of(STy->elements(), wholeLanes);
    auto *FTy = dyn_cast<FixedVectorType>(Ty);
    // Scalars pass; a scalable vector does not, and the call is then left alone.
    if (!FTy)
      return !Ty->isVectorTy();
    return FTy->getNumElements() >= Desc->VL && FTy->getNumElements() % Desc->VL == 0;
  };
  if (!wholeLanes(CI->getType()) ||
      !all_of(CI->args(), [&](const Use &Arg) { return wholeLanes(Arg->getType()); }))
    return false;
  // A masked call not of its convention's form (512 bits: a source of the
  // result's type, a <VL x i1> mask, the arguments; narrower: the arguments,
  // then an integer mask vector) is left as it is, scalarised or not.
  if (Desc->Masked) {
    auto *MTy = [&]() -> FixedVectorType * {
      if (Desc->VL * LaneBits >= 512)
        return CI->arg_size() >= 3 && CI->getArgOperand(0)->getType() == CI->getType()
                   ? dyn_cast<FixedVectorType>(CI->getArgOperand(1)->getType())
                   : nullptr;
      return CI->arg_size() >= 2 ? dyn_cast<FixedVectorType>(
                                       CI->getArgOperand(CI->arg_size() - 1)->getType())
                                 : nullptr;
    }();
    // A mask of i1 identifies the 512-bit form, so it is required there and refused in the
    // narrower one. This is settled before any rewriting because the paths below pick out source
    // and mask purely by position.
    const bool Bool = MTy && MTy->getElementType()->isIntegerTy(1);
    if (!MTy || !MTy->getElementType()->isIntegerTy() ||
        (Desc->VL * LaneBits >= 512 ? !Bool || MTy->getNumElements() != Desc->VL : Bool))
      return false;
  }
  m_Builder.SetInsertPoint(CI);
  // The guard restores the builder's flags on return, so one call's fast-math flags do not leak
  // into code built for the next.
  IRBuilderBase::FastMathFlagGuard Guard(m_Builder);
  if (isa<FPMathOperator>(CI))
    m_Builder.setFastMathFlags(CI->getFastMathFlags());

  std::optional<std::pair<std::string, unsigned>> Variant =
      searchX86KVLMVariantWithMinVL(*Desc, LaneBits, *CI);
  // Three cases lead to scalar calls: no variant of a suitable length, a call not allowed to use
  // the vector library, and the stress switch.
  if (!Variant || !isKVLMSafeForCall(*CI) || KVLMTransStressMode) {
    if (!scalarizeVectorCall(CI, *Desc, LaneBits))
      return false;
    m_ToErase.push_back(CI);
    return true;
  }

  const unsigned VL = Desc->VL;
  const unsigned NewVL = Variant->second;
  const unsigned VariantWidth = NewVL * LaneBits;
  const unsigned CallWidth = VL * LaneBits;
  SmallVector<Value *, 4> Args(CI->args());
  Value *Source = nullptr, *Mask = nullptr;
  MaskedSingleLane SingleLane;
  if (Desc->Masked) {
    if (CallWidth >= 512) {
      SingleLane.Source = Args[0];
      SingleLane.Mask = Args[1];
      for (unsigned I = 2; I < Args.size(); ++I)
        SingleLane.FunctionArgs.push_back(I);
    } else {
      SingleLane.Mask = Args.back();
      for (unsigned I = 0; I + 1 < Args.size(); ++I)
        SingleLane.FunctionArgs.push_back(I);
    }
  }
  // Variants of length 1 take no mask. Source and Mask stay null in this case, so
  // joinSplitCallResults does not merge a second time after the per-lane selects.
  const bool MaskedOneLane = Desc->Masked && NewVL == 1;
  if (Desc->Masked && NewVL != 1) {
    if (CallWidth >= 512) {
      Source = Args[0];
      Mask = Args[1];
      // A 512-bit variant accepts source and mask as they are, even when a 1024-bit call is split
      // in two. Other widths need the narrow mask form.
      if (VariantWidth != 512)
        legalizeAVX512MaskArgs(CI->getType(), Args, Mask, VL, NewVL, LaneBits);
    } else {
      Mask = Args.back();
      if (VariantWidth == 512) {
        legalizeAVX512MaskArgs(CI->getType(), Args, Mask, VL, NewVL, LaneBits);
      } else if (LaneBits > ElementBits && Mask->getType()->getScalarSizeInBits() < LaneBits) {
        // Gives the mask one element per half of a complex lane: for lanes of 128 bits, <2 x i64>
        // becomes <4 x i64> and covers both lanes in full.
        Args.back() = replicateVectorElts(Mask, 2, "mask.widen.replicate");
      }
    }
  }

  SmallVector<Value *, 4> TypedArgs;
  // The one-lane entry point is declared without source and mask, so its type is built from the
  // function's own arguments, while Args keeps the full list for the split.
  if (MaskedOneLane)
    for (unsigned I : SingleLane.FunctionArgs)
      TypedArgs.push_back(Args[I]);
  else
    TypedArgs.assign(Args.begin(), Args.end());
  FunctionType *FTy = legalizeFunctionTypes(CI->getType(), TypedArgs, VL, NewVL);
  FunctionCallee Variantee = getKVLMDeclaration(Variant->first, FTy);

  Value *Result;
  // A masked call of one lane also goes this way although nothing is split: Parts is then 1, and
  // the split path adds the select on the mask bit.
  if (NewVL < VL || MaskedOneLane) {
    SmallVector<Value *, 4> Results;
    splitMathLibCalls(VL / NewVL, Variantee, Args, Results, MaskedOneLane ? &SingleLane : nullptr);
    // Calls of 512 bits receive their slices of the source and merge off lanes themselves, so no
    // source is passed. Narrower calls have nowhere to take it, so the original source is merged
    // in here under the original mask.
    Result = joinSplitCallResults(Results, CI->getType(), VariantWidth == 512 ? nullptr : Source,
                                  Mask);
  } else {
    SmallVector<Value *, 4> Wide;
    generateNewArgsFromPartialVectors(Args, FTy->params(), Wide);
    CallInst *Call = createKVLMCall(Variantee, Wide, "vcall");
    // When the variant has the call's own length the result is used as it is; after widening, its
    // lower lanes are cut out.
    Result = isLessThanFullVector(CI->getType(), Call->getType())
                 ? extractLowerPart(Call, VL, NewVL)
                 : Call;
  }
  CI->replaceAllUsesWith(Result);
  // The old call has no uses left at this point and is queued rather than erased on the spot.
  m_ToErase.push_back(CI);
  return true;
}
