//===- UpdateCallAttrs.cpp - Variant attributes at call sites -------------===//

#include "Transforms/UpdateCallAttrs.h"

#include "Utils/BuiltinVectInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"
#include "VecClone/VectorVariantSignature.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

SetVector<Function *> UpdateCallAttrs::collectFunctionsCalledInSingleTask(Module &M,
                                                                          CallGraph &CG,
                                                                          unsigned &VL) {
  SetVector<Function *> Reached;
  VL = 0;
  for (Function *Kernel : KernelList(&M).getList()) {
    if (!Kernel)
      continue;
    KernelInternalMetadataAPI Metadata(Kernel);
    if (!Metadata.MaxWGDimensions.hasValue() || Metadata.MaxWGDimensions.get() != 0 ||
        !Metadata.RecommendedVL.hasValue())
      continue;
    VL = static_cast<unsigned>(Metadata.RecommendedVL.get());
    SmallVector<CallGraphNode *, 16> Stack{CG[Kernel]};
    SmallPtrSet<CallGraphNode *, 16> Seen{CG[Kernel]};
    while (!Stack.empty()) {
      CallGraphNode *Node = Stack.pop_back_val();
      if (Function *F = Node->getFunction(); F && F->isDeclaration())
        Reached.insert(F);
      for (const CallGraphNode::CallRecord &Record : *Node)
        if (Seen.insert(Record.second).second)
          Stack.push_back(Record.second);
    }
  }
  return Reached;
}

bool UpdateCallAttrs::updateTIDBuiltinUserFuncAttrs(Module &M) {
  SmallPtrSet<Function *, 8> Kernels;
  for (Function *Kernel : KernelList(&M).getList())
    if (Kernel)
      Kernels.insert(Kernel);
  bool Reached = false;
  SmallPtrSet<Function *, 16> Seen;
  SmallVector<Function *, 16> Work;
  for (const std::string &Name : {CompilationUtils::mangledGetGID(),
                                  CompilationUtils::mangledGetLID(),
                                  CompilationUtils::mangledGetSubGroupLocalId()})
    if (Function *Builtin = M.getFunction(Name))
      Work.push_back(Builtin);
  // The lane masks and block reads give each work-item its own value, and
  // a ballot's bit count the sub-group's, without a memory effect that
  // would say so: a caller left without one would look the same for every
  // lane, and a vector kernel would make one call of the scalar function
  // for all of them.
  for (Function &F : M) {
    const StringRef Name = F.getName();
    if (F.isDeclaration() &&
        ((CompilationUtils::isSubGroupLaneMaskOrElect(Name) && Name.ends_with("_maskv")) ||
         CompilationUtils::isZemyxSubGroupBlockReadWrite(Name, "sub_group_block_read") ||
         Name == "_Z26sub_group_ballot_bit_countDv4_j"))
      Work.push_back(&F);
  }
  while (!Work.empty()) {
    Function *Callee = Work.pop_back_val();
    for (User *U : Callee->users()) {
      auto *Call = dyn_cast<CallBase>(U);
      if (!Call || Call->getCalledOperand() != Callee)
        continue;
      Function *Caller = Call->getFunction();
      if (!Seen.insert(Caller).second)
        continue;
      if (!Caller->hasFnAttribute("vector-variants") || Kernels.contains(Caller))
        continue;
      Caller->setMemoryEffects(MemoryEffects::unknown());
      Reached = true;
      Work.push_back(Caller);
    }
  }
  return Reached;
}

PreservedAnalyses UpdateCallAttrs::run(Module &M, ModuleAnalysisManager &MAM) {
  if (!SYCLEnableVectorVariantPasses)
    return PreservedAnalyses::all();
  if (!CompilationUtils::VectInfoFile.empty())
    CompilationUtils::initializeVectInfo({}, M);
  unsigned VL = 0;
  const SetVector<Function *> SingleTask =
      collectFunctionsCalledInSingleTask(M, MAM.getResult<CallGraphAnalysis>(M), VL);
  // Each single-task callee's rows, found in one scan of the table, and its
  // variant list, built at its first call: the table holds every built-in's
  // rows, and a module calls one built-in from many places.
  std::optional<CompilationUtils::VectInfoSnapshot> Table;
  StringMap<SmallVector<unsigned, 4>> RowsByName;
  if (!SingleTask.empty()) {
    Table = CompilationUtils::getExtendedVectInfos();
    for (Function *F : SingleTask)
      RowsByName.try_emplace(F->getName());
    for (unsigned Row = 0, E = Table->size(); Row != E; ++Row)
      if (auto It = RowsByName.find(std::get<0>((*Table)[Row])); It != RowsByName.end())
        It->second.push_back(Row);
  }
  DenseMap<Function *, std::string> VariantLists;
  auto VariantListOf = [&](Function &Callee) -> const std::string & {
    auto [Slot, Inserted] = VariantLists.try_emplace(&Callee);
    if (!Inserted)
      return Slot->second;
    std::string &List = Slot->second;
    for (unsigned Row : RowsByName.lookup(Callee.getName())) {
      const std::string &Descriptor = std::get<2>((*Table)[Row]);
      std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Descriptor);
      // A row whose parameters are not the built-in's is not its variant.
      if (!Info || Info->isMasked() || VectorizerUtils::getVFLength(*Info) != VL ||
          Info->Shape.Parameters.size() != Callee.arg_size())
        continue;
      if (!List.empty())
        List += ',';
      List += Descriptor;
      SmallVector<Type *, 8> ArgTypes;
      Type *ReturnType = nullptr;
      vpo::buildVectorVariantLogicalSignature(Callee, *Info, nullptr, ArgTypes, ReturnType);
      FunctionType *VariantType = nullptr;
      SmallVector<unsigned, 8> Chunks(ArgTypes.size(), 1);
      vpo::getOrInsertVectorVariantFunction(VariantType, Callee, *Info, ArgTypes, ReturnType,
                                            Chunks, 1);
    }
    return List;
  };

  bool Changed = false;
  for (Function &F : M) {
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<CallInst>(&I);
      auto *Callee = Call ? dyn_cast<Function>(Call->getCalledOperand()) : nullptr;
      if (!Callee || Callee->getFunctionType() != Call->getFunctionType())
        continue;
      if (Table && SingleTask.contains(Callee)) {
        if (const std::string &List = VariantListOf(*Callee); !List.empty()) {
          Call->addFnAttr(Attribute::get(Call->getContext(), "vector-function-abi-variant", List));
          Changed = true;
        }
      }
      if (!Call->getAttributes().hasFnAttr("vector-variants") &&
          Callee->hasFnAttribute("vector-variants")) {
        Call->addFnAttr(Callee->getFnAttribute("vector-variants"));
        Changed = true;
      }
    }
  }
  Changed |= updateTIDBuiltinUserFuncAttrs(M);
  return Changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
