//===- VecCloneImpl.cpp - Cloning functions into SIMD variants ------------===//

#include "VecClone/VecCloneImpl.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VPOAnalysisUtils.h"
#include "OptReportBuilder.h"
#include "VecClone/VariantProcessors.h"
#include "VecClone/VecCloneFactory.h"
#include "VecClone/VectorVariantLegalizer.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;

// Drives the cloning. runImpl first gathers the functions that list variants, then takes them one
// at a time, reading the element-size markers and processor choices before it builds any name.
// Each name must demangle, be free in the module and pass Factory::whyNotBuildable before a
// Factory makes the clone. The clone then gets its processor and, last, its width mark, which
// depends on the features that processor brings. Remarks pile up while a function's names are
// handled and are written after the last one.
bool vpo::EmitMinLegalVectorWidth = true;

static cl::opt<bool, true> EmitMinLegalVectorWidthOpt(
    "vplan-emit-min-legal-vector-width", cl::Hidden, cl::location(EmitMinLegalVectorWidth),
    cl::init(true),
    cl::desc("Emit function attribute 'min-legal-vector-width=512' when function call with "
             "vector parameter(s) that exceed 256 bit is generated"));

namespace {

/// The largest element size a front end may record; others are ignored.
constexpr uint64_t MaxElementSize = 1 << 16;

/// Collects the element sizes `F`'s "llvm.zemyx.directive.elementsize"
/// calls record, by argument, and erases every such call.
ElementSizeList collectElementSizes(Function &F) {
  ElementSizeList Sizes(F.arg_size(), nullptr);
  SmallVector<CallInst *, 4> Markers;
  // The markers are gathered first because erasing a call while walking the instructions would
  // invalidate the iterator.
  for (Instruction &I : instructions(F))
    if (VPOAnalysisUtils::isElementSizeMarker(&I))
      Markers.push_back(cast<CallInst>(&I));
  for (CallInst *Call : Markers) {
    if (Call->arg_size() == 2) {
      Value *Pointer = Call->getArgOperand(0);
      // The marker may see the argument through an address space cast; one such cast is looked
      // through.
      if (auto *Cast = dyn_cast<AddrSpaceCastInst>(Pointer))
        Pointer = Cast->getOperand(0);
      auto *Size = dyn_cast<ConstantInt>(Call->getArgOperand(1));
      // A size counts only from 1 to 65536. The sign test matters for narrow types: an i8 holding
      // 200 passes the unsigned limit but reads as -56 and is ignored. If two markers name one
      // argument, the later one wins.
      if (auto *Arg = dyn_cast<Argument>(Pointer);
          Arg && Size && !Size->isNegative() && !Size->isZero() &&
          Size->getValue().ule(MaxElementSize))
        Sizes[Arg->getArgNo()] = Size;
    }
    // The operand is read again, uncast, before the call goes. A cast that fed only markers is
    // then erased with the last of them, while one with other users stays.
    Value *Pointer = Call->arg_size() ? Call->getArgOperand(0) : nullptr;
    Call->eraseFromParent();
    if (auto *Cast = dyn_cast_or_null<AddrSpaceCastInst>(Pointer); Cast && Cast->use_empty())
      Cast->eraseFromParent();
  }
  return Sizes;
}

bool hasUValParameter(const VFInfo &Info) {
  return any_of(Info.Shape.Parameters, [](const VFParameter &P) {
    return P.ParamKind == VFParamKind::OMP_LinearUVal ||
           P.ParamKind == VFParamKind::OMP_LinearUValPos;
  });
}

} // namespace

VecCloneImpl::~VecCloneImpl() = default;

void VecCloneImpl::handleLanguageSpecifics(Function &, PHINode *, Function *, BasicBlock *,
                                           const VFInfo &, ValueToValueMapTy &) {}

void VecCloneImpl::languageSpecificInitializations(Module &) {}

// Only the entry block is searched, so a variable-sized alloca in a later block is not reported.
bool VecCloneImpl::vlaAllocasExist(Function &F) {
  for (Instruction &I : F.getEntryBlock())
    if (auto *AI = dyn_cast<AllocaInst>(&I); AI && !isa<ConstantInt>(AI->getArraySize()))
      return true;
  return false;
}

bool VecCloneImpl::getVariantsCPUDispatchData(const Function &F, DispatchMap &Map) {
  const Attribute Dispatch = F.getFnAttribute("vector-dispatch");
  if (!Dispatch.isStringAttribute())
    return false;
  SmallVector<StringRef, 4> Entries;
  Dispatch.getValueAsString().split(Entries, ';');
  for (StringRef Entry : Entries) {
    // Without a colon, split returns the whole entry as the name, so equal sizes mean a malformed
    // entry. "f1:a,b;f2:c" gives f1 the processors a and b and f2 the processor c, provided all
    // three are known.
    const auto [Name, Processors] = Entry.split(':');
    if (Name.size() == Entry.size())
      continue;
    SmallVector<StringRef, 4> Names;
    Processors.split(Names, ',');
    for (StringRef Processor : Names)
      if (lookupVariantProcessor(Processor) && !is_contained(Map[Name], Processor))
        Map[Name].push_back(Processor.str());
  }
  // True even if no entry was usable: the attribute's presence alone turns off the fallback by ISA
  // in runImpl and turns on "tune-cpu".
  return true;
}

void VecCloneImpl::applyTargetCPUData(Function &Clone, const DispatchMap &Map, bool Tune) {
  auto It = Map.find(Clone.getName());
  if (It == Map.end() || It->second.empty())
    return;
  const SmallVector<std::string, 2> &Processors = It->second;
  // Several processors leave the clone's own attributes alone; the names are only recorded as
  // metadata.
  if (Processors.size() > 1) {
    LLVMContext &C = Clone.getContext();
    SmallVector<Metadata *, 4> Names;
    for (const std::string &Processor : Processors)
      Names.push_back(MDString::get(C, Processor));
    Clone.setMetadata("llvm.vec.auto.cpu.dispatch", MDTuple::get(C, Names));
    return;
  }
  std::optional<VariantProcessor> Processor = lookupVariantProcessor(Processors.front());
  if (!Processor)
    return;
  // A function built for a tier that has all of it keeps its own
  // processor, or that tier's built-ins would not inline into it.
  if (Clone.hasFnAttribute("target-cpu") &&
      hasAllFeatures(getFunctionFeatures(Clone, /*TM=*/nullptr), *Processor))
    return;
  // Features "a" and "b" become "+a,+b". The string replaces the "target-features" copied from the
  // scalar function instead of adding to it.
  std::string Features = "+";
  Features += join(Processor->Features, ",+");
  Clone.addFnAttr("target-features", Features);
  Clone.addFnAttr("target-cpu", Processor->CPU);
  if (Tune)
    Clone.addFnAttr("tune-cpu", Processor->CPU);
}

void VecCloneImpl::checkZmmUsage(const TargetTransformInfo &TTI, Function &Clone,
                                 const TargetMachine *TM) {
  if (!EmitMinLegalVectorWidth || !TM)
    return;
  const StringMap<bool> Features = getFunctionFeatures(Clone, TM);
  auto AVX512 = Features.find("avx512f");
  // A fixed register width of 512 or more means the target already uses full-width registers, so
  // there is nothing to raise.
  if (AVX512 == Features.end() || !AVX512->getValue() ||
      TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue() >= 512)
    return;
  const Attribute Width = Clone.getFnAttribute("min-legal-vector-width");
  unsigned Current = 0;
  // Only an existing, numeric value below 512 is raised. getAsInteger returns true on failure, so
  // a malformed value leaves the clone untouched, as does a missing attribute.
  if (!Width.isStringAttribute() || Width.getValueAsString().getAsInteger(10, Current) ||
      Current >= 512)
    return;
  auto isWide = [&Clone](Type *Ty) {
    return Ty->isVectorTy() &&
           Clone.getDataLayout().getTypeSizeInBits(Ty).getKnownMinValue() >= 512;
  };
  if (isWide(Clone.getReturnType()) ||
      any_of(Clone.args(), [&](const Argument &A) { return isWide(A.getType()); }))
    Clone.addFnAttr("min-legal-vector-width", "512");
}

bool VecCloneImpl::runImpl(Module &M, function_ref<TargetTransformInfo &(Function &)> GetTTI,
                           const OptReportBuilder *Reports, LoopOptLimiter Limiter,
                           const TargetMachine *TM) {
  // Runs before the functions are gathered, so functions or attributes that the hook adds are
  // still picked up.
  languageSpecificInitializations(M);

  // The list is fixed before anything is cloned: clones are inserted into the module being walked
  // and must not be taken as input themselves. The names are copied because the loop below may
  // remove the attribute and still go on to the remaining names.
  SmallVector<std::pair<Function *, SmallVector<std::string, 4>>, 8> Work;
  for (Function &F : M) {
    const Attribute Variants = F.getFnAttribute("vector-variants");
    if (F.isDeclaration() || !Variants.isStringAttribute())
      continue;
    SmallVector<StringRef, 4> Names;
    Variants.getValueAsString().split(Names, ',');
    auto &Entry = Work.emplace_back(&F, SmallVector<std::string, 4>());
    for (StringRef Name : Names)
      Entry.second.push_back(Name.str());
  }
  if (Work.empty())
    return true;

  // A function's remarks are written once its variants are built, so that
  // the clones do not copy them.
  SmallVector<std::pair<OptRemarkID, std::optional<std::string>>, 4> Remarks;
  auto remark = [&Remarks](OptRemarkID Id, std::optional<std::string> Name = std::nullopt) {
    Remarks.emplace_back(Id, std::move(Name));
  };
  auto writeRemarks = [&Remarks, Reports](Function &F) {
    if (Reports)
      for (const auto &[Id, Name] : Remarks) {
        if (Name)
          (*Reports)(F).addRemark(OptReportVerbosity::Medium, Id, StringRef(*Name));
        else
          (*Reports)(F).addRemark(OptReportVerbosity::Medium, Id);
      }
    // Cleared even without a report builder, or one function's remarks would be carried over to
    // the next.
    Remarks.clear();
  };
  const DataLayout &DL = M.getDataLayout();
  // One legalizer serves the whole run, so its per-class target queries are made once and not per
  // function.
  VectorVariantLegalizer Legalizer(TM, M);

  for (auto &[F, Names] : Work) {
    if (!doesLoopOptPipelineAllowToRun(Limiter, *F))
      continue;
    if (vlaAllocasExist(*F)) {
      F->removeFnAttr("vector-variants");
      F->removeFnAttr("vector-dispatch");
      remark(OptRemarkID::Remark15580);
      writeRemarks(*F);
      continue;
    }
    // Must come before any Factory runs: the markers are erased here, so the bodies copied into
    // the clones no longer hold them.
    const ElementSizeList ElementSizes = collectElementSizes(*F);

    DispatchMap Dispatch;
    const bool Tune = getVariantsCPUDispatchData(*F, Dispatch);
    // Without explicit dispatch data, and with 64-bit pointers in address space 0, the ISA in each
    // variant's name picks the processor. Tune stays false, so such clones get no "tune-cpu".
    if (!Tune && DL.getPointerSizeInBits(0) == 64)
      for (const std::string &Name : Names)
        if (std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name))
          if (StringRef Row = getProcessorForISA(Info->ISA);
              !Row.empty() && !Dispatch.count(Info->VectorName))
            Dispatch[Info->VectorName].push_back(Row.str());

    for (const std::string &Name : Names) {
      std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name);
      if (!Info) {
        // One bad name drops the attribute of the whole function, but the other names are still
        // tried, since the loop runs over the copies.
        F->removeFnAttr("vector-variants");
        remark(OptRemarkID::Remark15581, Name);
        continue;
      }
      if (F->hasOptNone() && hasUValParameter(*Info)) {
        F->removeFnAttr("vector-variants");
        remark(OptRemarkID::Remark15582);
        continue;
      }
      // Any global of that name counts, not just a function. A name listed twice is thus built
      // once, and the skip leaves no remark and keeps the attribute.
      if (M.getNamedValue(Info->VectorName))
        continue;
      if (!Factory::whyNotBuildable(*F, *Info, ElementSizes).empty()) {
        F->removeFnAttr("vector-variants");
        remark(OptRemarkID::Remark15581, Info->VectorName);
        continue;
      }
      Factory Builder(this, M, DL, *F, *Info, ElementSizes, Legalizer);
      Function *Clone = Builder.run();
      if (!Clone) {
        F->removeFnAttr("vector-variants");
        remark(OptRemarkID::Remark15581, Info->VectorName);
        continue;
      }
      // The processor comes first: both the target info fetched for the next call and the feature
      // lookup inside it read the clone's attributes.
      applyTargetCPUData(*Clone, Dispatch, Tune);
      checkZmmUsage(GetTTI(*Clone), *Clone, TM);
    }
    F->removeFnAttr("vector-dispatch");
    writeRemarks(*F);
  }
  return true;
}
