//===- AndersensCalls.cpp - Calls and library-function models -------------===//
//
// How a call is modelled: actuals into formals for a defined function, a
// fixed model for a known library function, the callback's formals for a
// call with callback metadata, "anywhere" for an unknown callee, or online
// resolution by the solver for an indirect call. Intrinsics are matched by
// their identifiers, library functions by name.
//
//===----------------------------------------------------------------------===//

#include "AndersensAA.h"

#include "AndersensSupport.h"

#include "llvm/ADT/SmallSet.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;
using namespace llvm::andersens;

namespace {

using Constraint = AndersensAAResult::Constraint;

// The tables here are searched linearly up to their trailing nullptr, which must stay last. A
// direct call to a name in this one is a source of fresh memory: the result takes the address of
// an object node that belongs to that one call.
const char *const Andersens_Alloc_Intrinsics[] = {
    "malloc",        "calloc",  "realloc", "mmap",          "palloc",
    "strdup",        "strndup", "memalign", "mempool_alloc", "_Znaj",
    "_ZnajRKSt9nothrow_t", "_Znwj", "_ZnwjRKSt9nothrow_t", "_Znam",
    "_ZnamRKSt9nothrow_t", "_Znwm", "_ZnwmRKSt9nothrow_t", nullptr};

// These hand the new block back through memory rather than as a result: the model stores the
// object's address through the second argument.
const char *const Andersens_Allocatable_Intrinsics[] = {"for_alloc_allocatable",
                                                        "for_allocate", nullptr};

const char *const Andersens_Dealloc_Intrinsics[] = {"for_dealloc_allocatable",
                                                    "for_deallocate", nullptr};

// The intrinsic copies of this table are matched by identifier.
const char *const Andersens_Memcpy_Intrinsics[] = {"wcsncpy", "wcscpy", "memmove", "memcpy",
                                                   nullptr};

// strtod(s, &end) leaves in end a pointer into s, so the effect is *end = s: argument 0 is stored
// through argument 1.
const char *const Andersens_Store_Arg_0_in_Arg_1_Intrinsics[] = {
    "strtod", "strtof", "strtold", "strtoul", "strtoull", "strtol", "strtoll", nullptr};

// The result may point to whatever the first argument points to; an offset into the block makes no
// difference to a field-insensitive analysis. memcpy and memmove stand in the copy table as well,
// and both effects are then applied.
const char *const Andersens_Return_Arg_0_Intrinsics[] = {
    "realloc", "memset",  "strchr",  "strrchr",   "strstr",  "fgets",
    "gets",    "strcat",  "strcpy",  "strncpy",   "memchr",  "memrchr",
    "rawmemchr", "strpbrk", "strncat", "memmem",  "strcasestr", "memccpy",
    "memcpy",  "mempcpy", "memmove", "strfry",    "strupr",  "gets_s",
    nullptr};

const char *const Andersens_Return_Arg_1_Intrinsics[] = {nullptr};

// Consulted only for functions whose language attribute reads "fortran", so the same name in
// another language does not match.
const char *const Andersens_Fortran_No_Side_Effects_Intrinsics[] = {
    "for_read_seq_lis", "for_read_seq_lis_xmit", nullptr};

// The memory-set and invariant intrinsics of this table are matched by
// identifier.
const char *const Andersens_No_Side_Effects_Intrinsics[] = {
    "atoi",     "atof",      "atol",      "atoll",     "remove",    "unlink",
    "rename",   "memcmp",    "free",      "strcmp",    "strncmp",   "strlen",
    "strnlen",  "execl",     "execlp",    "execle",    "execv",     "execvp",
    "chmod",    "puts",      "write",     "open",      "create",    "truncate",
    "chdir",    "mkdir",     "rmdir",     "read",      "pipe",      "wait",
    "utime",    "time",      "stat",      "fstat",     "lstat",     "fflush",
    "feof",     "fclose",    "fcloseall", "fileno",    "clearerr",  "rewind",
    "ftell",    "ftello",    "ferror",    "fgetc",     "getc",      "_IO_getc",
    "ungetc",   "fwrite",    "fread",     "fputc",     "fputs",     "putc",
    "_IO_putc", "fseek",     "fgetpos",   "fsetpos",   "printf",    "fprintf",
    "sprintf",  "vsnprintf", "vprintf",   "vfprintf",  "vsprintf",  "scanf",
    "fscanf",   "sscanf",    "vfscanf",   "vscanf",    "vsscanf",   "__assert_fail",
    "modf",     "modff",     "modfl",     "setjmp",    "longjmp",   "gammaf_r",
    "lgammaf_r", "remquo",   "remquof",   "remquol",   "sincos",    "sincosf",
    "sincosl",  "sincosd",   "sincosdf",  "sincosdl",  "setbuf",    "setvbuf",
    "strspn",   "strcspn",   "frexp",     "frexpf",    "frexpl",    "system",
    "sinhcosh", "sinhcoshf", "sinhcoshl", "wcstombs",  "mbstowcs",  "mblen",
    nullptr};

// Compared in this order; "fgetc", "ftell" and "rewind" occur twice.
const char *const IsLibFunctionNames[] = {
    "atoi",   "atof",    "atol",    "atoll",  "remove",  "unlink",  "rename",  "memcmp",
    "strcmp", "strncmp", "execl",   "execlp", "execle",  "execv",   "execvp",  "chmod",
    "puts",   "write",   "open",    "create", "truncate", "chdir",  "mkdir",   "rmdir",
    "read",   "pipe",    "wait",    "time",   "stat",    "fstat",   "lstat",   "strtod",
    "strtof", "strtold", "fopen",   "fdopen", "freopen", "fflush",  "feof",    "fileno",
    "clearerr", "rewind", "ftell",  "ferror", "fgetc",   "fgetc",   "_IO_getc", "fwrite",
    "fread",  "fgets",   "ungetc",  "fputc",  "fputs",   "putc",    "ftell",   "rewind",
    "_IO_putc", "fseek", "fgetpos", "fsetpos", "printf", "fprintf", "sprintf", "vprintf",
    "vfprintf", "vsprintf", "scanf", "fscanf", "sscanf", "__assert_fail", "modf", nullptr};

bool isDebugIntrinsic(const Function &F) {
  switch (F.getIntrinsicID()) {
  case Intrinsic::dbg_assign:
  case Intrinsic::dbg_declare:
  case Intrinsic::dbg_label:
  case Intrinsic::dbg_value:
    return true;
  default:
    return false;
  }
}

// Looks at the declared formal, not at the actual. An index past the formals gives false, so a
// variadic actual never counts as a pointer parameter here.
bool isPointerParam(const Function &F, unsigned I) {
  return I < F.arg_size() && isPointerOrPointerVector(F.getArg(I)->getType());
}

} // namespace

bool andersens::isMemoryTransferIntrinsic(const Function &F) {
  switch (F.getIntrinsicID()) {
  case Intrinsic::memcpy:
  case Intrinsic::memcpy_inline:
  case Intrinsic::memmove:
    return true;
  default:
    return false;
  }
}

bool andersens::isMemorySetIntrinsic(const Function &F) {
  return F.getIntrinsicID() == Intrinsic::memset ||
         F.getIntrinsicID() == Intrinsic::memset_inline;
}

// The match is exact and case-sensitive. A table that holds only nullptr gives false for each
// name.
bool andersens::findNameInTable(StringRef Name, const char *const *Table) {
  for (; *Table; ++Table)
    if (Name == *Table)
      return true;
  return false;
}

// Covers both ways of returning memory, since the numbering pass must reserve an object node for
// either kind of call. The models later look for that node and decline the call when it is absent.
bool andersens::isAllocationFunctionName(StringRef Name) {
  return findNameInTable(Name, Andersens_Alloc_Intrinsics) ||
         findNameInTable(Name, Andersens_Allocatable_Intrinsics);
}

// Uses a list of its own, apart from the tables of the external-call model: "fopen" occurs only in
// this list and "free" only in the other, so a change to one does not carry over. Only the name is
// compared, not the signature.
bool andersens::IsLibFunction(const Function *F) {
  if (isMemorySetIntrinsic(*F))
    return true;
  return findNameInTable(F->getName(), IsLibFunctionNames);
}

// Follows pointer casts and a single alias; an alias of an alias gives null. An interposable alias
// is refused because the linker may bind it to another definition. The function type is not
// compared with any call, so a caller that depends on the signature must check it.
Function *andersens::getAndersCalledFunction(const Value *Callee) {
  const Value *V = Callee->stripPointerCasts();
  if (const auto *F = dyn_cast<Function>(V))
    return const_cast<Function *>(F);
  if (const auto *A = dyn_cast<GlobalAlias>(V))
    if (!A->isInterposable())
      return dyn_cast<Function>(const_cast<Constant *>(A->getAliasee()->stripPointerCasts()));
  return nullptr;
}

// Sorts a call into one of the models. The order matters: inline assembly is ruled out first, then
// callback metadata is tried before the ordinary direct path, and whatever has no known target and
// is not indirect falls through to the conservative end.
void AndersensAAResult::checkCall(CallBase &CB) {
  Value *C = CB.getCalledOperand();
  // The effect of assembly on pointers cannot be expressed as constraints, so the analysis is
  // given up for the whole module, not just for this call.
  if (isa<InlineAsm>(C)) {
    SkipAnalysis = true;
    return;
  }
  auto *F = dyn_cast<Function>(C);
  // A callee called with another signature is not treated as known, since its formals need not
  // line up with the actuals.
  if (F && F->getFunctionType() != CB.getFunctionType())
    F = nullptr;
  if (isPointerLike(CB.getType()))
    getNodeValue(&CB);
  Value *Stripped = C->stripPointerCasts();
  // No signature check follows on this path, so a call through an alias can pass more or fewer
  // arguments than the function declares. The argument linking and the library models both allow
  // for that.
  if (!F)
    if (auto *A = dyn_cast<GlobalAlias>(Stripped))
      F = dyn_cast_or_null<Function>(A->getAliaseeObject());
  if (F) {
    if (F->hasMetadata(LLVMContext::MD_callback)) {
      // The broker may do more with the pointers than pass them on: the
      // escape analysis sees the call either way.
      DirectCalls.push_back(&CB);
      if (addConstraintsForAbstractCall(&CB))
        return;
      // A failed attempt may already have added constraints for an earlier callback. They can
      // stay: constraints only enlarge points-to sets, and the general treatment is added on top.
      AddConstraintsForInitActualsToUniversalSet(&CB);
      // From here on callback uses count as taking a function's address, so the later pass over
      // the functions lets the formals of such callbacks point anywhere.
      IgnoreCallbackUses = false;
      return;
    }
    AddConstraintsForCall(&CB, F);
    return;
  }
  // isIndirectCall is false for a constant callee, and an ifunc is a constant, so it needs its own
  // test. Its real target is picked by a resolver at load time.
  if (CB.isIndirectCall() || isa<GlobalIFunc>(Stripped)) {
    AddConstraintsForCall(&CB, nullptr);
    return;
  }
  // A constant callee of another type: what the call reaches may point
  // anywhere, and so may a defined callee's formals. The escape analysis
  // lets the actuals escape.
  DirectCalls.push_back(&CB);
  AddConstraintsForInitActualsToUniversalSet(&CB);
  if (Function *G = getAndersCalledFunction(C))
    if (!G->isDeclaration())
      AddConstraintsForNonInternalLinkage(G);
}

void AndersensAAResult::AddConstraintsForCall(CallBase *CB, Function *F) {
  if (F) {
    DirectCalls.push_back(CB);
    // A recognised printf wrapper is sent to the external model although it has a body, because
    // that model treats it as having no effect on pointers.
    if (hasAnalysableDefinition(*F) && !VarargPrintfWrappers.contains(F)) {
      AddConstraintsForDirectCall(CB, F);
      return;
    }
    // False means that no model applies; the result and the memory behind the actuals are then
    // unknown.
    if (!AddConstraintsForExternalCall(CB, F))
      AddConstraintsForInitActualsToUniversalSet(CB);
    return;
  }
  // A constant expression will not turn into a set of targets later on, so the call is settled
  // here instead of being queued.
  if (isa<ConstantExpr>(CB->getCalledOperand())) {
    DirectCalls.push_back(CB);
    AddConstraintsForInitActualsToUniversalSet(CB);
    return;
  }
  // Nothing is constrained yet. CollectConstraints comes back to this list if it grows past the
  // configured limit.
  IndirectCalls.push_back(CB);
}

// Links one call to one body: the callee's return node flows to the result, and actuals flow to
// formals. Surplus actuals go to the vararg node of a variadic callee, and to the universal node
// otherwise.
void AndersensAAResult::AddConstraintsForDirectCall(CallBase *CB, Function *F) {
  const unsigned Result = getNode(CB);
  if (isPointerOrPointerVector(CB->getType()))
    CreateConstraint(Constraint::Copy, Result, getReturnNode(F));
  else if (isAggregateOrVector(CB->getType()))
    CreateConstraint(Constraint::Copy, Result, UniversalNode);

  // A callee reached through an alias may take more formals than the call
  // passes: those read whatever the registers hold.
  linkActualsToFormals(
      *CB, *F, F->isVarArg() ? getVarargNode(F) : UniversalNode, UniversalNode,
      [this](const Value *V) { return getNode(V); },
      [this](unsigned Dest, unsigned Src) { CreateConstraint(Constraint::Copy, Dest, Src); },
      /*FillMissingFormals=*/true);
}

// The worst case for a call: the result may point anywhere, and so may whatever is stored in the
// memory that each pointer actual reaches. The actuals' own points-to sets are left as they are.
void AndersensAAResult::AddConstraintsForInitActualsToUniversalSet(CallBase *CB) {
  if (isPointerLike(CB->getType()))
    ConstraintList.push_back({Constraint::Copy, getNode(CB), UniversalNode, 0});
  for (Value *Actual : CB->args())
    if (isPointerLike(Actual->getType()))
      ConstraintList.push_back({Constraint::Store, getNode(Actual), UniversalNode, 0});
}

// Models a broker that passes some of its operands on to callbacks. For broker(fn, p, q) whose
// metadata says that fn receives p, operands 0 and 1 are handled and p flows into fn's formal; q,
// operand 2, is left over, so its memory is taken to be overwritten with anything.
bool AndersensAAResult::addConstraintsForAbstractCall(CallBase *CB) {
  SmallVector<const Use *, 4> CallbackUses;
  AbstractCallSite::getCallbackUses(*CB, CallbackUses);
  // Operand numbers of the call that a callback receives.
  SmallSet<int, 16> Handled;
  for (const Use *U : CallbackUses) {
    AbstractCallSite ACS(U);
    Function *G = ACS ? ACS.getCalledFunction() : nullptr;
    // Formals and passed operands must pair up one to one. A variadic callback or a differing
    // count has no such pairing.
    if (!G || ACS.getNumArgOperands() != G->arg_size() || G->isVarArg())
      return false;
    Handled.insert(ACS.getCallArgOperandNoForCallee());
    for (unsigned I = 0, E = ACS.getNumArgOperands(); I != E; ++I) {
      // Null when the metadata marks the argument as unknown, meaning that the broker passes a
      // value of its own making.
      Value *Op = ACS.getCallArgOperand(I);
      if (!Op)
        return false;
      Handled.insert(ACS.getCallArgOperandNo(I));
      Argument *Formal = G->getArg(I);
      if (isPointerOrPointerVector(Formal->getType()) &&
          isPointerOrPointerVector(Op->getType())) {
        CreateConstraint(Constraint::Copy, getNode(Formal), getNode(Op));
      } else if (isPointerLike(Formal->getType()) || isPointerLike(Op->getType())) {
        // A pointer paired with a non-pointer, or an aggregate or vector, cannot be followed as a
        // plain copy, so both sides become unknown.
        CreateConstraint(Constraint::Copy, getNode(Formal), UniversalNode);
        CreateConstraint(Constraint::Copy, getNode(Op), UniversalNode);
      }
    }
  }
  if (isPointerLike(CB->getType()))
    CreateConstraint(Constraint::Copy, getNode(CB), UniversalNode);
  for (unsigned I = 0, E = CB->arg_size(); I != E; ++I) {
    Value *Actual = CB->getArgOperand(I);
    if (!Handled.contains(static_cast<int>(I)) && isPointerLike(Actual->getType()))
      CreateConstraint(Constraint::Store, getNode(Actual), UniversalNode);
  }
  return true;
}

// Returns false when no model fits, leaving the caller to assume the worst. The models test their
// conditions before they create a node or constraint, so a refusal leaves nothing half-built
// behind.
bool AndersensAAResult::AddConstraintsForExternalCall(CallBase *CB, Function *F) {
  const size_t Before = ConstraintList.size();
  const unsigned Result = getNode(CB);
  const StringRef Name = F->getName();
  const auto arg = [CB](unsigned I) { return CB->getArgOperand(I); };
  // Both counts matter: through an alias the call may pass fewer arguments than the function
  // declares, or more.
  const auto hasArgs = [CB, F](unsigned N) {
    return F->arg_size() >= N && CB->arg_size() >= N;
  };

  const auto model = [&]() -> bool {
    if (isa<CallInst>(CB) && isDebugIntrinsic(*F))
      return true;
    if (findNameInTable(Name, Andersens_Alloc_Intrinsics)) {
      // Through an alias or a cast the call has no object of its own.
      if (!ObjectNodeMap.count(CB))
        return false;
      const unsigned O = getObject(CB);
      Nodes[O].IRValue = CB;
      ConstraintList.push_back({Constraint::AddressOf, Result, O, 0});
      if (Name == "realloc" && hasArgs(1) && isPointerParam(*F, 0)) {
        // The new block holds what the old one held, and may be the old one.
        const unsigned T = Nodes.size();
        Nodes.emplace_back();
        CreateConstraint(Constraint::Load, T, getNode(arg(0)));
        CreateConstraint(Constraint::Store, Result, T);
        CreateConstraint(Constraint::Copy, Result, getNode(arg(0)));
      }
      return true;
    }
    if (VarargPrintfWrappers.contains(F))
      return true;
    if (findNameInTable(Name, Andersens_No_Side_Effects_Intrinsics) ||
        isMemorySetIntrinsic(*F) || F->getIntrinsicID() == Intrinsic::invariant_start ||
        F->getIntrinsicID() == Intrinsic::invariant_end)
      return true;
    if (F->getFnAttribute("zemyx-lang").getValueAsString() == "fortran" &&
        findNameInTable(Name, Andersens_Fortran_No_Side_Effects_Intrinsics))
      return true;
    switch (F->getIntrinsicID()) {
    case Intrinsic::vastart: {
      const Function *Enclosing = CB->getFunction();
      if (!Enclosing || !Enclosing->isVarArg() || F->arg_size() == 0 || CB->arg_size() == 0)
        return false;
      if (!isPointerParam(*F, 0))
        return false;
      const unsigned List = getNode(arg(0));
      // The list points at the enclosing function's vararg node, which stands for the memory
      // holding the variadic actuals.
      CreateConstraint(Constraint::AddressOf, List, getVarargNode(Enclosing));
      // The list's own fields (save areas and their addresses) are written
      // by the target's code, outside the model.
      CreateConstraint(Constraint::Store, List, UniversalNode);
      return true;
    }
    case Intrinsic::vaend:
      return true;
    case Intrinsic::vacopy:
      if (hasArgs(2) && isPointerParam(*F, 0) && isPointerParam(*F, 1)) {
        // Both lists are passed by address, so the destination address is made to point wherever
        // the source address does.
        CreateConstraint(Constraint::Copy, getNode(arg(0)), getNode(arg(1)));
        return true;
      }
      break;
    default:
      break;
    }
    if (findNameInTable(Name, Andersens_Dealloc_Intrinsics))
      return true;
    if (findNameInTable(Name, Andersens_Allocatable_Intrinsics)) {
      if (!ObjectNodeMap.count(CB) || !hasArgs(2))
        return false;
      // A store constraint takes its value from a node, so the object's address is first put into
      // a temporary: T = &O, then *arg1 = T.
      const unsigned T = Nodes.size();
      Nodes.emplace_back();
      const unsigned O = getObject(CB);
      Nodes[O].IRValue = CB;
      CreateConstraint(Constraint::AddressOf, T, O);
      CreateConstraint(Constraint::Store, getNode(arg(1)), T);
      return true;
    }
    // The checks below accumulate instead of returning, because one function may need several.
    // memcpy(d, s, n) gives T = *s and *d = T, and then result = d from the return table.
    bool Handled = false;
    if ((isMemoryTransferIntrinsic(*F) || findNameInTable(Name, Andersens_Memcpy_Intrinsics)) &&
        hasArgs(2) && isPointerParam(*F, 0) && isPointerParam(*F, 1)) {
      const unsigned T = Nodes.size();
      Nodes.emplace_back();
      CreateConstraint(Constraint::Store, getNode(arg(0)), T);
      CreateConstraint(Constraint::Load, T, getNode(arg(1)));
      Handled = true;
    }
    if (findNameInTable(Name, Andersens_Store_Arg_0_in_Arg_1_Intrinsics) && hasArgs(2) &&
        isPointerParam(*F, 0) && isPointerParam(*F, 1)) {
      CreateConstraint(Constraint::Store, getNode(arg(1)), getNode(arg(0)));
      Handled = true;
    }
    if (findNameInTable(Name, Andersens_Return_Arg_0_Intrinsics) && hasArgs(1) &&
        F->getArg(0)->getType()->isPointerTy()) {
      CreateConstraint(Constraint::Copy, Result, getNode(arg(0)));
      Handled = true;
    }
    if (findNameInTable(Name, Andersens_Return_Arg_1_Intrinsics) && hasArgs(2) &&
        isPointerParam(*F, 1)) {
      CreateConstraint(Constraint::Copy, Result, getNode(arg(1)));
      return true;
    }
    return Handled;
  };

  if (!model())
    return false;
  // A model that says nothing of a pointer result (wide-character copies,
  // invariant markers): the result may point anywhere.
  if (isPointerLike(CB->getType())) {
    // For wcscpy the new constraints are a store through argument 0 and a load into T. Neither
    // defines the result, so the search fails and the universal copy is added. A store whose Dest
    // is the result does not count either: it fills the memory behind the result, not the result
    // itself.
    bool Modelled = false;
    for (size_t I = Before, E = ConstraintList.size(); I != E && !Modelled; ++I)
      Modelled = ConstraintList[I].Dest == Result &&
                 (ConstraintList[I].Type == Constraint::Copy ||
                  ConstraintList[I].Type == Constraint::AddressOf);
    if (!Modelled)
      ConstraintList.push_back({Constraint::Copy, Result, UniversalNode, 0});
  }
  return true;
}
