//===- StdContainerAA.cpp - Alias analysis of standard containers ---------===//

#include "StdContainerAA.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

namespace {

cl::opt<bool> EnableStdContainerAlias("enable-std-container-alias", cl::Hidden, cl::init(true),
                                      cl::desc("Separate accesses to different standard "
                                               "containers in alias queries"));

constexpr const char *ContainerPtrKind = "std.container.ptr";
constexpr const char *ContainerIterKind = "std.container.ptr.iter";

/// The container numbers of a tag, or none when it is not a tuple of
/// integer constants (such a tag counts as absent).
std::optional<SmallDenseSet<uint32_t, 8>> containerNumbers(const MDNode *N) {
  if (!N || N->getNumOperands() == 0)
    return std::nullopt;
  SmallDenseSet<uint32_t, 8> Numbers;
  for (const MDOperand &Op : N->operands()) {
    const auto *C = mdconst::dyn_extract_or_null<ConstantInt>(Op);
    if (!C || C->getBitWidth() > 64)
      return std::nullopt;
    Numbers.insert(static_cast<uint32_t>(C->getZExtValue()));
  }
  return Numbers;
}

bool shareNumber(const SmallDenseSet<uint32_t, 8> &A, const SmallDenseSet<uint32_t, 8> &B) {
  for (uint32_t N : A)
    if (B.contains(N))
      return true;
  return false;
}

/// The pointer operand of a load or store, else null.
const Value *accessedPointer(const User *U) {
  if (const auto *L = dyn_cast<LoadInst>(U))
    return L->getPointerOperand();
  if (const auto *S = dyn_cast<StoreInst>(U))
    return S->getPointerOperand();
  return nullptr;
}

/// The union of the `Kind` tags of the accesses made through `Ptr`; none
/// when no access through it is tagged.
std::optional<SmallDenseSet<uint32_t, 8>> tagOfLocation(const Value *Ptr, unsigned Kind) {
  std::optional<SmallDenseSet<uint32_t, 8>> Union;
  // Constant data (a null or undefined pointer) keeps no list of its users.
  if (!Ptr->hasUseList())
    return Union;
  for (const User *U : Ptr->users()) {
    if (accessedPointer(U) != Ptr)
      continue;
    std::optional<SmallDenseSet<uint32_t, 8>> Numbers =
        containerNumbers(cast<Instruction>(U)->getMetadata(Kind));
    if (!Numbers)
      continue;
    if (!Union)
      Union.emplace();
    Union->insert(Numbers->begin(), Numbers->end());
  }
  return Union;
}

/// The only call site of F, when F has exactly one use and it is one
/// (direct or through a callback) calling F itself.
std::optional<AbstractCallSite> onlyCallSite(const Function &F) {
  if (!F.hasOneUse())
    return std::nullopt;
  const Use &U = *F.use_begin();
  AbstractCallSite ACS(&U);
  if (!ACS || ACS.getCalledOperand()->stripPointerCasts() != &F)
    return std::nullopt;
  return ACS;
}

} // namespace

bool llvm::mayAliasInStdContainer(MDNode *N1, MDNode *N2) {
  std::optional<SmallDenseSet<uint32_t, 8>> A = containerNumbers(N1);
  std::optional<SmallDenseSet<uint32_t, 8>> B = containerNumbers(N2);
  return !A || !B || shareNumber(*A, *B);
}

AnalysisKey StdContainerAA::Key;

AliasResult StdContainerAAResult::alias(const MemoryLocation &A, const MemoryLocation &B,
                                        AAQueryInfo &, const Instruction *) {
  if (!EnableStdContainerAlias || !A.Ptr || !B.Ptr)
    return AliasResult::MayAlias;
  LLVMContext &Context = A.Ptr->getContext();
  for (const char *KindName : {ContainerPtrKind, ContainerIterKind}) {
    const unsigned Kind = Context.getMDKindID(KindName);
    std::optional<SmallDenseSet<uint32_t, 8>> TagA = tagOfLocation(A.Ptr, Kind);
    if (!TagA)
      continue;
    std::optional<SmallDenseSet<uint32_t, 8>> TagB = tagOfLocation(B.Ptr, Kind);
    if (TagB && !shareNumber(*TagA, *TagB))
      return AliasResult::NoAlias;
  }

  // Two formals of a function called from one place: the actuals' tags.
  const auto *ArgA = dyn_cast<Argument>(A.Ptr);
  const auto *ArgB = dyn_cast<Argument>(B.Ptr);
  if (!ArgA || !ArgB || ArgA->getParent() != ArgB->getParent())
    return AliasResult::MayAlias;
  std::optional<AbstractCallSite> Site = onlyCallSite(*ArgA->getParent());
  // A call through a cast may pass fewer actuals than the formals.
  if (!Site || std::max(ArgA->getArgNo(), ArgB->getArgNo()) >= Site->getNumArgOperands())
    return AliasResult::MayAlias;
  const auto *ActualA = dyn_cast_or_null<Instruction>(Site->getCallArgOperand(ArgA->getArgNo()));
  const auto *ActualB = dyn_cast_or_null<Instruction>(Site->getCallArgOperand(ArgB->getArgNo()));
  if (!ActualA || !ActualB)
    return AliasResult::MayAlias;
  for (const char *KindName : {ContainerPtrKind, ContainerIterKind}) {
    const unsigned Kind = Context.getMDKindID(KindName);
    if (!mayAliasInStdContainer(ActualA->getMetadata(Kind), ActualB->getMetadata(Kind)))
      return AliasResult::NoAlias;
  }
  return AliasResult::MayAlias;
}

char StdContainerAAWrapperPass::ID = 0;

INITIALIZE_PASS(StdContainerAAWrapperPass, "std-container-alias", "Std Container Alias Analysis",
                false, true)

StdContainerAAWrapperPass::StdContainerAAWrapperPass() : ImmutablePass(ID) {
  initializeStdContainerAAWrapperPassPass(*PassRegistry::getPassRegistry());
}

StdContainerAAWrapperPass::~StdContainerAAWrapperPass() = default;

bool StdContainerAAWrapperPass::doInitialization(Module &) {
  Result = std::make_unique<StdContainerAAResult>();
  return false;
}

bool StdContainerAAWrapperPass::doFinalization(Module &) {
  Result.reset();
  return false;
}

void StdContainerAAWrapperPass::getAnalysisUsage(AnalysisUsage &AU) const {
  AU.setPreservesAll();
}

ImmutablePass *llvm::createStdContainerAAWrapperPass() { return new StdContainerAAWrapperPass(); }
