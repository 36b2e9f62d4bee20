//===- InlineLists.cpp - Inlining forced from the command line ------------===//

#include "passes/InlineLists.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <cstdint>
#include <set>

using namespace llvm;

// Turns command-line lists and inline hints into inlining attributes on functions and calls. The
// first pass parses three lists (inline, noinline, recursive) into one shared structure, then
// marks listed functions, then walks the direct calls in every function and marks those that
// match. A function or call claimed by more than one list is left as it is. The second pass is
// independent of the lists and, when its option is set, promotes inline hints to forced inlining
// on functions and on their calls.
static cl::list<std::string> InlineList("inline-inline-list", cl::ReallyHidden,
                                        cl::desc("Force inlining of functions/callsites"));
static cl::list<std::string>
    NoinlineList("inline-noinline-list", cl::ReallyHidden,
                 cl::desc("Force not inlining of functions/callsites"));
static cl::list<std::string>
    RecursiveList("inline-recursive-list", cl::ReallyHidden,
                  cl::desc("Force recursive inlining of functions/callsites"));
static cl::opt<bool> ForceInline("inline-forceinline", cl::init(false), cl::ReallyHidden,
                                 cl::desc("Treat inline routines as forceinline"));

namespace {

// These two are string attributes, not built-in kinds, so they are added, tested and removed by
// name.
constexpr StringLiteral AlwaysInlineRecursive = "alwaysinline_recursive";
constexpr StringLiteral InlineHintRecursive = "inlinehint_recursive";

/// Caller name -> callee name -> lines; no lines: every call.
using CallSiteMap = StringMap<StringMap<std::set<uint32_t>>>;

// Each list fills a pair: names that apply to a callee everywhere, and call sites limited to one
// caller and perhaps to certain lines.
struct InlineListsData {
  StringSet<> InlineFunctions;
  CallSiteMap InlineCallSites;
  StringSet<> NoinlineFunctions;
  CallSiteMap NoinlineCallSites;
  StringSet<> RecursiveFunctions;
  CallSiteMap RecursiveCallSites;

  bool empty() const {
    return InlineFunctions.empty() && InlineCallSites.empty() && NoinlineFunctions.empty() &&
           NoinlineCallSites.empty() && RecursiveFunctions.empty() && RecursiveCallSites.empty();
  }
};

/// A line field: a whole signed decimal number that is not negative, kept
/// as its low 32 bits.
std::optional<uint32_t> parseLine(StringRef Field) {
  int64_t Value = 0;
  // getAsInteger returns true on failure, so this branch handles both malformed text and numbers
  // too large for 64 bits.
  if (Field.getAsInteger(10, Value)) {
    // Beyond 64 bits: the low 32 bits of a non-negative number.
    APInt Wide;
    if (Field.starts_with("-") || Field.getAsInteger(10, Wide))
      return std::nullopt;
    return static_cast<uint32_t>(Wide.getLoBits(32).getZExtValue());
  }
  if (Value < 0)
    return std::nullopt;
  // Keeps the low 32 bits: 4294967297 becomes 1.
  return static_cast<uint32_t>(Value);
}

void parseList(StringRef Text, StringSet<> &Functions, CallSiteMap &CallSites) {
  if (Text.empty())
    return;
  SmallVector<StringRef, 8> Items;
  Text.split(Items, ';', /*MaxSplit=*/-1, /*KeepEmpty=*/true);
  for (StringRef Item : Items) {
    SmallVector<StringRef, 4> Fields;
    Item.split(Fields, ',', /*MaxSplit=*/-1, /*KeepEmpty=*/true);
    // An item with more than three fields ends the parsing of this text. Items before it stay in
    // effect and those after it are dropped.
    if (Fields.size() > 3)
      return;
    if (Fields.size() == 1) {
      Functions.insert(Fields[0]);
      continue;
    }
    // A third field that isn't a valid line leaves this empty, so "main,foo,abc" acts like
    // "main,foo".
    const std::optional<uint32_t> Line =
        Fields.size() == 3 ? parseLine(Fields[2]) : std::nullopt;
    auto &Callees = CallSites[Fields[0]];
    auto Found = Callees.find(Fields[1]);
    if (Found == Callees.end()) {
      std::set<uint32_t> Lines;
      if (Line)
        Lines.insert(*Line);
      Callees[Fields[1]] = std::move(Lines);
      continue;
    }
    // An empty set already covers every line; inserting a line here would narrow it.
    if (Found->second.empty())
      continue;
    // After "main,foo,12;main,foo,20" the set is {12, 20}. A following "main,foo" clears it, which
    // widens the entry to every call.
    if (Line)
      Found->second.insert(*Line);
    else
      Found->second.clear();
  }
}

// Looks from the broadest entry to the narrowest: the callee anywhere, then the caller and callee
// pair, then the line. Empty names never match, so the empty items that stray semicolons produce
// have no effect here.
bool isCallsiteInList(StringRef Caller, StringRef Callee, int64_t Line,
                      const StringSet<> &Functions, const CallSiteMap &CallSites) {
  if (Callee.empty())
    return false;
  if (Functions.contains(Callee))
    return true;
  if (Caller.empty())
    return false;
  auto Callees = CallSites.find(Caller);
  if (Callees == CallSites.end())
    return false;
  auto Lines = Callees->second.find(Callee);
  if (Lines == Callees->second.end())
    return false;
  if (Lines->second.empty())
    return true;
  // A call without a debug location arrives as -1 and can match only entries that carry no lines.
  return Line >= 0 && Lines->second.count(static_cast<uint32_t>(Line));
}

bool addForceInlineAttr(Function &F) {
  if (F.hasFnAttribute(Attribute::AlwaysInline))
    return false;
  // LLVM requires noinline wherever optnone is present, so the two have to go together.
  if (F.hasFnAttribute(Attribute::NoInline)) {
    F.removeFnAttr(Attribute::NoInline);
    F.removeFnAttr(Attribute::OptimizeNone);
  }
  F.removeFnAttr(AlwaysInlineRecursive);
  F.addFnAttr(Attribute::AlwaysInline);
  return true;
}

bool addForceNoinlineAttr(Function &F) {
  if (F.hasFnAttribute(Attribute::NoInline))
    return false;
  // LLVM rejects a function that is both alwaysinline and noinline, hence the opposite is removed
  // before the new attribute is added.
  F.removeFnAttr(Attribute::AlwaysInline);
  F.removeFnAttr(AlwaysInlineRecursive);
  F.addFnAttr(Attribute::NoInline);
  return true;
}

// Plain and recursive forced inlining replace each other, so the function ends up with the
// recursive form alone.
bool addForceInlineRecursiveAttr(Function &F) {
  if (F.hasFnAttribute(AlwaysInlineRecursive))
    return false;
  if (F.hasFnAttribute(Attribute::NoInline)) {
    F.removeFnAttr(Attribute::NoInline);
    F.removeFnAttr(Attribute::OptimizeNone);
  }
  F.removeFnAttr(Attribute::AlwaysInline);
  F.addFnAttr(AlwaysInlineRecursive);
  return true;
}

/// On the call or on its callee.
bool isPresent(const CallBase &C, Attribute::AttrKind Kind) { return C.hasFnAttr(Kind); }
bool isPresent(const CallBase &C, StringRef Kind) { return C.hasFnAttr(Kind); }

// The presence test also sees attributes of the callee, while the removal edits just the call. The
// callee's own attributes are never changed from here. The extra string attribute tells a call
// marked through a list from one that was alwaysinline by other means.
void addForceInlineAttr(CallBase &C, Function *) {
  if (isPresent(C, Attribute::NoInline))
    C.removeFnAttr(Attribute::NoInline);
  if (isPresent(C, AlwaysInlineRecursive))
    C.removeFnAttr(AlwaysInlineRecursive);
  C.addFnAttr(Attribute::AlwaysInline);
  C.addFnAttr(Attribute::get(C.getContext(), "inline-list"));
}

void addForceNoinlineAttr(CallBase &C, Function *) {
  if (isPresent(C, Attribute::AlwaysInline))
    C.removeFnAttr(Attribute::AlwaysInline);
  if (isPresent(C, AlwaysInlineRecursive))
    C.removeFnAttr(AlwaysInlineRecursive);
  C.addFnAttr(Attribute::NoInline);
  C.addFnAttr(Attribute::get(C.getContext(), "noinline-list"));
}

void addForceInlineRecursiveAttr(CallBase &C, Function *) {
  if (isPresent(C, Attribute::NoInline))
    C.removeFnAttr(Attribute::NoInline);
  if (isPresent(C, Attribute::AlwaysInline))
    C.removeFnAttr(Attribute::AlwaysInline);
  C.addFnAttr(Attribute::get(C.getContext(), AlwaysInlineRecursive));
  C.addFnAttr(Attribute::get(C.getContext(), "inline-recursive-list"));
}

/// The callee of a direct call whose function type is the callee's.
Function *directCallee(CallBase &C) {
  auto *Callee = dyn_cast<Function>(C.getCalledOperand());
  // A call through a mismatched function type counts as indirect and is skipped by the callers.
  return Callee && Callee->getFunctionType() == C.getFunctionType() ? Callee : nullptr;
}

void addListAttributesToFunction(Function &F, InlineListsData &Data) {
  const StringRef Name = F.getName();
  if (Name.empty())
    return;
  const bool Inline = Data.InlineFunctions.contains(Name);
  const bool Noinline = Data.NoinlineFunctions.contains(Name);
  const bool Recursive = Data.RecursiveFunctions.contains(Name);
  // The three flags add up as integers. A name in both the inline and the noinline list gives 2,
  // so neither list wins.
  if (Inline + Noinline + Recursive != 1)
    return;
  if (Inline)
    addForceInlineAttr(F);
  else if (Noinline)
    addForceNoinlineAttr(F);
  else
    addForceInlineRecursiveAttr(F);
}

void addListAttributesToCallsites(Function &F, InlineListsData &Data) {
  for (Instruction &I : instructions(F)) {
    auto *C = dyn_cast<CallBase>(&I);
    if (!C)
      continue;
    Function *Callee = directCallee(*C);
    if (!Callee)
      continue;
    // The line is the one in the debug location, so line entries need debug info to match.
    const int64_t Line = C->getDebugLoc() ? static_cast<int64_t>(C->getDebugLoc().getLine()) : -1;
    const StringRef Caller = F.getName(), CalleeName = Callee->getName();
    const bool Inline =
        isCallsiteInList(Caller, CalleeName, Line, Data.InlineFunctions, Data.InlineCallSites);
    const bool Noinline = isCallsiteInList(Caller, CalleeName, Line, Data.NoinlineFunctions,
                                           Data.NoinlineCallSites);
    const bool Recursive = isCallsiteInList(Caller, CalleeName, Line, Data.RecursiveFunctions,
                                            Data.RecursiveCallSites);
    if (Inline + Noinline + Recursive != 1)
      continue;
    if (Inline)
      addForceInlineAttr(*C, Callee);
    else if (Noinline)
      addForceNoinlineAttr(*C, Callee);
    else
      addForceInlineRecursiveAttr(*C, Callee);
  }
}

void processCallsitesForFn(Function &F) {
  for (Instruction &I : instructions(F)) {
    auto *C = dyn_cast<CallBase>(&I);
    if (!C || !directCallee(*C))
      continue;
    // Looks at the call's own attributes. Asking the call directly would also report a hint that
    // sits on the callee, and every call to a hinted function would then be rewritten.
    const AttributeList &Own = C->getAttributes();
    if (Own.hasFnAttr(Attribute::InlineHint)) {
      // A plain hint overrides noinline, whereas the recursive hint below gives way to it.
      if (C->hasFnAttr(Attribute::NoInline))
        C->removeFnAttr(Attribute::NoInline);
      C->removeFnAttr(Attribute::InlineHint);
      C->addFnAttr(Attribute::AlwaysInline);
    } else if (Own.hasFnAttr(InlineHintRecursive) && !C->hasFnAttr(Attribute::NoInline)) {
      C->removeFnAttr(InlineHintRecursive);
      C->addFnAttr(Attribute::get(C->getContext(), AlwaysInlineRecursive));
    }
  }
}

// Applies to functions the same promotion that calls get. Declarations have their attributes
// changed too, but contain no calls to process.
void transformInlFnAttrs(Module &M) {
  for (Function &F : M) {
    if (F.hasFnAttribute(Attribute::InlineHint)) {
      if (F.hasFnAttribute(Attribute::NoInline)) {
        F.removeFnAttr(Attribute::NoInline);
        F.removeFnAttr(Attribute::OptimizeNone);
      }
      F.removeFnAttr(Attribute::InlineHint);
      F.addFnAttr(Attribute::AlwaysInline);
    } else if (F.hasFnAttribute(InlineHintRecursive) &&
               !F.hasFnAttribute(Attribute::NoInline)) {
      F.removeFnAttr(InlineHintRecursive);
      F.addFnAttr(AlwaysInlineRecursive);
    }
    processCallsitesForFn(F);
  }
}

} // namespace

PreservedAnalyses InlineListsPass::run(Module &M, ModuleAnalysisManager &) {
  InlineListsData Data;
  for (const std::string &Value : InlineList)
    parseList(Value, Data.InlineFunctions, Data.InlineCallSites);
  for (const std::string &Value : NoinlineList)
    parseList(Value, Data.NoinlineFunctions, Data.NoinlineCallSites);
  for (const std::string &Value : RecursiveList)
    parseList(Value, Data.RecursiveFunctions, Data.RecursiveCallSites);
  if (Data.empty())
    return PreservedAnalyses::all();
  // Functions are marked in a sweep of their own, so the call sweep sees the final function
  // attributes whatever the order of functions in the module.
  for (Function &F : M)
    addListAttributesToFunction(F, Data);
  for (Function &F : M)
    addListAttributesToCallsites(F, Data);
  return PreservedAnalyses::all();
}

PreservedAnalyses InlineForceInlinePass::run(Module &M, ModuleAnalysisManager &) {
  if (ForceInline)
    transformInlFnAttrs(M);
  return PreservedAnalyses::all();
}
