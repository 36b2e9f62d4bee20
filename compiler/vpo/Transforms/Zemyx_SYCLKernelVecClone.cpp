//===- Zemyx_SYCLKernelVecClone.cpp - SIMD clones of kernels --------------===//

#include "Transforms/Zemyx_SYCLKernelVecClone.h"

#include "AddFunctionAttrsPass.h"
#include "OptReportBuilder.h"
#include "SYCLPrepareKernelForVecClone.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VecCloneWorkItemIds.h"
#include "VecClone/VectorVariantSignature.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/VFABIDemangler.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

namespace {

using RowsByName = StringMap<SmallVector<unsigned, 4>>;

/// The rows of `Table` by scalar name. The table holds thousands of rows and
/// changes only when a build brings new ones: the index is made once per
/// table and shared by every build that reads the same table.
std::shared_ptr<const RowsByName> getRowsByName(const CompilationUtils::VectInfoSnapshot &Table) {
  static std::mutex Mutex;
  static std::optional<CompilationUtils::VectInfoSnapshot> IndexedTable;
  static std::shared_ptr<const RowsByName> Index;
  std::lock_guard<std::mutex> Lock(Mutex);
  if (IndexedTable && IndexedTable->sharesRowsWith(Table))
    return Index;
  auto Rows = std::make_shared<RowsByName>();
  for (unsigned I = 0; I < Table.size(); ++I)
    (*Rows)[std::get<0>(Table[I])].push_back(I);
  IndexedTable = Table;
  Index = std::move(Rows);
  return Index;
}

/// Built-ins whose result is the same for every work-item of a sub-group or
/// work-group (true), or differs between them (false).
const std::vector<std::pair<std::string, bool>> &getOCLBuiltinReturnInfo() {
  static const std::vector<std::pair<std::string, bool>> Table = [] {
    std::vector<std::pair<std::string, bool>> Rows;
    auto add = [&Rows](std::string Name, bool Uniform) {
      Rows.emplace_back(std::move(Name), Uniform);
    };
    const char *const Scalars[] = {"i", "j", "l", "m", "f", "d"};
    const char *const Integers[] = {"c", "h", "s", "t", "i", "j", "l", "m"};
    const char *const Narrow[] = {"c", "h", "s", "t"};
    add("_Z14work_group_alli", true);
    add("_Z14work_group_anyi", true);
    for (const char *T : Scalars) {
      for (const char *Ids : {"m", "mm", "mmm"})
        add(std::string("_Z20work_group_broadcast") + T + Ids, true);
      for (const char *Op : {"add", "min", "max", "mul"})
        add(std::string("_Z21work_group_reduce_") + Op + T, true);
    }
    for (const char *C : Integers) {
      add(std::string("_Z29work_group_reduce_bitwise_and") + C, true);
      add(std::string("_Z29work_group_reduce_bitwise_xor") + C, true);
      add(std::string("_Z28work_group_reduce_bitwise_or") + C, true);
    }
    add("_Z29work_group_reduce_logical_andi", true);
    add("_Z28work_group_reduce_logical_ori", true);
    add("_Z29work_group_reduce_logical_xori", true);
    add("_Z13sub_group_alli", true);
    add("_Z13sub_group_anyi", true);
    add("_Z24sub_group_inverse_ballotDv4_j", false);
    // A ballot's bit count of a value the lanes share is one value for the
    // sub-group, but only the variant counts the sub-group's bits: one
    // scalar call would count those of a sub-group of one.
    add("_Z26sub_group_ballot_bit_countDv4_j", false);
    for (const char *Mask : {"eq", "ge", "gt", "le", "lt"})
      add(std::string("_Z21get_sub_group_") + Mask + "_maskv", false);
    add("_Z22zemyx_sub_group_balloti", true);
    for (const char *T : Scalars) {
      add(std::string("_Z19sub_group_broadcast") + T + "j", true);
      for (const char *Op : {"add", "min", "max"})
        add(std::string("_Z20sub_group_reduce_") + Op + T, true);
    }
    for (const char *S : Narrow) {
      add(std::string("_Z25zemyx_sub_group_broadcast") + S + "j", true);
      for (const char *Op : {"add", "min", "max"})
        add(std::string("_Z26zemyx_sub_group_reduce_") + Op + S, true);
    }
    add("__work_group_reserve_write_pipe", true);
    add("__work_group_reserve_read_pipe", true);
    // The sub-group queries: one value for the sub-group, whose work-items
    // are a clone's lanes.
    for (const std::string &Query :
         {CompilationUtils::mangledGetSubGroupSize(), CompilationUtils::mangledGetMaxSubGroupSize(),
          CompilationUtils::mangledNumSubGroups(), CompilationUtils::mangledEnqueuedNumSubGroups(),
          CompilationUtils::mangledGetSubGroupId()})
      add(Query, true);
    return Rows;
  }();
  return Table;
}

constexpr StringLiteral VectorVariantsAttr = "vector-variants";

} // namespace

SYCLKernelVecCloneImpl::SYCLKernelVecCloneImpl(
    ArrayRef<CompilationUtils::VectorVariantRow> VectInfos, VFISAKind ISA)
    : m_vectInfos(VectInfos),
      m_ISA(CompilationUtils::getVectorVariantISAOverride().value_or(ISA)) {}

void SYCLKernelVecCloneImpl::languageSpecificInitializations(Module &M) {
  m_kernels.clear();
  m_subGroupCallees.clear();
  m_workItemCalls.clear();
  m_rowsByName.reset();
  m_table.reset();

  for (const auto &[Name, Uniform] : getOCLBuiltinReturnInfo())
    if (Function *F = M.getFunction(Name))
      F->addFnAttr(Uniform ? KernelAttribute::OCLVecUniformReturn
                           : KernelAttribute::OCLVecNonUniformReturn);
  for (Function &F : M) {
    if (F.isDeclaration() && (CompilationUtils::isAsyncWorkGroupCopy(F.getName()) ||
                              CompilationUtils::isAsyncWorkGroupStridedCopy(F.getName())))
      F.addFnAttr(KernelAttribute::OCLVecUniformReturn);
    // A block read gives each work-item of the sub-group its own elements
    // of the block at one address: one call for the lanes would give them
    // all the first work-item's.
    if (F.isDeclaration() &&
        CompilationUtils::isZemyxSubGroupBlockReadWrite(F.getName(), "sub_group_block_read"))
      F.addFnAttr(KernelAttribute::OCLVecNonUniformReturn);
  }
  for (Function *Sync : CompilationUtils::getAllSyncBuiltinsDeclsForKernelUniformCallAttr(M))
    for (User *U : Sync->users())
      if (auto *Call = dyn_cast<CallInst>(U))
        Call->addFnAttr(Attribute::get(Call->getContext(), KernelAttribute::UniformCall));

  for (Function *Kernel : KernelList(&M).getList())
    if (Kernel)
      m_kernels.push_back(Kernel);
  if (m_kernels.empty())
    return;

  SmallVector<Function *, 16> Callers;
  for (Function *Kernel : m_kernels) {
    KernelInternalMetadataAPI Metadata(Kernel);
    if (Metadata.KernelHasSubgroups.hasValue() && Metadata.KernelHasSubgroups.get())
      Callers.push_back(Kernel);
  }
  while (!Callers.empty())
    for (Instruction &I : instructions(*Callers.pop_back_val()))
      if (auto *Call = dyn_cast<CallBase>(&I))
        if (Function *Callee = Call->getCalledFunction();
            Callee && !Callee->isDeclaration() && m_subGroupCallees.insert(Callee).second)
          Callers.push_back(Callee);

  SYCLPrepareKernelForVecClone Prepare(m_ISA);
  for (Function *Kernel : m_kernels) {
    KernelInternalMetadataAPI Metadata(Kernel);
    if (!Metadata.RecommendedVL.hasValue() || Metadata.RecommendedVL.get() < 2)
      continue;
    if (Metadata.MaxWGDimensions.hasValue() && Metadata.MaxWGDimensions.get() == 0)
      continue;
    Prepare.run(*Kernel);
  }

  CompilationUtils::initializeVectInfo(m_vectInfos, M);
  m_table = CompilationUtils::getExtendedVectInfos();
  m_rowsByName = getRowsByName(*m_table);

  for (const auto &[Name, Action] : VecCloneWorkItemIds::getFunctionsAndActions()) {
    Function *Builtin = M.getFunction(Name);
    if (!Builtin)
      continue;
    for (User *U : Builtin->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (Call && Call->getCalledOperand() == Builtin &&
          Call->getFunction()->hasFnAttribute(VectorVariantsAttr))
        m_workItemCalls[Call->getFunction()].emplace_back(Call, Action);
    }
  }
}

void SYCLKernelVecCloneImpl::handleLanguageSpecifics(Function &F, PHINode *LaneIndex,
                                                     Function *Clone, BasicBlock *EntryBlock,
                                                     const VFInfo &Variant,
                                                     ValueToValueMapTy &VMap) {
  const bool IsKernel = is_contained(m_kernels, &F);
  unsigned Dim = 0;
  bool CanUnite = false;
  if (IsKernel && m_dimInfo) {
    auto It = m_dimInfo->find(&F);
    if (It != m_dimInfo->end()) {
      Dim = It->second.getVectorizeDim();
      CanUnite = It->second.getCanUniteWorkgroups();
    }
  }

  // The work-group loops run the vector steps of a kernel without
  // sub-groups one id at a time where a 32-bit id wraps inside them; a
  // kernel with sub-groups keeps its steps, which are its sub-groups, and
  // so do the functions it calls.
  KernelInternalMetadataAPI Metadata(&F);
  if (IsKernel ? Metadata.KernelHasSubgroups.hasValue() && Metadata.KernelHasSubgroups.get()
               : m_subGroupCallees.contains(&F))
    Clone->addFnAttr(KernelAttribute::IdWrapInVectorStep);

  SmallVector<CallInst *, 4> ToErase;
  for (const auto &[Call, Action] : m_workItemCalls.lookup(&F)) {
    auto *Copy = dyn_cast_or_null<CallInst>(VMap.lookup(Call));
    if (!Copy)
      continue;
    VecCloneWorkItemIds::rewriteWorkItemCall(Copy, Action, Dim, LaneIndex, EntryBlock, m_isOCLC,
                                             ToErase, m_subGroupCallees.contains(&F));
  }
  for (CallInst *Call : ToErase)
    Call->eraseFromParent();

  const unsigned VF = Variant.Shape.VF.getKnownMinValue();
  if (!IsKernel) {
    Clone->addFnAttr("widened-size", utostr(VF));
  } else {
    KernelInternalMetadataAPI KernelMetadata(&F);
    // A clone made after its sibling copied the kernel's link to it; a
    // vector kernel links only back to its scalar kernel.
    Clone->setMetadata("vectorized_kernel", nullptr);
    Clone->setMetadata("vectorized_masked_kernel", nullptr);
    KernelInternalMetadataAPI CloneMetadata(Clone);
    CloneMetadata.VectorizedWidth.set(
        KernelMetadata.RecommendedVL.hasValue() ? KernelMetadata.RecommendedVL.get() : 1);
    CloneMetadata.VectorizationDimension.set(static_cast<int>(Dim));
    CloneMetadata.ScalarKernel.set(&F);
    CloneMetadata.CanUniteWorkgroups.set(CanUnite);
    KernelMetadata.VectorizedWidth.set(1);
    if (Clone->getFunctionType() == F.getFunctionType())
      KernelMetadata.VectorizedKernel.set(Clone);
    else
      KernelMetadata.VectorizedMaskedKernel.set(Clone);
  }

  addBuiltinVariants(*Clone, VF);
}

void SYCLKernelVecCloneImpl::addBuiltinVariants(Function &Clone, unsigned VF) {
  if (!m_table)
    return;
  for (Instruction &I : instructions(Clone)) {
    auto *Call = dyn_cast<CallInst>(&I);
    auto *Callee = Call ? dyn_cast<Function>(Call->getCalledOperand()) : nullptr;
    if (!Callee || Callee->getFunctionType() != Call->getFunctionType())
      continue;
    auto Rows = m_rowsByName->find(Callee->getName());
    if (Rows == m_rowsByName->end()) {
      addWiderOverloads(*Call, *Callee, VF);
      continue;
    }

    std::string List;
    if (Call->hasFnAttr(VectorVariantsAttr))
      List = Call->getFnAttr(VectorVariantsAttr).getValueAsString().str();
    bool Selected = false, AllMasked = true, AnyMasked = false, AllCallOnce = true;
    for (unsigned Row : Rows->second) {
      const auto &[Scalar, Kind, Descriptor] = (*m_table)[Row];
      std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Descriptor);
      if (!Info || Info->Shape.VF.getKnownMinValue() != VF)
        continue;
      Selected = true;
      if (!List.empty())
        List += ',';
      List += Descriptor;
      AllMasked &= Info->isMasked();
      AnyMasked |= Info->isMasked();
      AllCallOnce &= Kind == KernelAttribute::CallOnce;
    }
    if (!Selected)
      continue;
    // Narrow instruction sets have no library variants this wide but for
    // the calls made once per sub-group.
    if ((m_ISA == VFISAKind::SSE || m_ISA == VFISAKind::AVX) && VF >= 32 && !AllCallOnce)
      continue;
    Call->addFnAttr(Attribute::get(Call->getContext(), VectorVariantsAttr, List));
    if (AllCallOnce)
      Call->addFnAttr(Attribute::get(Call->getContext(), KernelAttribute::CallOnce));
    if (AllMasked)
      Call->addFnAttr(Attribute::get(Call->getContext(), KernelAttribute::HasVPlanMask));
    else if (AnyMasked)
      Call->addFnAttr(Attribute::get(Call->getContext(), KernelAttribute::CallParamNum,
                                     utostr(Call->arg_size())));
  }
}

/// Whether `Ty` is a vector of `N` integers or floats (no booleans): the
/// values an element-wise built-in takes and gives.
static bool isLaneVectorOf(const Type *Ty, unsigned N) {
  const auto *VT = dyn_cast<FixedVectorType>(Ty);
  if (!VT || VT->getNumElements() != N)
    return false;
  const Type *E = VT->getElementType();
  return E->isFloatingPointTy() || (E->isIntegerTy() && !E->isIntegerTy(1));
}

/// `D` with each parameter, a vector, made a vector of `Length` elements of
/// its element type (a scalar of it when `Length` is 1).
static reflection::FunctionDescriptor withParameterLength(const reflection::FunctionDescriptor &D,
                                                          int Length) {
  reflection::FunctionDescriptor R = D;
  R.parameters.clear();
  for (const reflection::RefParamType &P : D.parameters) {
    const auto *V = cast<reflection::VectorType>(P.get());
    R.parameters.push_back(Length == 1 ? V->getElementType()
                                       : reflection::RefParamType(new reflection::VectorType(
                                             V->getElementType(), Length)));
  }
  return R;
}

/// A conversion's name without the length it carries ("convert_float4_rte"
/// -> "convert_float_rte"): the name of its scalar form, which its vector
/// forms keep. Any other name is returned as it is.
static std::string withoutConversionLength(StringRef Name) {
  if (!Name.starts_with("convert_"))
    return Name.str();
  const size_t Digits = Name.find_first_of("0123456789");
  if (Digits == StringRef::npos)
    return Name.str();
  const size_t End = Name.find_first_not_of("0123456789", Digits);
  return (Name.take_front(Digits) + (End == StringRef::npos ? StringRef() : Name.substr(End))).str();
}

void SYCLKernelVecCloneImpl::addWiderOverloads(CallInst &Call, Function &Callee, unsigned VF) {
  // An element-wise built-in on vectors of N elements computes each element
  // as its scalar form does. The table's vector form of that scalar form
  // for N x W lanes is the same built-in on N x W elements (the table lists
  // only the forms the library defines): it computes W work-items'
  // vectors, one after the other, the layout the vector code gives values
  // of vector type. Built-ins with a scalar or pointer parameter, with
  // results of another length, or whose scalar form the table does not
  // know (geometric, relational tests, conversions, group built-ins) get
  // nothing and stay one call per lane.
  if (!Callee.isDeclaration() || Call.hasFnAttr(VFABI::MappingsAttrName))
    return;
  FunctionType *FTy = Callee.getFunctionType();
  auto *RetTy = dyn_cast<FixedVectorType>(FTy->getReturnType());
  if (!RetTy || FTy->getNumParams() == 0)
    return;
  const unsigned N = RetTy->getNumElements();
  if (N < 2 || !isLaneVectorOf(RetTy, N) ||
      !all_of(FTy->params(), [N](Type *T) { return isLaneVectorOf(T, N); }))
    return;
  reflection::FunctionDescriptor D = NameMangleAPI::demangle(Callee.getName());
  if (D.isNull() || D.parameters.size() != FTy->getNumParams() ||
      !all_of(D.parameters, [N](const reflection::RefParamType &P) {
        const auto *V = dyn_cast<reflection::VectorType>(P.get());
        return V && unsigned(V->getLength()) == N;
      }))
    return;
  // A conversion of vectors (convert_float4 of an int4) is its scalar
  // form's conversion on each element, and the table's vector forms of the
  // scalar form (convert_float of an int16) keep the scalar name.
  D.name = withoutConversionLength(D.name);
  auto Rows = m_rowsByName->find(NameMangleAPI::mangle(withParameterLength(D, 1)));
  if (Rows == m_rowsByName->end())
    return;
  Module &M = *Callee.getParent();
  std::string List;
  bool CalleeIsWidest = false;
  for (unsigned Row : Rows->second) {
    const auto &[Scalar, Kind, Descriptor] = (*m_table)[Row];
    std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Descriptor);
    if (!Kind.empty() || !Info || Info->isMasked() || Info->Shape.VF.isScalable() ||
        Info->Shape.Parameters.size() != FTy->getNumParams() ||
        !all_of(Info->Shape.Parameters,
                [](const VFParameter &P) { return P.ParamKind == VFParamKind::Vector; }))
      continue;
    const unsigned Elements = Info->Shape.VF.getFixedValue();
    const unsigned W = Elements / N;
    CalleeIsWidest |= Elements == N && Info->VectorName == Callee.getName();
    if (Elements % N != 0 || W < 2 || W > VF || VF % W != 0 ||
        NameMangleAPI::mangle(withParameterLength(D, int(Elements))) != Info->VectorName)
      continue;
    SmallVector<Type *, 4> Params;
    for (Type *T : FTy->params())
      Params.push_back(vpo::widenTypeForVariant(T, W));
    auto *WideTy = FunctionType::get(vpo::widenTypeForVariant(RetTy, W), Params, false);
    Function *Wide = M.getFunction(Info->VectorName);
    if (!Wide) {
      Wide = Function::Create(WideTy, Function::ExternalLinkage, Info->VectorName, M);
      Wide->setAttributes(AttributeList::get(M.getContext(), AttributeList::FunctionIndex,
                                             Callee.getAttributes().getFnAttrs()));
      Wide->setCallingConv(Callee.getCallingConv());
    } else if (Wide->getFunctionType() != WideTy) {
      continue;
    }
    if (!List.empty())
      List += ',';
    List += "_ZGV_LLVM_N" + utostr(W) + std::string(FTy->getNumParams(), 'v') + "_" +
            Callee.getName().str() + "(" + Info->VectorName + ")";
  }
  // The library's widest form of the scalar built-in is the callee itself
  // (float16 and the like): no overload takes two lanes' vectors. A pair of
  // calls does, each on one lane's vector, so that the lanes' values stay
  // whole vectors, as in the scalar kernel, instead of being serialised
  // lane by lane.
  if (List.empty() && CalleeIsWidest && VF >= 2 && VF % 2 == 0)
    if (Function *Pair = getLanePair(Call, Callee))
      List = "_ZGV_LLVM_N2" + std::string(FTy->getNumParams(), 'v') + "_" +
             Callee.getName().str() + "(" + Pair->getName().str() + ")";
  if (!List.empty())
    Call.addFnAttr(Attribute::get(Call.getContext(), VFABI::MappingsAttrName, List));
}

Function *SYCLKernelVecCloneImpl::getLanePair(const CallInst &Call, Function &Callee) {
  FunctionType *FTy = Callee.getFunctionType();
  SmallVector<Type *, 4> Params;
  for (Type *T : FTy->params())
    Params.push_back(vpo::widenTypeForVariant(T, 2));
  auto *PairTy = FunctionType::get(vpo::widenTypeForVariant(FTy->getReturnType(), 2), Params,
                                   /*isVarArg=*/false);
  Module &M = *Callee.getParent();
  // Not a name of the built-in library: nothing imports or resolves it.
  const std::string Name = ("lane_pair." + Callee.getName()).str();
  if (Function *Known = M.getFunction(Name))
    return Known->getFunctionType() == PairTy && !Known->isDeclaration() ? Known : nullptr;
  Function *Pair = Function::Create(PairTy, Function::InternalLinkage, Name, M);
  Pair->setAttributes(AttributeList::get(M.getContext(), AttributeList::FunctionIndex,
                                         Callee.getAttributes().getFnAttrs()));
  Pair->setCallingConv(Callee.getCallingConv());
  IRBuilder<> Builder(BasicBlock::Create(M.getContext(), "entry", Pair));
  const unsigned N = cast<FixedVectorType>(FTy->getReturnType())->getNumElements();
  SmallVector<int, 16> Low, High, Whole;
  for (unsigned I = 0; I < N; ++I) {
    Low.push_back(int(I));
    High.push_back(int(N + I));
  }
  for (unsigned I = 0; I < 2 * N; ++I)
    Whole.push_back(int(I));
  Value *Halves[2];
  for (unsigned H = 0; H < 2; ++H) {
    SmallVector<Value *, 4> Args;
    for (Argument &A : Pair->args())
      Args.push_back(Builder.CreateShuffleVector(&A, H == 0 ? Low : High));
    CallInst *Half = Builder.CreateCall(&Callee, Args);
    Half->setAttributes(Call.getAttributes());
    Half->setCallingConv(Call.getCallingConv());
    Halves[H] = Half;
  }
  Builder.CreateRet(Builder.CreateShuffleVector(Halves[0], Halves[1], Whole));
  return Pair;
}

PreservedAnalyses SYCLKernelVecClonePass::run(Module &M, ModuleAnalysisManager &MAM) {
  Impl.setModuleInfo(!CompilationUtils::isGeneratedFromOCLCPP(M) &&
                         !CompilationUtils::isGeneratedFromOMP(M),
                     MAM.getCachedResult<VectorizationDimensionAnalysis>(M));
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto GetTTI = [&FAM](Function &F) -> TargetTransformInfo & {
    return FAM.getResult<TargetIRAnalysis>(F);
  };
  const OptReportBuilder Reports(M.getContext(), OptReportPhase::Vec);
  const bool Changed =
      Impl.runImpl(M, GetTTI, &Reports, LoopOptLimiter::None, /*TM=*/nullptr);
  return Changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
