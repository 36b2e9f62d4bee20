//===- VariantProcessors.cpp - Processors of SIMD variants ----------------===//

#include "VecClone/VariantProcessors.h"

#include "CPUDetect.h"

#include "llvm/IR/Function.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/TargetParser/X86TargetParser.h"

using namespace llvm;
using namespace llvm::vpo;
using Zemyx::OpenCL::Utils::CPUDetect;

namespace {

/// Applies a comma-separated list of "+name" / "-name" entries.
void applyFeatureString(StringRef List, StringMap<bool> &Features) {
  SmallVector<StringRef, 32> Entries;
  List.split(Entries, ',', -1, /*KeepEmpty=*/false);
  for (StringRef Entry : Entries) {
    Entry = Entry.trim();
    // An entry needs a sign and at least one more character; a lone "+" or an unsigned name is
    // ignored.
    if (Entry.size() < 2 || (Entry[0] != '+' && Entry[0] != '-'))
      continue;
    const bool Enabled = Entry[0] == '+';
    Features[Entry.drop_front()] = Enabled;
    // Switching a feature on also switches on what it implies, and switching it off switches off
    // what depends on it. Entries apply in order, so "+avx2,-avx" ends with both off.
    X86::updateImpliedFeatures(Entry.drop_front(), Enabled, Features);
  }
}

// This only switches features on, so it has to run before the signed lists, whose "-name" entries
// must be able to undo it.
void addCPUFeatures(StringRef CPU, StringMap<bool> &Features) {
  SmallVector<StringRef, 64> Names;
  X86::getFeaturesForCPU(CPU, Names);
  for (StringRef Name : Names) {
    Features[Name] = true;
    X86::updateImpliedFeatures(Name, true, Features);
  }
}

} // namespace

StringRef vpo::getProcessorForISA(VFISAKind ISA) {
  switch (ISA) {
  case VFISAKind::SSE:
    return "x86-64";
  case VFISAKind::AVX:
    return "tarvo2";
  case VFISAKind::AVX2:
    return "tarvo3";
  case VFISAKind::AVX512:
    return "tarvo4";
  default:
    return StringRef();
  }
}

std::optional<VariantProcessor> vpo::lookupVariantProcessor(StringRef Name) {
  Zemyx::OpenCL::Utils::LLVMTargetCPU Target;
  if (Name == "x86-64") {
    Target.cpu = "x86-64";
  } else {
    // The lookup takes a C string, and a `StringRef` need not end in a null character, hence the
    // copy.
    const auto Tier = CPUDetect::GetCPUByName(Name.str().c_str());
    if (Tier == Zemyx::OpenCL::Utils::CPU_NONE)
      return std::nullopt;
    Target = CPUDetect::GetLLVMTargetCPU(Tier);
  }
  VariantProcessor Processor;
  Processor.CPU = Target.cpu;
  SmallVector<StringRef, 64> Names;
  X86::getFeaturesForCPU(Target.cpu, Names);
  for (StringRef Feature : Names)
    Processor.Features.push_back(Feature.str());
  // The tier's own list is signed: "+" entries not yet present are appended without their sign,
  // and entries with another sign are passed over.
  for (const std::string &Feature : Target.features) {
    const StringRef Name = StringRef(Feature).drop_front();
    if (Feature[0] == '+' && !is_contained(Processor.Features, Name))
      Processor.Features.push_back(Name.str());
  }
  return Processor;
}

StringMap<bool> vpo::getFunctionFeatures(const Function &F, const TargetMachine *TM) {
  StringMap<bool> Features;
  const Attribute CPU = F.getFnAttribute("target-cpu");
  if (CPU.isStringAttribute())
    addCPUFeatures(CPU.getValueAsString(), Features);
  else if (TM)
    addCPUFeatures(TM->getTargetCPU(), Features);
  // The later source wins: a "-name" in the function's own list, applied last, overrides both the
  // processor and the target machine.
  if (TM)
    applyFeatureString(TM->getTargetFeatureString(), Features);
  const Attribute List = F.getFnAttribute("target-features");
  if (List.isStringAttribute())
    applyFeatureString(List.getValueAsString(), Features);
  return Features;
}

bool vpo::hasAllFeatures(const StringMap<bool> &Features, const VariantProcessor &Processor) {
  // The wanted set is closed under implication before comparing, as the maps from
  // `getFunctionFeatures` are. A feature missing from `Features` counts as off.
  StringMap<bool> Wanted;
  for (const std::string &Name : Processor.Features) {
    Wanted[Name] = true;
    X86::updateImpliedFeatures(Name, true, Wanted);
  }
  for (const auto &Entry : Wanted) {
    if (!Entry.getValue())
      continue;
    auto It = Features.find(Entry.getKey());
    if (It == Features.end() || !It->getValue())
      return false;
  }
  return true;
}
