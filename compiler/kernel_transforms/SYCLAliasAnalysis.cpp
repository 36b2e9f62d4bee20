//===- SYCLAliasAnalysis.cpp - Disjoint OpenCL address spaces -------------===//

#include "SYCLAliasAnalysis.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

// Tells whether two pointers can overlap from the address space each one turns out to belong to,
// and masks out memory effects on constant memory. run hands out an empty result that fills up as
// queries come in. alias asks resolveAddressSpace about both pointers; that walk follows the casts
// and element address computations around a pointer and caches one answer for the values it
// visited. The cache keys are value handles, which call deleteValue and rauwValue when the IR
// changes, so an entry does not outlive its value.
AnalysisKey SYCLAliasAnalysis::Key;

SYCLAAResult SYCLAliasAnalysis::run(Function &, FunctionAnalysisManager &) {
  return SYCLAAResult();
}

SYCLAAResult::SYCLAAResult(SYCLAAResult &&Other)
    : AAResultBase(std::move(Other)), m_webWalks(Other.m_webWalks) {
  // The handles name their result: rebuild them for this one.
  for (auto &[handle, result] : Other.m_cache)
    m_cache.insert({AACallbackVH(handle, this), result});
  Other.m_cache.clear();
}

void SYCLAAResult::AACallbackVH::deleted() {
  // Erasing the entry destroys this handle: nothing may follow.
  m_result->deleteValue(getValPtr());
}

void SYCLAAResult::AACallbackVH::allUsesReplacedWith(Value *New) {
  m_result->rauwValue(getValPtr(), New);
}

void SYCLAAResult::deleteValue(Value *V) { m_cache.erase(V); }

void SYCLAAResult::rauwValue(Value *Old, Value *New) {
  auto old = m_cache.find(Old);
  if (old == m_cache.end() || m_cache.count(New))
    return;
  // Copied out before the insert, which can grow the map and leave the iterator dangling.
  ResolveResult result = old->second;
  m_cache.insert({AACallbackVH(New, this), result});
}

namespace {

bool joinsWeb(const Value *V) {
  return isa<GetElementPtrInst, BitCastInst, AddrSpaceCastInst>(V) ||
         (isa<ConstantExpr>(V) && isa<GEPOperator, BitCastOperator,
                                      AddrSpaceCastOperator>(V));
}

unsigned addressSpaceOf(const Value *V) {
  Type *type = V->getType();
  if (auto *vector = dyn_cast<VectorType>(type))
    type = vector->getElementType();
  auto *pointer = dyn_cast<PointerType>(type);
  return pointer ? pointer->getAddressSpace() : 0;
}

// Spaces 0 and 4 give way to a specific space found elsewhere in the web. A web with nothing but 0
// still resolves to 0.
bool isUnspecific(unsigned AddressSpace) {
  return AddressSpace == 0 || AddressSpace == 4;
}

} // namespace

// Walks the web in both directions, to users and to operand 0. For a global pointer (1) cast to
// generic (4) and then indexed, a query on the index result starts with 4, meets 1 at the cast's
// operand and caches {true, 1} for all three. Meeting 3 as well would make it unresolved.
SYCLAAResult::ResolveResult SYCLAAResult::resolveAddressSpace(const Value *V,
                                                              bool SkipCache) {
  unsigned space = addressSpaceOf(V);
  bool conflict = false;
  SmallVector<const Value *, 16> work{V};
  SmallPtrSet<const Value *, 16> visited;
  std::optional<ResolveResult> found;
  while (!work.empty()) {
    const Value *X = work.pop_back_val();
    if (!visited.insert(X).second)
      continue;
    // A cached member already speaks for its web, so the walk stops there and passes that answer
    // to the values visited so far.
    if (!SkipCache) {
      auto cached = m_cache.find(const_cast<Value *>(X));
      if (cached != m_cache.end()) {
        found = cached->second;
        break;
      }
    }
    if (!conflict) {
      unsigned s = addressSpaceOf(X);
      if (s != space && !isUnspecific(s)) {
        if (!isUnspecific(space))
          conflict = true;
        space = s;
      }
      if (isa<IntToPtrInst>(X) ||
          (isa<ConstantExpr>(X) &&
           cast<ConstantExpr>(X)->getOpcode() == Instruction::IntToPtr))
        conflict = true;
    }
    for (const User *user : X->users())
      if (joinsWeb(user))
        work.push_back(user);
    if (joinsWeb(X))
      work.push_back(cast<User>(X)->getOperand(0));
  }
  ResolveResult result = found ? *found : ResolveResult{!conflict, space};
  if (!found)
    ++m_webWalks;
  for (const Value *X : visited) {
    Value *key = const_cast<Value *>(X);
    if (!m_cache.count(key))
      m_cache.insert({AACallbackVH(key, this), result});
  }
  return result;
}

AliasResult SYCLAAResult::alias(const MemoryLocation &LocA,
                                const MemoryLocation &LocB, AAQueryInfo &,
                                const Instruction *) {
  if (!LocA.Ptr->getType()->isPtrOrPtrVectorTy() ||
      !LocB.Ptr->getType()->isPtrOrPtrVectorTy())
    return AliasResult::MayAlias;
  ResolveResult a = resolveAddressSpace(LocA.Ptr);
  ResolveResult b = resolveAddressSpace(LocB.Ptr);
  auto disjoint = [](unsigned space) {
    // The first test keeps the shift below the mask's 32 bits. Spaces 1 and 3 give NoAlias, while
    // 1 and 4 give MayAlias because bit 4 of 15 is clear.
    return space < 32 && (DisjointAddressSpaces >> space & 1);
  };
  if (a.Resolved && b.Resolved && disjoint(a.AddressSpace) &&
      disjoint(b.AddressSpace) && a.AddressSpace != b.AddressSpace)
    return AliasResult::NoAlias;
  return AliasResult::MayAlias;
}

ModRefInfo SYCLAAResult::getModRefInfoMask(const MemoryLocation &Loc,
                                           AAQueryInfo &, bool) {
  // Looks through casts only, without the cached web, so a generic pointer cast directly from
  // constant memory is recognised too.
  const Value *pointer = Loc.Ptr->stripPointerCasts();
  if (auto *type = dyn_cast<PointerType>(pointer->getType());
      type && type->getAddressSpace() == 2)
    return ModRefInfo::NoModRef;
  return ModRefInfo::ModRef;
}

bool SYCLAAResult::invalidate(Function &, const PreservedAnalyses &PA,
                              FunctionAnalysisManager::Invalidator &) {
  return !PA.getChecker<SYCLAliasAnalysis>().preservedWhenStateless();
}
