//===- SGSizeCollectorPass.cpp - Widths of called functions ---------------===//

#include "SGSizeCollectorPass.h"

#include "Utils/CompilationUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallSet.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <set>

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

// Attaches lists of vector variant names to the functions and calls that vectorised code may need
// in a wider form. The direct pass carries each kernel's recommended width down the call graph and
// extends the "vector-variants" list of the functions it reaches. The indirect pass gathers the
// widths of the whole module and writes variants for tables of function pointers and for indirect
// call sites. Both build their names through getVectorVariantPair, so the two kinds of list have
// the same form.
bool llvm::SYCLEnableDirectFunctionCallVectorization = true;
// The option writes straight into the global, so other code can read or set the flag without the
// option object.
static cl::opt<bool, true> EnableDirectFunctionCallVectorizationOption(
    "sycl-enable-direct-function-call-vectorization",
    cl::location(SYCLEnableDirectFunctionCallVectorization), cl::Hidden,
    cl::desc("Enable direct function call vectorization"));

bool llvm::SYCLEnableDirectSubgroupFunctionCallVectorization = true;
static cl::opt<bool, true> EnableDirectSubgroupFunctionCallVectorizationOption(
    "sycl-enable-direct-subgroup-function-call-vectorization",
    cl::location(SYCLEnableDirectSubgroupFunctionCallVectorization), cl::Hidden,
    cl::desc("Enable direct subgroup function call vectorization"));

static constexpr StringLiteral VectorVariantsAttr = "vector-variants";
static constexpr StringLiteral VectorFunctionPtrsAttr = "vector_function_ptrs";

std::string CompilationUtils::getVectorVariantPair(VFISAKind ISA, unsigned VF,
                                                   unsigned NumParams, StringRef ScalarName) {
  // Every parameter is taken as a vector, one element per lane. The masked name comes first, then
  // the unmasked one, with a comma between them.
  SmallVector<VFParamKind, 8> Kinds(NumParams, VFParamKind::Vector);
  std::string Names = NamedVFInfo::get(ISA, /*Masked=*/true, VF, Kinds, ScalarName).FullName;
  Names += ',';
  Names += NamedVFInfo::get(ISA, /*Masked=*/false, VF, Kinds, ScalarName).FullName;
  return Names;
}

/// The width a function was given by the vectorisation-factor analysis;
/// nothing when it has none above 1.
static std::optional<unsigned> widthOf(Function *F) {
  KernelInternalMetadataAPI Metadata(F);
  if (!Metadata.RecommendedVL.hasValue() || Metadata.RecommendedVL.get() <= 1)
    return std::nullopt;
  return static_cast<unsigned>(Metadata.RecommendedVL.get());
}

/// A callee that can get vector variants and whose callees are walked.
static bool acceptsVariants(const Function *F) {
  // A rejected function also ends the walk, so its callees are reached only along other paths. The
  // null test covers the call graph's external node and must come first.
  if (!F || F->isDeclaration() || F->getName().starts_with("llvm.") ||
      F->getName().starts_with("WG.boundaries.") || F->getReturnType()->isStructTy())
    return false;
  return SYCLEnableByvalByrefFunctionCallVectorization ||
         none_of(F->args(), [](const Argument &A) { return A.hasByRefAttr(); });
}

bool SGSizeCollectorPass::runImpl(Module &M, CallGraph &CG) {
  if (!SYCLEnableDirectFunctionCallVectorization || CompilationUtils::isGeneratedFromOMP(M))
    return false;

  // Keeps insertion order, so functions are handled in the order the walk met them and not by
  // address. Only accepted functions get an entry, since acceptsVariants is tested before the map
  // is touched.
  MapVector<Function *, SmallSet<unsigned, 4>> Widths;
  for (Function *Kernel : KernelList(&M).getList()) {
    if (!Kernel || (Kernel->hasOptNone() && !SYCLEnableO0Vectorization))
      continue;
    const std::optional<unsigned> Width = widthOf(Kernel);
    if (!Width)
      continue;
    // A function is walked once per width: the width in its set marks it.
    SmallVector<CallGraphNode *, 16> Stack{CG[Kernel]};
    // The walk gives its own root no entry in the map, so this flag is what stops a recursive
    // kernel from being walked again. Reached from another kernel, it is treated like any other
    // function.
    bool KernelWalked = false;
    while (!Stack.empty()) {
      CallGraphNode *Node = Stack.pop_back_val();
      Function *F = Node->getFunction();
      if (F == Kernel) {
        if (KernelWalked)
          continue;
        KernelWalked = true;
      } else if (!acceptsVariants(F) || !Widths[F].insert(*Width).second) {
        // A second kernel of the same width stops at a shared helper here: the first walk has
        // already passed that width on to the helper's callees.
        continue;
      }
      for (const CallGraphNode::CallRecord &Record : *Node)
        Stack.push_back(Record.second);
    }
  }

  for (auto &[F, Set] : Widths) {
    const std::string Existing =
        F->getFnAttribute(VectorVariantsAttr).getValueAsString().str();
    // Widths that the function already lists are not added again: with 8 present and 8 and 16
    // wanted, only the pair for 16 is appended. One name is enough to make a width present, and
    // names that cannot be demangled stay in the list without counting.
    SmallSet<unsigned, 4> Present;
    SmallVector<StringRef, 4> Names;
    SplitString(Existing, Names, ",");
    for (StringRef Name : Names)
      if (std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Name))
        Present.insert(Info->Shape.VF.getKnownMinValue());
    std::string List = Existing;
    for (unsigned Width : Set) {
      if (Present.contains(Width))
        continue;
      if (!List.empty())
        List += ',';
      List += CompilationUtils::getVectorVariantPair(m_ISA, Width, F->arg_size(), F->getName());
    }
    F->addFnAttr(VectorVariantsAttr, List);
  }
  // True as soon as a function was reached, even if its list already had every width.
  return !Widths.empty();
}

static PreservedAnalyses preservedAfter(bool Changed) {
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // Only attributes are written, so call edges and blocks stay as they were; other analyses may
  // depend on attributes and are dropped.
  PA.preserve<CallGraphAnalysis>();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

PreservedAnalyses SGSizeCollectorPass::run(Module &M, ModuleAnalysisManager &MAM) {
  return preservedAfter(runImpl(M, MAM.getResult<CallGraphAnalysis>(M)));
}

/// The entries of a "vector_function_ptrs" list: split at the commas that
/// are not inside parentheses, so that entries already carrying their
/// variant lists stay whole.
static SmallVector<StringRef, 4> splitTableEntries(StringRef List) {
  SmallVector<StringRef, 4> Entries;
  // In "t1(a,b),t2" the first comma is at depth 1 and is passed over, the second at depth 0 ends
  // an entry, which gives "t1(a,b)" and "t2". The entries are views into the list, whose storage
  // must outlive them.
  unsigned Depth = 0;
  size_t Start = 0;
  for (size_t I = 0; I < List.size(); ++I) {
    if (List[I] == '(')
      ++Depth;
    else if (List[I] == ')' && Depth > 0)
      --Depth;
    else if (List[I] == ',' && Depth == 0) {
      Entries.push_back(List.slice(Start, I));
      Start = I + 1;
    }
  }
  // The last entry has no comma after it. An empty list thus gives one empty entry, which the
  // caller copies through unchanged.
  Entries.push_back(List.drop_front(Start));
  return Entries;
}

/// The function a table of function pointers points to first; null when
/// the table is missing, internal, only declared, empty or starts with
/// something else.
static Function *firstTableFunction(Module &M, StringRef TableName) {
  GlobalVariable *Table = M.getGlobalVariable(TableName);
  if (!Table || !Table->hasInitializer())
    return nullptr;
  Constant *First = Table->getInitializer()->getAggregateElement(0u);
  if (!First)
    return nullptr;
  // Looks through pointer casts, so a function stored in the table as a cast constant is still
  // found.
  return dyn_cast<Function>(First->stripPointerCasts());
}

bool SGSizeCollectorIndirectPass::runImpl(Module &M) {
  if (!SYCLEnableVectorVariantPasses)
    return false;
  // An indirect call does not name its target, so the widths found anywhere in the module are
  // offered to all of them. The set keeps them ascending and free of duplicates.
  std::set<unsigned> Widths;
  for (Function &F : M)
    if (std::optional<unsigned> Width = widthOf(&F))
      Widths.insert(*Width);
  if (Widths.empty())
    return false;

  // Widths 8 and 16 give four names: masked and unmasked for 8, then the same for 16.
  auto VariantsOf = [&](unsigned NumParams, StringRef ScalarName) {
    std::string Names;
    for (unsigned Width : Widths) {
      if (!Names.empty())
        Names += ',';
      Names += CompilationUtils::getVectorVariantPair(m_ISA, Width, NumParams, ScalarName);
    }
    return Names;
  };

  bool Changed = false;
  for (Function &F : M) {
    if (F.hasFnAttribute(VectorFunctionPtrsAttr)) {
      const std::string List =
          F.getFnAttribute(VectorFunctionPtrsAttr).getValueAsString().str();
      SmallVector<std::string, 4> Entries;
      SmallVector<std::string, 4> Variants;
      for (StringRef Entry : splitTableEntries(List)) {
        // Cutting at the parenthesis drops variants written earlier, so a second run replaces them
        // instead of nesting another list.
        const StringRef TableName = Entry.take_until([](char C) { return C == '('; });
        Function *Target = TableName.empty() ? nullptr : firstTableFunction(M, TableName);
        if (!Target) {
          // An entry without a usable table keeps its text and its place among the others.
          Entries.push_back(Entry.str());
          continue;
        }
        std::string Names = VariantsOf(Target->arg_size(), Target->getName());
        Entries.push_back((TableName + "(" + Names + ")").str());
        Variants.push_back(std::move(Names));
      }
      if (!Variants.empty()) {
        F.addFnAttr(VectorFunctionPtrsAttr, join(Entries, ","));
        // The function's own list becomes the variants of all its resolved tables, in entry order.
        F.addFnAttr(VectorVariantsAttr, join(Variants, ","));
        Changed = true;
      }
    }
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F)) {
      // The indirect-call functions take any arguments: the call's type
      // need not be the callee's.
      auto *Call = dyn_cast<CallBase>(&I);
      auto *Callee = Call ? dyn_cast<Function>(Call->getCalledOperand()) : nullptr;
      if (!Callee || !VectorizerUtils::isIndirectCallFunction(Callee->getName()) ||
          Call->arg_size() == 0 ||
          Call->hasFnAttr(VectorVariantsAttr))
        continue;
      // One argument is not counted as a parameter of the variants: a call with three arguments
      // gets names for two. The test for zero arguments above keeps this subtraction from
      // wrapping. The scalar name is the same for every call, so only width, masking and parameter
      // count tell the variants apart.
      Call->addFnAttr(Attribute::get(F.getContext(), VectorVariantsAttr,
                                     VariantsOf(Call->arg_size() - 1, "__zemyx_indirect_call_XXX")));
      Changed = true;
    }
  }
  return Changed;
}

PreservedAnalyses SGSizeCollectorIndirectPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedAfter(runImpl(M));
}
