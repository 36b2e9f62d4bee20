// HIR instruction nodes and their creators: the operand layout of every
// instruction of the front-end-compiled kernels, the idiom queries (min,
// max, absolute value, reductions, same operation), copies, placement in
// preheaders and postexits, and the dummy instructions of the creators,
// which never outlive the node utilities.

#include "LoopOptTestSupport.h"

#include "HLNodeUtils.h"
#include "framework/HIRFramework.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/IRRegion.h"

#include <llvm/Analysis/IVDescriptors.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/FormattedStream.h>

#include <zstd.h>

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// A file that can't be read is recorded as a non-fatal test failure and yields an empty string, so
// the caller goes on running and the test still ends up failed.
std::string readFile(StringRef Path) {
  auto Buffer = MemoryBuffer::getFile(Path);
  if (!Buffer) {
    ADD_FAILURE() << "cannot read " << Path.str();
    return std::string();
  }
  // The text is copied into a string because the memory buffer is freed when `Buffer` goes out of
  // scope on return.
  return (*Buffer)->getBuffer().str();
}

// Decompresses a single frame into a string sized in advance, so the frame header has to state its
// content size. A frame that doesn't state it, or that states more than 64 MiB (64 << 20 bytes),
// is reported as a test failure and gives an empty string before anything is allocated. An
// unreadable file ends here too: its empty contents hold no frame header.
std::string readZstd(StringRef Path) {
  const std::string Packed = readFile(Path);
  const unsigned long long Size = ZSTD_getFrameContentSize(Packed.data(), Packed.size());
  if (Size == ZSTD_CONTENTSIZE_ERROR || Size == ZSTD_CONTENTSIZE_UNKNOWN || Size > (64u << 20)) {
    ADD_FAILURE() << Path.str() << " is no zstd frame of a known size";
    return std::string();
  }
  // The string already has its final length, because the decompressor writes straight into its
  // storage and never resizes it.
  std::string Text(Size, '\0');
  if (ZSTD_isError(ZSTD_decompress(Text.data(), Size, Packed.data(), Packed.size())))
    ADD_FAILURE() << Path.str() << " does not decompress";
  return Text;
}

/// The layout expected of `I`, computed from the instruction's kind alone:
/// the number of operand slots and where the lvalue and single rvalue are.
struct ExpectedLayout {
  // Counts the lvalue slot, the arguments or operands, the inputs of operand bundles, and the
  // callee of an indirect call.
  unsigned NumOps;
  bool HasLval;
  // Set only for the kinds that have exactly one source operand, such as a load, a store or a
  // cast. A binary operation or a call has it false even if it happens to take one argument.
  bool HasRval;
  // The lvalue and the plain operands or arguments. The callee of an indirect call is left out,
  // since its slot lies behind the bundle slots.
  unsigned NumNonBundle;
};

// Goes from special kinds to the general rule, and the order matters: subscript calls and
// `ssa_copy` are calls as well, so they have to be caught before the generic argument count is
// used. A store has an lvalue although its type is void, because the memory reference it writes to
// takes that slot. A select has five slots: the result, the two compared operands, and the two
// values chosen from.
ExpectedLayout expectedLayout(const Instruction &I) {
  bool NonVoid = !I.getType()->isVoidTy();
  // One slot for the result if the instruction yields a value, none for a void one. The call case
  // and the final fallback both add it to their operand counts.
  unsigned L = NonVoid ? 1 : 0;
  if (isa<StoreInst>(I))
    return {2, true, true, 2};
  if (isa<LoadInst, CastInst, FreezeInst, VAArgInst, ExtractValueInst, AllocaInst>(I) ||
      I.getOpcode() == Instruction::FNeg)
    return {2, true, true, 2};
  if (isa<BinaryOperator, CmpInst>(I))
    return {3, true, false, 3};
  if (isa<SelectInst>(I))
    return {5, true, false, 5};
  if (isa<GetElementPtrInst>(I) || isSubscriptCall(&I))
    return {2, true, true, 2};
  if (isa<ShuffleVectorInst>(I))
    return {4, true, false, 4};
  if (isa<InsertValueInst>(I))
    return {3, true, false, 3};
  if (auto *Call = dyn_cast<CallInst>(&I)) {
    auto *II = dyn_cast<IntrinsicInst>(Call);
    if (II && II->getIntrinsicID() == Intrinsic::ssa_copy)
      return {2, true, true, 2};
    unsigned Bundles = 0;
    // A bundle contributes one slot for each input and none for itself. A directive call whose
    // bundle has only a tag, such as "DIR.OMP.SIMD"(), therefore adds nothing here.
    for (unsigned B = 0; B != Call->getNumOperandBundles(); ++B)
      Bundles += Call->getOperandBundleAt(B).Inputs.size();
    unsigned Args = Call->arg_size();
    // For `i = fp(a) ["deopt"(x), "foo"(y, a)]` this gives 1 result + 1 argument + 3 bundle inputs
    // + 1 callee = 6 slots, of which 1 + 1 = 2 are non-bundle ones.
    return {L + Args + Bundles + (Call->isIndirectCall() ? 1 : 0), NonVoid, false, L + Args};
  }
  // The remaining kinds map each IR operand to one slot: an extractelement has 1 + 2 = 3 slots, an
  // insertelement 1 + 3 = 4, and a `ret void` none.
  return {L + I.getNumOperands(), NonVoid, false, L + I.getNumOperands()};
}

// Totals that add up over several calls of `checkEveryInstruction`. The tests use them afterwards
// to prove that the interesting cases really occurred and that the checks didn't pass on empty
// input.
struct KernelCounts {
  unsigned Insts = 0, Bundled = 0, Indirect = 0, Selects = 0, Calls = 0;
};

/// Wraps every instruction of every function of `IR` and checks the layout.
void checkEveryInstruction(StringRef IR, KernelCounts &Counts) {
  // A module that fails to load ends only this helper, because a fatal gtest assertion returns
  // from the function it stands in. The calling test carries on with its next input, with the
  // failure recorded.
  zemyx_test::AnalysedModule AM(IR);
  ASSERT_TRUE(AM.ok());
  for (Function &F : AM.module()) {
    if (F.isDeclaration())
      continue;
    // Lives outside the inner block so that the text printed while the nodes exist can be compared
    // with the text printed after they have been destroyed.
    std::string Before;
    {
      // The framework is declared before the node utilities, so at the end of the block the
      // utilities, which refer to it, are destroyed first. The second print of the function comes
      // only after both are gone.
      HIRFramework FW(F, AM.get<ScalarEvolutionAnalysis>(F.getName()));
      HLNodeUtils HNU(FW);
      // Phis and terminators are wrapped too, so the layout rules have to hold for instructions
      // that aren't plain computations.
      for (Instruction &I : instructions(F)) {
        SCOPED_TRACE(F.getName().str() + ": " + std::string(I.getOpcodeName()));
        HLInst *H = HNU.createHLInst(&I);
        ExpectedLayout E = expectedLayout(I);
        EXPECT_EQ(H->getNumOperands(), E.NumOps);
        // Equals the operand count only because no fake reference has been added to the node. Fake
        // references count as references but not as operands.
        EXPECT_EQ(H->getNumDDRefs(), E.NumOps);
        EXPECT_EQ(H->hasLval(), E.HasLval);
        EXPECT_EQ(H->hasRval(), E.HasRval);
        EXPECT_EQ(H->getNumNonBundleOperands(), E.NumNonBundle);
        // Bundle operand ranges tile the slots after the non-bundle ones.
        unsigned Pos = H->getNumNonBundleOperands();
        for (unsigned B = 0; B != H->getNumOperandBundles(); ++B) {
          // `Pos` is the end of the previous range, so each bundle has to start exactly there.
          // With two non-bundle slots and bundles of one and two inputs, the ranges are 2 to 3 and
          // 3 to 5, ends excluded.
          EXPECT_EQ(H->bundle_op_ddref_begin(B), Pos);
          Pos = H->bundle_op_ddref_end(B);
        }
        if (auto *Call = dyn_cast<CallInst>(&I)) {
          ++Counts.Calls;
          Counts.Bundled += Call->getNumOperandBundles() != 0;
          Counts.Indirect += Call->isIndirectCall();
          // Behind the last bundle only the callee of an indirect call may follow. For a call
          // without bundles, `Pos` is still the non-bundle count and the same equation holds.
          EXPECT_EQ(Pos + (Call->isIndirectCall() ? 1 : 0), H->getNumOperands());
        }
        Counts.Selects += isa<SelectInst>(I);
        // A slot of every layout can take a reference and give it back.
        if (H->hasLval()) {
          // A constant is no meaningful assignment target, but this part checks only the
          // bookkeeping of the slot: the reference set is the one read back and the one removed,
          // and removing it also clears its link to the node.
          RegDDRef *R = FW.getDDRefUtils().createConstDDRef(Type::getInt32Ty(F.getContext()), 1);
          H->setLvalDDRef(R);
          EXPECT_TRUE(H->isLval(R));
          EXPECT_EQ(H->getLvalDDRef(), R);
          EXPECT_EQ(H->removeLvalDDRef(), R);
          EXPECT_EQ(R->getHLDDNode(), nullptr);
        }
        // The node is cloned with its operand slots empty. The copy still has the full number of
        // slots, and it refers to the same IR instruction instead of a duplicate.
        HLInst *Copy = H->clone();
        EXPECT_EQ(Copy->getLLVMInstruction(), &I);
        EXPECT_EQ(Copy->getNumOperands(), E.NumOps);
        ++Counts.Insts;
      }
      raw_string_ostream OS(Before);
      F.print(OS);
    }
    // Wrapping a real instruction makes no dummy and changes nothing.
    std::string After;
    raw_string_ostream OS(After);
    F.print(OS);
    EXPECT_EQ(Before, After);
    // `verifyFunction` returns true when the function is broken, hence the negated expectation.
    // The reasons are printed to the error stream.
    EXPECT_FALSE(verifyFunction(F, &errs()));
  }
}

TEST(HLInstKernels, EveryInstructionOfTheKernelsFitsItsLayout) {
  KernelCounts Counts;
  std::error_code EC;
  SmallString<256> Dir(ZEMYX_LOOPOPT_CLANG22_DIR);
  unsigned Files = 0;
  // An unreadable directory sets `EC` and ends the loop early instead of throwing. The file count
  // checked after the loop then turns that into a test failure.
  for (sys::fs::directory_iterator It(Dir, EC), End; It != End && !EC; It.increment(EC)) {
    if (!StringRef(It->path()).ends_with(".ll"))
      continue;
    SCOPED_TRACE(It->path());
    checkEveryInstruction(readFile(It->path()), Counts);
    ++Files;
  }
  // This lower bound and those on the counters below keep the test from passing with little or
  // nothing checked, for example after the kernel directory has moved.
  EXPECT_GE(Files, 20u);
  SmallString<256> Corpus(ZEMYX_LOOPOPT_KERNELS_DIR);
  checkEveryInstruction(readZstd((Corpus + "/pipeline-corpus.ll.zst").str()), Counts);
  checkEveryInstruction(readFile((Corpus + "/loopnests.ll").str()), Counts);
  EXPECT_GT(Counts.Insts, 5000u);
  EXPECT_GT(Counts.Selects, 0u);
  EXPECT_GT(Counts.Calls, 0u);
}

/// Calls with operand bundles, indirect calls and the aggregate and vector
/// operations the kernels may lack.
const char *LayoutIR = R"(
declare i32 @g(i32)
declare void @f2(i32, i32)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @k(ptr %fp, i32 %a, i32 %x, i32 %y, <4 x i32> %v, {i32, i32} %agg) {
entry:
  %r = call i32 @g(i32 %a) [ "deopt"(i32 %x, i32 %y) ]
  call void @f2(i32 %a, i32 %x)
  %i = call i32 %fp(i32 %a) [ "deopt"(i32 %x), "foo"(i32 %y, i32 %a) ]
  call void %fp(i32 %a)
  %s = shufflevector <4 x i32> %v, <4 x i32> %v, <4 x i32> zeroinitializer
  %e = extractelement <4 x i32> %v, i64 1
  %n = insertelement <4 x i32> %v, i32 %a, i64 2
  %ev = extractvalue {i32, i32} %agg, 1
  %iv = insertvalue {i32, i32} %agg, i32 %a, 0
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

TEST(HLInstKernels, BundlesIndirectCallsAndAggregates) {
  KernelCounts Counts;
  checkEveryInstruction(LayoutIR, Counts);
  // The two indirect calls are those through `%fp`, one with a result and one without.
  EXPECT_EQ(Counts.Indirect, 2u);
  // Counts calls that have bundles, not the bundles themselves: `%r`, `%i`, which has two, and the
  // entry and exit directives.
  EXPECT_EQ(Counts.Bundled, 4u);

  zemyx_test::AnalysedModule AM(LayoutIR);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("k");
  HIRFramework FW(F, AM.get<ScalarEvolutionAnalysis>("k"));
  HLNodeUtils HNU(FW);
  // The nodes below are picked by position, so the order of the instructions in `LayoutIR` is part
  // of this test. Inserting one there shifts what is wrapped here.
  auto It = inst_begin(F);
  HLInst *R = HNU.createHLInst(&*It++);
  HLInst *Void = HNU.createHLInst(&*It++);
  HLInst *Ind = HNU.createHLInst(&*It++);
  // r = g(a) ["deopt"(x, y)]: r, a, x, y; bundle 0 at 2 to 3.
  EXPECT_EQ(R->getNumOperands(), 4u);
  EXPECT_EQ(R->getNumNonBundleOperands(), 2u);
  EXPECT_EQ(R->bundle_op_ddref_begin(0), 2u);
  EXPECT_EQ(R->bundle_op_ddref_end(0), 4u);
  // A void call of two arguments: a, x and no lvalue.
  EXPECT_EQ(Void->getNumOperands(), 2u);
  EXPECT_EQ(Void->getLvalDDRef(), nullptr);
  // i = fp(a) [deopt(x), foo(y, a)]: i, a, x, y, a, fp.
  EXPECT_EQ(Ind->getNumOperands(), 6u);
  EXPECT_TRUE(Ind->isIndirectCallInst());
  EXPECT_EQ(Ind->bundle_op_ddref_begin(1), 3u);
  EXPECT_EQ(Ind->bundle_op_ddref_end(1), 5u);
  // Steps over the void indirect call and the five vector and aggregate instructions, which brings
  // the iterator to the entry directive.
  for (int I = 0; I != 6; ++I)
    ++It;
  HLInst *Entry = HNU.createHLInst(&*It++);
  HLInst *Exit = HNU.createHLInst(&*It++);
  EXPECT_TRUE(Entry->isDirective(68));
  EXPECT_FALSE(Entry->isDirective(33));
  EXPECT_TRUE(Exit->isDirective(33));
  // An operand bundle alone doesn't make a call a directive: this one carries a "deopt" bundle and
  // still answers no.
  EXPECT_FALSE(R->isDirective(68));
}

/// SIMD directives around loops: entry, a plain instruction, exit.
const char *DirectiveIR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @k(i32 %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %x = add i32 %a, 1
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

TEST(HLLoopDirectives, SIMDDirectivesAroundTheLoop) {
  zemyx_test::AnalysedModule AM(DirectiveIR);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("k");
  HIRFramework FW(F, AM.get<ScalarEvolutionAnalysis>("k"));
  auto It = inst_begin(F);
  Instruction *EntryI = &*It++, *AddI = &*It++, *ExitI = &*It++;
  // Declared outside the row loop because the region nodes are created from a reference to it. It
  // has to outlive the node utilities of each row.
  IRRegion IRReg(&F.getEntryBlock(), nullptr, IRRegion::BBlockList{}, IRRegion::BBlockList{},
                 ArrayRef<const Loop *>{}, OptReport(), false, true);

  // `Before` and `ThenBefore` lead to the same insertion, as do `After` and `ThenAfter`, since the
  // loop is always built inside the then branch of an if. The separate names only make the rows
  // easier to read.
  enum Side { Pre, Post, Before, After, IfBefore, IfAfter, ThenBefore, ThenAfter, Else };
  enum Kind { Entry, End, Add, Label };
  struct Row {
    const char *Name;
    std::vector<std::pair<Side, Kind>> Nodes; // in lexical order per side
    int EntryAt;                              // index in Nodes of the answer, -1 for null
    // The same kind of index for the exit directive. In the row "both sides" it is 3: the end
    // directive is the fourth node made and stands behind the loop, with an add in the postexit
    // between them.
    int ExitAt;
  } Rows[] = {
      {"last preheader node", {{Pre, Entry}}, 0, -1},
      {"earlier preheader node over an instruction", {{Pre, Entry}, {Pre, Add}}, 0, -1},
      {"an end directive first fails", {{Pre, Entry}, {Pre, End}}, -1, -1},
      {"a label next to the loop is passed", {{Pre, Entry}, {Pre, Label}}, 0, -1},
      {"a label further away fails", {{Before, Entry}, {Pre, Label}, {Pre, Add}}, -1, -1},
      {"sibling in front of the loop", {{Before, Entry}, {Before, Add}}, 0, -1},
      {"a label among the siblings fails", {{Before, Entry}, {Before, Label}}, -1, -1},
      {"in front of a parent if", {{IfBefore, Entry}, {ThenBefore, Add}}, 0, -1},
      {"an end directive in the then branch fails", {{IfBefore, Entry}, {ThenBefore, End}},
       -1, -1},
      {"first postexit node", {{Post, End}}, -1, 0},
      {"later postexit node, then siblings", {{Post, Add}, {After, End}}, -1, 1},
      {"an entry directive behind fails", {{Post, Entry}, {After, End}}, -1, -1},
      {"behind a parent if", {{ThenAfter, Add}, {IfAfter, End}}, -1, 1},
      {"the else branch is no sibling", {{Else, End}}, -1, -1},
      {"both sides", {{Before, Entry}, {Pre, Add}, {Post, Add}, {After, End}}, 0, 3},
  };
  for (const Row &R : Rows) {
    // Each row gets its own node utilities, so no node of an earlier row can be found next to the
    // loop of this one.
    HLNodeUtils HNU(FW);
    HLRegion *Reg = HNU.createHLRegion(IRReg);
    HLLoop *L = HNU.createHLLoop();
    HLIf *If = HNU.createHLIf();
    // The tree is region, then if, then loop in the then branch, with a label as the loop's body.
    // A directive can thus be placed in the preheader or postexit, beside the loop, around the
    // enclosing if, or in the other branch.
    HNU.insertAsLastChild(Reg, If);
    HNU.insertAsLastChild(If, L, true);
    HNU.insertAsLastChild(L, HNU.createHLLabel("body"));
    std::vector<HLNode *> Made;
    for (auto [S, K] : R.Nodes) {
      // One arm has to be cast to the base class, because the conditional operator finds no common
      // type for pointers to two different derived nodes.
      HLNode *N = K == Label ? static_cast<HLNode *>(HNU.createHLLabel("l"))
                             : HNU.createHLInst(K == Entry ? EntryI : K == End ? ExitI : AddI);
      // Nodes are recorded in the order of the row, so `EntryAt` and `ExitAt` can index this
      // vector directly.
      Made.push_back(N);
      switch (S) {
      case Pre:
        HNU.insertAsLastPreheaderNode(L, N);
        break;
      case Post:
        HNU.insertAsLastPostexitNode(L, N);
        break;
      case Before:
      case ThenBefore:
        // Each node goes immediately in front of the loop and so behind those inserted before it.
        // The row's order is kept: an entry directive and then an add end up as entry, add, loop.
        HNU.insertBefore(L, N);
        break;
      case After:
      case ThenAfter:
        HNU.insertAsLastChild(If, N, true);
        break;
      case Else:
        HNU.insertAsLastChild(If, N, false);
        break;
      case IfBefore:
        HNU.insertBefore(If, N);
        break;
      case IfAfter:
        // The if is already a child of the region, so appending to the region places the node
        // behind the if.
        HNU.insertAsLastChild(Reg, N);
        break;
      }
    }
    // The nodes are numbered once the row's tree is complete and before the loop is asked for its
    // directives.
    HNU.initTopSortNum();
    HLNode *WantEntry = R.EntryAt < 0 ? nullptr : Made[R.EntryAt];
    HLNode *WantExit = R.ExitAt < 0 ? nullptr : Made[R.ExitAt];
    EXPECT_EQ(L->getSIMDEntryIntrinsic(), WantEntry) << R.Name;
    EXPECT_EQ(L->getSIMDExitIntrinsic(), WantExit) << R.Name;
    // An inner loop sees the outer loop's region.
    HLLoop *Inner = HNU.createHLLoop();
    HNU.insertAsLastChild(L, Inner);
    // The inner loop is inside the region exactly when the outer loop has found its entry
    // directive. It has no directive of its own, so the direct query on it below still yields
    // null.
    EXPECT_EQ(Inner->isInSIMDRegion(), WantEntry != nullptr) << R.Name;
    EXPECT_EQ(Inner->getSIMDEntryIntrinsic(), nullptr) << R.Name;
    L->verify();
  }
}

// A goto counts as an early exit if it stands in the loop's body, at any depth, and its target
// lies outside the loop. The tree holds both kinds of target, and a goto in the postexit that must
// not count.
TEST(HLLoopDirectives, EarlyExitsLeaveTheLoop) {
  zemyx_test::AnalysedModule AM(DirectiveIR);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("k");
  HIRFramework FW(F, AM.get<ScalarEvolutionAnalysis>("k"));
  IRRegion IRReg(&F.getEntryBlock(), nullptr, IRRegion::BBlockList{}, IRRegion::BBlockList{},
                 ArrayRef<const Loop *>{}, OptReport(), false, true);
  HLNodeUtils HNU(FW);
  HLRegion *Reg = HNU.createHLRegion(IRReg);
  // DO { if { goto Out; goto In; } DO { goto Out; goto Away; } In: } goto
  // Before (in the postexit) Out:
  HLLabel *Before = HNU.createHLLabel("before"), *In = HNU.createHLLabel("in"),
          *Out = HNU.createHLLabel("out");
  HLLoop *L = HNU.createHLLoop(), *Inner = HNU.createHLLoop();
  HNU.insertAsLastChild(Reg, Before);
  HNU.insertAsLastChild(Reg, L);
  HNU.insertAsLastChild(Reg, Out);
  HLIf *If = HNU.createHLIf();
  HNU.insertAsLastChild(L, If);
  HLGoto *ToOut = HNU.createHLGoto(Out), *ToIn = HNU.createHLGoto(In);
  HNU.insertAsLastChild(If, ToOut, true);
  HNU.insertAsLastChild(If, ToIn, false);
  HNU.insertAsLastChild(L, Inner);
  HLGoto *InnerOut = HNU.createHLGoto(Out);
  // This goto targets an IR basic block instead of a label node. No label inside the loop can
  // match it, so it is expected among the exits.
  HLGoto *Away = HNU.createHLGoto(&F.getEntryBlock(), &F.getEntryBlock());
  HNU.insertAsLastChild(Inner, InnerOut);
  HNU.insertAsLastChild(Inner, Away);
  HNU.insertAsLastChild(L, In);
  // The postexit runs after the loop has finished, so a goto there leaves nothing early, although
  // its label lies outside the loop.
  HNU.insertAsLastPostexitNode(L, HNU.createHLGoto(Before));
  HNU.initTopSortNum();

  SmallVector<HLGoto *, 4> Exits;
  L->populateEarlyExits(Exits);
  EXPECT_TRUE(Exits.empty()) << "a loop of one exit has none";
  // The query depends on this count: with a single exit it returned nothing, although the gotos
  // were already in place. Four stands for the three early exits and the normal one.
  L->setNumExits(4);
  L->populateEarlyExits(Exits);
  // The exits come in lexical order. `ToIn` is missing because its label is at the end of the same
  // loop's body, while `InnerOut` and `Away` are found through the nested loop.
  EXPECT_EQ(Exits, (SmallVector<HLGoto *, 4>{ToOut, InnerOut, Away}));
  SmallVector<const HLGoto *, 4> ConstExits;
  // The cast to const selects the overload that collects const gotos. It has to find the same
  // three.
  static_cast<const HLLoop *>(L)->populateEarlyExits(ConstExits);
  EXPECT_EQ(ConstExits.size(), 3u);
  L->verify();
}

// In `@nest` the block `inner` loops on itself inside the outer loop of `outer`, `inner` and
// `latch`. In `@irreducible` the cycle of `a` and `b` can be entered at either block, so neither
// dominates the other and loop analysis finds no natural loop there.
const char *ReentryIR = R"(
define void @nest(i1 %c) {
entry:
  br label %outer
outer:
  br label %inner
inner:
  br i1 %c, label %inner, label %latch
latch:
  br i1 %c, label %outer, label %exit
exit:
  ret void
}
define void @irreducible(i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  br label %b
b:
  br i1 %c, label %a, label %exit
exit:
  ret void
}
)";

TEST(HLRegionReentry, InsideALoopOrAnIrreducibleFunction) {
  zemyx_test::AnalysedModule AM(ReentryIR);
  ASSERT_TRUE(AM.ok());
  // Finds a block by its name and returns null if there is none. The null is cast so that both
  // return statements give the lambda the same type.
  auto Block = [](Function &F, StringRef Name) {
    for (BasicBlock &BB : F)
      if (BB.getName() == Name)
        return &BB;
    return static_cast<BasicBlock *>(nullptr);
  };
  Function &Nest = AM.fn("nest");
  LoopInfo &LI = AM.get<LoopAnalysis>("nest");
  // `getLoopFor` yields the innermost loop around a block, so the header `outer` gives the outer
  // loop and `inner` the nested one.
  const Loop *Outer = LI.getLoopFor(Block(Nest, "outer"));
  const Loop *Inner = LI.getLoopFor(Block(Nest, "inner"));
  ASSERT_TRUE(Outer && Inner && Inner->getParentLoop() == Outer);
  struct Row {
    const char *Name;
    const char *Entry;
    const Loop *First; // first outermost loop of the region, or null
    bool Expected;
  } Rows[] = {
      {"entry inside a loop, no loops listed", "inner", nullptr, true},
      {"a region of the outer nest", "outer", Outer, false},
      {"a region of the inner loop has the outer around it", "inner", Inner, true},
      {"a region at function level", "entry", nullptr, false},
      {"a listed loop not holding the entry falls back to the block's loop", "latch", Inner,
       true},
  };
  HIRFramework FW(Nest, AM.get<ScalarEvolutionAnalysis>("nest"), nullptr, &LI);
  HLNodeUtils HNU(FW);
  // The regions are held by pointer because the nodes are created from references to them. Growing
  // a vector of region objects would move them and leave those references dangling.
  std::vector<std::unique_ptr<IRRegion>> IRRegs;
  for (const Row &R : Rows) {
    SmallVector<const Loop *, 1> Loops;
    if (R.First)
      Loops.push_back(R.First);
    IRRegs.push_back(std::make_unique<IRRegion>(Block(Nest, R.Entry), nullptr,
                                                IRRegion::BBlockList{}, IRRegion::BBlockList{},
                                                Loops, OptReport(), false, false));
    // A region can be entered again if some loop runs around it. The outer loop has no parent, so
    // a region made of it runs once; the inner loop has the outer one around it. For `latch` the
    // listed inner loop doesn't contain the block, so the block's own loop, the outer one,
    // decides.
    EXPECT_EQ(HNU.createHLRegion(*IRRegs.back())->canBeReentered(), R.Expected) << R.Name;
  }
  // After this call the framework has certainly settled its answer for the function. The check
  // after the CFG has been edited relies on that.
  EXPECT_FALSE(FW.functionHasIrreducibleCFG());

  // Any region of an irreducible function, with or without loop
  // information; the answer is computed once.
  Function &Irr = AM.fn("irreducible");
  LoopInfo &IrrLI = AM.get<LoopAnalysis>("irreducible");
  // The region starts at the entry block, which is in no cycle, so the expected true can come only
  // from the irreducible control flow of the function as a whole.
  for (LoopInfo *Info : {&IrrLI, static_cast<LoopInfo *>(nullptr)}) {
    HIRFramework IrrFW(Irr, AM.get<ScalarEvolutionAnalysis>("irreducible"), nullptr, Info);
    HLNodeUtils IrrHNU(IrrFW);
    IRRegion Reg(&Irr.getEntryBlock(), nullptr, IRRegion::BBlockList{}, IRRegion::BBlockList{},
                 ArrayRef<const Loop *>{}, OptReport(), false, true);
    EXPECT_TRUE(IrrHNU.createHLRegion(Reg)->canBeReentered());
    EXPECT_TRUE(IrrFW.functionHasIrreducibleCFG());
  }
  // The reducible function's answer stays after its CFG became irreducible.
  BasicBlock *Outer2 = Block(Nest, "outer"), *Inner2 = Block(Nest, "inner");
  // The plain branch from `entry` to `outer` is replaced by a conditional one to `outer` or
  // `inner`. That gives the outer cycle a second way in and makes it irreducible. The old branch
  // is erased first, since a block may have only one terminator.
  auto *Br = cast<BranchInst>(Block(Nest, "entry")->getTerminator());
  Br->eraseFromParent();
  BranchInst::Create(Outer2, Inner2, UndefValue::get(Type::getInt1Ty(Nest.getContext())),
                     Block(Nest, "entry"));
  EXPECT_FALSE(FW.functionHasIrreducibleCFG());
  // A framework created after the edit has no stored answer and has to look at the changed CFG.
  HIRFramework Fresh(Nest, AM.get<ScalarEvolutionAnalysis>("nest"));
  EXPECT_TRUE(Fresh.functionHasIrreducibleCFG());
}

//===----------------------------------------------------------------------===//
// Creators and idioms
//===----------------------------------------------------------------------===//

const char *CreatorIR = R"(
declare void @sink(i32)
declare i32 @value(i32, i32)
declare float @llvm.fabs.f32(float)
define void @f(ptr %A, i32 %a, i32 %b, i32 %x, float %p, float %q) !dbg !4 {
entry:
  %first = add i32 %a, %b, !dbg !7
  ret void
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !5, spFlags: DISPFlagDefinition, unit: !0)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!7 = !DILocation(line: 7, column: 1, scope: !4)
)";

// Gives each test the small function `@f`, a region node over its entry block, and one template
// reference for each argument. The members are declared so that those used by others come first:
// the module outlives the framework, and the framework and IR region outlive the node utilities.
class HLInstCreation : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(AM.ok());
    F = &AM.fn("f");
    FW = std::make_unique<HIRFramework>(*F, AM.get<ScalarEvolutionAnalysis>("f"));
    IRReg = std::make_unique<IRRegion>(&F->getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*FW);
    Reg = HNU->createHLRegion(*IRReg);
    I32 = Type::getInt32Ty(F->getContext());
    F32 = Type::getFloatTy(F->getContext());
    // These references stay unattached. A reference belongs to one node at a time, so tests take
    // clones through `arg` and use the originals only to read a symbase or blob index.
    for (Argument &A : F->args())
      Args[A.getName().str()] = FW->getDDRefUtils().createSelfBlobRef(&A);
  }
  // Runs after each test in the fixture, so each of them also checks that its dummy instructions
  // are gone once the node utilities have been destroyed.
  void TearDown() override {
    // Destroying the node utilities erases every dummy they made.
    HNU.reset();
    for (Instruction &I : instructions(*F)) {
      // "dummy" is the name a created instruction gets if the caller gives none, and "t" is the
      // name many of these tests pass. Neither may be left in the function.
      EXPECT_FALSE(I.getName().starts_with("dummy")) << I.getName().str();
      EXPECT_NE(I.getName(), "t");
    }
    EXPECT_FALSE(verifyFunction(*F, &errs()));
  }
  DDRefUtils &ddru() { return FW->getDDRefUtils(); }
  /// A fresh reference equal to the argument's.
  RegDDRef *arg(const char *Name) { return Args[Name]->clone(); }
  // The type is fixed to i32. Tests that need another width call `createConstDDRef` themselves.
  RegDDRef *constant(int64_t V) { return ddru().createConstDDRef(I32, V); }
  // Builds a one-dimensional i32 reference based on a pointer argument. The base is found through
  // the blob index of the argument's own reference, and the index expression is a fresh i64 one
  // that tests can extend through `getDimensionIndex(1)`. Each call returns a new reference, so
  // two slots never share one.
  RegDDRef *memref(const char *Base) {
    unsigned Index = Args[Base]->getSingleCanonExpr()->getSingleBlobIndex();
    RegDDRef *R = ddru().createMemRef(I32, Index, 0);
    R->addDimension(FW->getCanonExprUtils().createCanonExpr(Type::getInt64Ty(F->getContext())));
    return R;
  }
  // The entry block's `ret`, in front of which the dummy instructions are placed.
  Instruction *terminator() { return F->getEntryBlock().getTerminator(); }

  zemyx_test::AnalysedModule AM{CreatorIR};
  Function *F = nullptr;
  std::unique_ptr<HIRFramework> FW;
  std::unique_ptr<IRRegion> IRReg;
  std::unique_ptr<HLNodeUtils> HNU;
  HLRegion *Reg = nullptr;
  Type *I32 = nullptr, *F32 = nullptr;
  // Keyed by the argument names of `@f`. Only those names may be looked up, because the map's
  // index operator would add a null entry for any other, which `arg` would then try to clone.
  std::map<std::string, RegDDRef *> Args;
};

TEST_F(HLInstCreation, EveryCreatorBuildsItsDummyAndLayout) {
  // createAdd of a and b named t, NUW set, NSW clear, no lvalue.
  HLInst *Add = HNU->createAdd(arg("a"), arg("b"), "t", nullptr, true, false);
  auto *AddI = cast<BinaryOperator>(Add->getLLVMInstruction());
  EXPECT_EQ(AddI->getName(), "t");
  EXPECT_TRUE(AddI->hasNoUnsignedWrap());
  EXPECT_FALSE(AddI->hasNoSignedWrap());
  // The dummy carries only the opcode, type and flags. The real operands are the node's
  // references, so the IR operands are left undefined.
  EXPECT_TRUE(isa<UndefValue>(AddI->getOperand(0)) && isa<UndefValue>(AddI->getOperand(1)));
  EXPECT_EQ(AddI->getNextNode(), terminator());
  // No lvalue was passed, so the creator made one: a new temp whose blob value is the dummy
  // instruction itself.
  RegDDRef *Temp = Add->getLvalDDRef();
  ASSERT_NE(Temp, nullptr);
  EXPECT_TRUE(Temp->isSelfBlob());
  EXPECT_EQ(FW->getBlobUtils().getTempBlobValue(Add->getLvalBlobIndex()), AddI);
  // A created node is detached. It has no parent until one of the insert functions places it.
  EXPECT_EQ(Add->getParent(), nullptr);
  EXPECT_EQ(HNU->getFirstDummyInst(), AddI);

  // Store and load.
  RegDDRef *V = arg("x"), *Dst = memref("A");
  // Slot 0 holds the memory written to and slot 1 the value. Both are the very references passed
  // in, not clones, so they belong to the node from here on.
  HLInst *St = HNU->createStore(V, "", Dst);
  EXPECT_EQ(St->getOperandDDRef(0), Dst);
  EXPECT_EQ(St->getOperandDDRef(1), V);
  EXPECT_TRUE(St->hasLval());
  // The reference has no alignment of its own, and the store shows the 4 bytes of an i32.
  EXPECT_EQ(cast<StoreInst>(St->getLLVMInstruction())->getAlign(), Align(4));
  HLInst *Ld = HNU->createLoad(memref("A"), "ld");
  EXPECT_TRUE(Ld->getLvalDDRef()->isSelfBlob());
  EXPECT_TRUE(Ld->getRvalDDRef()->isMemRef());

  // A floating-point compare carries the always-true placeholder.
  HLInst *Cmp = HNU->createCmp(HLPredicate(CmpInst::FCMP_OLT), arg("p"), arg("q"), "c");
  EXPECT_EQ(cast<FCmpInst>(Cmp->getLLVMInstruction())->getPredicate(), CmpInst::FCMP_TRUE);
  EXPECT_EQ(Cmp->getPredicate().Kind, CmpInst::FCMP_OLT);
  // Integer predicates have no always-true member, so equality is the placeholder in the IR
  // instruction. The predicate that counts is the one stored in the node.
  HLInst *ICmp = HNU->createCmp(HLPredicate(CmpInst::ICMP_SGT), arg("a"), arg("b"), "c");
  EXPECT_EQ(cast<ICmpInst>(ICmp->getLLVMInstruction())->getPredicate(), CmpInst::ICMP_EQ);

  // createMin: signed a <= b selecting fresh clones of a and b.
  RegDDRef *A = arg("a"), *B = arg("b");
  // The five slots are the result, a, b and the two chosen values. The compared operands are the
  // references passed in, but the chosen ones have to be clones, because one reference can't sit
  // in two slots.
  HLInst *Min = HNU->createMin(A, B, nullptr, true, true, FastMathFlags());
  EXPECT_EQ(Min->getPredicate().Kind, CmpInst::ICMP_SLE);
  EXPECT_EQ(Min->getOperandDDRef(1), A);
  EXPECT_EQ(Min->getOperandDDRef(2), B);
  EXPECT_NE(Min->getOperandDDRef(3), A);
  EXPECT_TRUE(DDRefUtils::areEqual(Min->getOperandDDRef(3), A));
  EXPECT_TRUE(DDRefUtils::areEqual(Min->getOperandDDRef(4), B));
  EXPECT_TRUE(Min->isMin());
  EXPECT_FALSE(Min->isMax());
  // The compare is a less-or-equal here as well, so a max differs from a min only in the order of
  // the chosen values: where a u<= b holds, b is taken. The first flag, false here, gives the
  // unsigned predicate and the `UMax` kind.
  HLInst *Max = HNU->createMax(arg("a"), arg("b"), nullptr, false, true, FastMathFlags());
  EXPECT_EQ(Max->getPredicate().Kind, CmpInst::ICMP_ULE);
  EXPECT_TRUE(Max->isMax());
  EXPECT_EQ(Max->getMinMaxReductionKind(), RecurKind::UMax);
  HLInst *FMin = HNU->createMin(arg("p"), arg("q"), nullptr, false, false, FastMathFlags());
  EXPECT_EQ(FMin->getPredicate().Kind, CmpInst::FCMP_ULE);
  // An unordered less is no min.
  EXPECT_FALSE(FMin->isMinOrMax());

  // Calls: a void call has no name and no lvalue; a non-void one is
  // "dummy"; a constant argument stays real.
  Module &M = *F->getParent();
  auto [Sink, SinkCall] = HNU->createCall(M.getFunction("sink"), {constant(7)}, "x");
  EXPECT_EQ(SinkCall->getName(), "");
  EXPECT_FALSE(Sink->hasLval());
  EXPECT_EQ(Sink->getNumOperands(), 1u);
  ASSERT_TRUE(isa<ConstantInt>(SinkCall->getArgOperand(0)));
  EXPECT_EQ(cast<ConstantInt>(SinkCall->getArgOperand(0))->getSExtValue(), 7);
  auto [Val, ValCall] = HNU->createCall(M.getFunction("value"), {arg("a"), constant(-3)});
  EXPECT_EQ(ValCall->getName(), "dummy");
  EXPECT_TRUE(isa<UndefValue>(ValCall->getArgOperand(0)));
  // The result and the two arguments. The constant argument has a slot of its own like any other,
  // in addition to appearing in the IR call.
  EXPECT_EQ(Val->getNumOperands(), 3u);
  EXPECT_TRUE(Val->getLvalDDRef()->isSelfBlob());

  // Casts, unary, vector and aggregate operations.
  HLInst *Z = HNU->createZExt(Type::getInt64Ty(F->getContext()), arg("a"), "z");
  EXPECT_EQ(Z->getLLVMInstruction()->getOpcode(), Instruction::ZExt);
  EXPECT_EQ(Z->getNumOperands(), 2u);
  // A bitwise not is expressed as an operation with the constant -1 in its last slot, since the IR
  // has no separate instruction for it.
  HLInst *Not = HNU->createNot(arg("a"), "n");
  int64_t C = 0;
  EXPECT_TRUE(Not->getOperandDDRef(2)->getSingleCanonExpr()->isIntConstant(&C));
  EXPECT_EQ(C, -1);
  HLInst *Neg = HNU->createFNeg(arg("p"), "ng");
  EXPECT_EQ(Neg->getLLVMInstruction()->getOpcode(), Instruction::FNeg);
  HLInst *Copy = HNU->createCopyInst(arg("a"), "cp");
  EXPECT_TRUE(Copy->isCopyInst());
  RegDDRef *NewTemp = HNU->createTemp(I32, "tmp");
  EXPECT_TRUE(NewTemp->isSelfBlob());
  HLInst *Alloca = HNU->createAlloca(I32, constant(4), "buf");
  EXPECT_EQ(Alloca->getNumOperands(), 2u);

  // A real alloca goes before every dummy made so far and is live in.
  unsigned Index = HNU->createAlloca(I32, Reg, "a");
  auto *Real = cast<AllocaInst>(FW->getBlobUtils().getTempBlobValue(Index));
  EXPECT_EQ(Real->getNextNode(), HNU->getFirstDummyInst());
  EXPECT_TRUE(Reg->isLiveIn(FW->getBlobUtils().getTempBlobSymbase(Index)));

  // An unknown loop: lower 0, a separate upper 0, stride 1.
  HLLoop *L = HNU->createUnknownHLLoop(Type::getInt64Ty(F->getContext()), 2);
  EXPECT_TRUE(L->isUnknown());
  EXPECT_TRUE(L->getLowerDDRef()->isZero());
  EXPECT_TRUE(L->getUpperDDRef()->isZero());
  // The two zero bounds have to be separate references, because changing one of them must not
  // change the other.
  EXPECT_NE(L->getLowerDDRef(), L->getUpperDDRef());
  EXPECT_TRUE(L->getStrideDDRef()->getSingleCanonExpr()->isIntConstant(&C));
  EXPECT_EQ(C, 1);
  EXPECT_EQ(L->getNumExits(), 2u);

  // Every dummy sits before the entry terminator while the nodes live.
  EXPECT_EQ(HNU->getLastDummyInst()->getNextNode(), terminator());
  // Undefined operands are valid IR, so the function passes the verifier even while the dummies
  // are present.
  EXPECT_FALSE(verifyFunction(*F, &errs()));
}

TEST_F(HLInstCreation, ATempsDummyTellsNoFactsOfItsOwn) {
  // The temp of a created a * b (nsw) stands for a product of any sign:
  // its expression is neither known non-negative nor ranged, so nothing
  // derived from it (a non-negative extension, a product's flags) holds
  // only for the dummy.
  ScalarEvolution &SE = FW->getSE();
  // Both wrap flags are set on the dummy, the case in which scalar evolution would be most
  // inclined to derive something. The full signed and unsigned ranges prove that the temp is
  // treated as an unknown value.
  for (unsigned Opcode : {Instruction::Mul, Instruction::Add, Instruction::Sub}) {
    HLInst *I = HNU->createOverflowingBinOp(Opcode, arg("a"), arg("b"), true, true, "t", nullptr);
    const SCEV *T = FW->getBlobUtils().getBlob(I->getLvalBlobIndex());
    ASSERT_NE(T, nullptr);
    EXPECT_FALSE(SE.isKnownNonNegative(T)) << Instruction::getOpcodeName(Opcode);
    EXPECT_TRUE(SE.getSignedRange(T).isFullSet()) << Instruction::getOpcodeName(Opcode);
    EXPECT_TRUE(SE.getUnsignedRange(T).isFullSet()) << Instruction::getOpcodeName(Opcode);
  }
}

// Checks the exact text in front of a printed node: its number, optionally its topological number
// with the maximum and its source line, the padding, and the guides for the levels around it.
TEST_F(HLInstCreation, IndentPrefixUnderTheDetailOptions) {
  HLInst *N = HNU->createHLInst(&F->getEntryBlock().front());
  HLLoop *L = HNU->createHLLoop();
  HNU->insertAsLastChild(Reg, L);
  HNU->insertAsLastChild(L, N);
  HNU->initTopSortNum();
  ASSERT_EQ(N->getDebugLoc().getLine(), 7u);
  // The options are reached by name through LLVM's global registry. The name has to be registered
  // and belong to a boolean option: the cast isn't checked, and an unknown name would give a null
  // pointer.
  auto Opt = [](const char *Name) {
    return static_cast<cl::opt<bool> *>(cl::getRegisteredOptions()[Name]);
  };
  cl::opt<bool> *TopSort = Opt("hir-details-topsort"), *Line = Opt("hir-details-line-num"),
                *NoVerbose = Opt("hir-details-no-verbose-indent");
  // Builds the expected text from the node's actual numbers, which the test doesn't assume. For a
  // node 12 with topological number 3 and maximum 3 it is "<12>", "<12:7>", "<12:3(3)>" or
  // "<12:3(3):7>".
  auto Prefix = [&](bool WithSort, bool WithLine) {
    std::string P = "<";
    P += std::to_string(N->getNumber());
    if (WithSort) {
      P += ":";
      P += std::to_string(N->getTopSortNum());
      P += "(";
      P += std::to_string(N->getMaxTopSortNum());
      P += ")";
    }
    if (WithLine)
      P += ":7";
    P += ">";
    return P;
  };
  struct Row {
    bool TopSort, Line, NoVerbose;
    std::string Prefix;
    // The width the prefix is padded to: 10 for the bare number and 3 more for each detail turned
    // on, so 13 with one and 16 with both. Zero means that there is no prefix at all.
    size_t Column;
  } Rows[] = {
      {false, true, false, Prefix(false, true), 13},
      {true, true, false, Prefix(true, true), 16},
      {false, false, false, Prefix(false, false), 10},
      {true, false, false, Prefix(true, false), 13},
      {true, true, true, "", 0},
  };
  for (const Row &R : Rows) {
    TopSort->setValue(R.TopSort);
    Line->setValue(R.Line);
    NoVerbose->setValue(R.NoVerbose);
    std::string Text;
    raw_string_ostream RS(Text);
    formatted_raw_ostream OS(RS);
    N->indent(OS, 2);
    // The formatted stream buffers its output, so `Text` is complete only after the flush.
    OS.flush();
    // Padded to the column, by at least one blank.
    std::string Expected = R.Prefix;
    // A prefix that already fills its column still gets one blank: "<5:7>" is padded from 5 to 13
    // characters, whereas one of 16 characters in a 16-wide column grows to 17.
    if (R.Column)
      Expected.resize(std::max(R.Column, Expected.size() + 1), ' ');
    // One guide per level: the loop's "|   ", the region's blank.
    Expected += "   |   ";
    EXPECT_EQ(Text, Expected) << R.TopSort << R.Line << R.NoVerbose;
  }
  // The options are global to the process, so they are put back to the state of the first row for
  // the tests that run afterwards.
  TopSort->setValue(false);
  Line->setValue(true);
  NoVerbose->setValue(false);
}

TEST_F(HLInstCreation, ResetErasesTheDummies) {
  HNU->createAdd(arg("a"), arg("b"), "t");
  HNU->createCall(F->getParent()->getFunction("value"), {arg("a"), arg("b")});
  // The two instructions of the function, `%first` and `ret`, plus two dummies. The reset brings
  // the block back to 2, and the one add created afterwards makes it 3.
  EXPECT_EQ(F->getEntryBlock().size(), 4u);
  HNU->reset(*F);
  EXPECT_EQ(F->getEntryBlock().size(), 2u);
  EXPECT_EQ(HNU->getFirstDummyInst(), nullptr);
  // The DDRef utilities are handed over again after the reset, before the creators are used.
  HNU->setDDRefUtils(&FW->getDDRefUtils());
  HNU->createAdd(arg("a"), arg("b"), "t");
  EXPECT_EQ(F->getEntryBlock().size(), 3u);
}

// The compared operands are a and b in each row, and only the predicate and the order of the
// chosen values change. A strict and a non-strict compare count alike, since they differ only
// where both values are equal.
TEST_F(HLInstCreation, IdiomsOfSelects) {
  using P = CmpInst::Predicate;
  struct Row {
    const char *Name;
    P Kind;
    const char *T;
    const char *F;
    bool Min, Max;
  };
  // select(a P b, T, F)
  const Row Rows[] = {
      {"a < b ? a : b", CmpInst::ICMP_SLT, "a", "b", true, false},
      {"a < b ? b : a", CmpInst::ICMP_SLT, "b", "a", false, true},
      {"a > b ? a : b", CmpInst::ICMP_UGT, "a", "b", false, true},
      {"a >= b ? b : a", CmpInst::ICMP_SGE, "b", "a", true, false},
      {"a == b ? a : b", CmpInst::ICMP_EQ, "a", "b", false, false},
      {"a != b ? a : b", CmpInst::ICMP_NE, "a", "b", false, false},
      {"a < b ? a : x", CmpInst::ICMP_SLT, "a", "x", false, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    HLInst *S = HNU->createSelect(HLPredicate(R.Kind), arg("a"), arg("b"), arg(R.T), arg(R.F),
                                  "s");
    // The two flags select which idiom is asked for, so min and max are tested separately here and
    // neither answer can hide the other.
    EXPECT_EQ(S->checkMinMax(true, false), R.Min);
    EXPECT_EQ(S->checkMinMax(false, true), R.Max);
    unsigned Opcode = 0;
    EXPECT_EQ(S->isReductionOp(&Opcode), R.Min || R.Max);
    // The opcode is checked only for a positive answer. For a min or max it is that of the select
    // instruction.
    if (R.Min || R.Max) {
      EXPECT_EQ(Opcode, unsigned(Instruction::Select));
    }
  }
  // Floating point: ordered less is a min, unordered less is neither.
  HLInst *FO = HNU->createSelect(HLPredicate(CmpInst::FCMP_OLT), arg("p"), arg("q"), arg("p"),
                                 arg("q"), "s");
  EXPECT_EQ(FO->getMinMaxReductionKind(), RecurKind::FMin);
  HLInst *FU = HNU->createSelect(HLPredicate(CmpInst::FCMP_ULT), arg("p"), arg("q"), arg("p"),
                                 arg("q"), "s");
  EXPECT_FALSE(FU->isMinOrMax());
  EXPECT_EQ(FU->getReductionKind(), RecurKind::None);
}

// An absolute value is accepted wherever the compare separates the signs correctly, even if the
// constant isn't zero. For integers x > -1 means x >= 0, and x < 1 means x <= 0, where negating
// zero changes nothing. With x > 1 the value 1 would become -1, and with an unsigned compare -5
// counts as large and would stay negative.
TEST_F(HLInstCreation, AbsoluteValues) {
  struct Row {
    const char *Name;
    CmpInst::Predicate Kind;
    int64_t C;
    bool TrueIsX;
    bool Abs;
  };
  const Row Rows[] = {
      {"x > 0 ? x : -x", CmpInst::ICMP_SGT, 0, true, true},
      {"x >= 0 ? x : -x", CmpInst::ICMP_SGE, 0, true, true},
      {"x < 0 ? -x : x", CmpInst::ICMP_SLT, 0, false, true},
      {"x <= 0 ? -x : x", CmpInst::ICMP_SLE, 0, false, true},
      {"x > -1 ? x : -x", CmpInst::ICMP_SGT, -1, true, true},
      {"x < 1 ? -x : x", CmpInst::ICMP_SLT, 1, false, true},
      {"x > 1 ? x : -x", CmpInst::ICMP_SGT, 1, true, false},
      {"x > 0 ? -x : x", CmpInst::ICMP_SGT, 0, false, false},
      {"x u> 0 ? x : -x", CmpInst::ICMP_UGT, 0, true, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    RegDDRef *NegX = arg("x");
    // The negation is a factor of -1 within the expression itself, with no separate instruction.
    // The select's two chosen values thus differ only in sign.
    NegX->getSingleCanonExpr()->multiplyNumeratorByConstant(-1);
    RegDDRef *T = R.TrueIsX ? arg("x") : NegX, *Fv = R.TrueIsX ? NegX : arg("x");
    HLInst *S = HNU->createSelect(HLPredicate(R.Kind), arg("x"), constant(R.C), T, Fv, "s");
    EXPECT_EQ(S->isAbs(), R.Abs);
  }
  // The negated operand is left as it was.
  RegDDRef *NegX = arg("x");
  NegX->getSingleCanonExpr()->multiplyNumeratorByConstant(-1);
  // A copy taken before the query, to prove that `isAbs` doesn't leave its operand negated while
  // comparing the two values.
  RegDDRef *Before = NegX->clone();
  HLInst *S =
      HNU->createSelect(HLPredicate(CmpInst::ICMP_SGT), arg("x"), constant(0), arg("x"), NegX, "s");
  EXPECT_TRUE(S->isAbs());
  EXPECT_TRUE(DDRefUtils::areEqual(NegX, Before));
}

// Subtraction reports the kind of addition and floating-point division that of multiplication:
// partial results of a repeated subtraction are combined by adding, those of a repeated division
// by multiplying.
TEST_F(HLInstCreation, ReductionKindsAndSameOperations) {
  struct Row {
    unsigned Opcode;
    RecurKind Kind;
    bool Reduction;
  };
  const Row Rows[] = {
      {Instruction::Add, RecurKind::Add, true},     {Instruction::Sub, RecurKind::Add, true},
      {Instruction::Mul, RecurKind::Mul, true},     {Instruction::And, RecurKind::And, true},
      {Instruction::Or, RecurKind::Or, true},       {Instruction::Xor, RecurKind::Xor, true},
      // Truncating division does not combine lane by lane.
      {Instruction::SDiv, RecurKind::None, false},  {Instruction::UDiv, RecurKind::None, false},
      {Instruction::SRem, RecurKind::None, false},  {Instruction::Shl, RecurKind::None, false},
      {Instruction::FAdd, RecurKind::FAdd, true},   {Instruction::FSub, RecurKind::FAdd, true},
      {Instruction::FMul, RecurKind::FMul, true},   {Instruction::FDiv, RecurKind::FMul, true},
      {Instruction::FRem, RecurKind::None, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(Instruction::getOpcodeName(R.Opcode));
    // Picks operands of a type that fits the opcode: p and q for the floating-point operations, a
    // and b for the integer ones.
    bool FP = Instruction::isBinaryOp(R.Opcode) && R.Opcode >= Instruction::FAdd &&
              (R.Opcode == Instruction::FAdd || R.Opcode == Instruction::FSub ||
               R.Opcode == Instruction::FMul || R.Opcode == Instruction::FDiv ||
               R.Opcode == Instruction::FRem);
    HLInst *B = HNU->createBinaryHLInst(R.Opcode, arg(FP ? "p" : "a"), arg(FP ? "q" : "b"), "r");
    EXPECT_EQ(B->getReductionKind(), R.Kind);
    EXPECT_EQ(B->isReductionOp(nullptr), R.Reduction);
  }
  EXPECT_TRUE(isa<ConstantInt>(HLInst::getRecurrenceIdentity(Instruction::Mul, I32,
                                                             FastMathFlags(), false, false)));
  // The neutral start value of a signed minimum is the largest signed number, 2147483647 for i32,
  // because taking the minimum with it leaves any value unchanged.
  EXPECT_TRUE(cast<ConstantInt>(HLInst::getRecurrenceIdentity(Instruction::Select, I32,
                                                              FastMathFlags(), true, true))
                  ->isMaxValue(true));

  // Wrap flags: NUW may differ, NSW may not.
  HLInst *Plain = HNU->createAdd(arg("a"), arg("b"), "s");
  HLInst *NUW = HNU->createAdd(arg("a"), arg("b"), "s", nullptr, true, false);
  HLInst *NSW = HNU->createAdd(arg("a"), arg("b"), "s", nullptr, false, true);
  EXPECT_TRUE(Plain->isSameOperationAs(NUW));
  EXPECT_FALSE(Plain->isSameOperationAs(NSW));
  // Fast-math flags may differ in reassociation only.
  FastMathFlags Reassoc, NNaN;
  Reassoc.setAllowReassoc();
  NNaN.setNoNaNs();
  HLInst *FPlain = HNU->createFPMathBinOp(Instruction::FAdd, arg("p"), arg("q"), {}, "s");
  HLInst *FRe = HNU->createFPMathBinOp(Instruction::FAdd, arg("p"), arg("q"), Reassoc, "s");
  HLInst *FNaN = HNU->createFPMathBinOp(Instruction::FAdd, arg("p"), arg("q"), NNaN, "s");
  EXPECT_TRUE(FPlain->isSameOperationAs(FRe));
  EXPECT_FALSE(FPlain->isSameOperationAs(FNaN));
  // Compares need equal predicates.
  HLInst *Lt = HNU->createCmp(HLPredicate(CmpInst::ICMP_SLT), arg("a"), arg("b"), "c");
  // The operands are swapped on purpose. The query compares the kind of operation and its
  // predicate, not what it is applied to, so this one still matches `Lt`.
  HLInst *Lt2 = HNU->createCmp(HLPredicate(CmpInst::ICMP_SLT), arg("b"), arg("a"), "c");
  HLInst *Gt = HNU->createCmp(HLPredicate(CmpInst::ICMP_SGT), arg("a"), arg("b"), "c");
  EXPECT_TRUE(Lt->isSameOperationAs(Lt2));
  EXPECT_FALSE(Lt->isSameOperationAs(Gt));
  // Calls of different callees of one type differ.
  Module &M = *F->getParent();
  // The new function has exactly the type of `value`, so the callee is the only thing left to tell
  // the calls apart.
  FunctionCallee Other = M.getOrInsertFunction("other", M.getFunction("value")->getFunctionType());
  HLInst *C1 = HNU->createCall(M.getFunction("value"), {arg("a"), arg("b")}).first;
  HLInst *C2 = HNU->createCall(M.getFunction("value"), {arg("b"), arg("a")}).first;
  HLInst *C3 = HNU->createCall(Other, {arg("a"), arg("b")}).first;
  EXPECT_TRUE(C1->isSameOperationAs(C2));
  EXPECT_FALSE(C1->isSameOperationAs(C3));
  // A copy and a GEP of the same type match only when asked.
  Type *Ptr = PointerType::get(F->getContext(), 0);
  HLInst *CopyP = HNU->createCopyInst(arg("A"), "cp");
  // Made by hand in the style of a dummy: undefined operands, placed in front of the terminator.
  // It is then wrapped with a null lvalue, so that the node utilities create the result temp.
  auto *GEP = GetElementPtrInst::Create(I32, UndefValue::get(Ptr),
                                       {UndefValue::get(Type::getInt64Ty(F->getContext()))}, "g",
                                       terminator()->getIterator());
  HLInst *G = HNU->createLvalHLInst(GEP, nullptr);
  EXPECT_FALSE(CopyP->isSameOperationAs(G));
  EXPECT_TRUE(CopyP->isSameOperationAs(G, true));
  EXPECT_TRUE(G->isSameOperationAs(CopyP, true));
  // The flag relaxes only the pairing of a copy with a GEP. An add still doesn't match.
  EXPECT_FALSE(Plain->isSameOperationAs(G, true));
}

TEST_F(HLInstCreation, CallsAndSideEffects) {
  Module &M = *F->getParent();
  LLVMContext &Ctx = F->getContext();
  // The side-effect-free list, overloads included, by name.
  Function *Lifetime = Intrinsic::getOrInsertDeclaration(&M, Intrinsic::lifetime_start,
                                                         {PointerType::get(Ctx, 0)});
  // Declared by name with a void result and one i32 parameter. The query has to recognise it by
  // that name and type.
  FunctionCallee Elem =
      M.getOrInsertFunction("llvm.zemyx.directive.elementsize", Type::getVoidTy(Ctx), I32);
  auto [LT, LTCall] = HNU->createCall(Lifetime, {arg("A")});
  auto [ES, ESCall] = HNU->createCall(Elem, {constant(4)});
  auto [Sink, SinkCall] = HNU->createCall(M.getFunction("sink"), {arg("a")});
  EXPECT_FALSE(HLInst::hasSideEffects(LTCall));
  EXPECT_FALSE(HLInst::hasSideEffects(ESCall));
  // `sink` is an external function about which nothing is known, so it has to be taken as having
  // side effects, as unsafe and as possibly aliasing.
  EXPECT_TRUE(HLInst::hasSideEffects(SinkCall));
  EXPECT_FALSE(LT->isSideEffectsCallInst());
  EXPECT_FALSE(LT->isUnsafeSideEffectsCallInst());
  EXPECT_TRUE(Sink->isUnsafeSideEffectsCallInst());
  EXPECT_TRUE(Sink->isUnknownAliasingCallInst());
  EXPECT_TRUE(LT->isVectorizableCall());
  EXPECT_TRUE(ES->isVectorizableCall());
  // Starts as true, so the check after the call proves that a negative answer doesn't leave the
  // flag cleared. For `fabs` below, the flag starts as false and has to be set.
  bool Flag = true;
  EXPECT_FALSE(Sink->isVectorizableCall(&Flag));
  EXPECT_TRUE(Flag);
  // A function named like an intrinsic but of another type is no match.
  FunctionCallee Fake =
      M.getOrInsertFunction("llvm.zemyx.directive.elementsize", Type::getVoidTy(Ctx), I32, I32);
  // The call is built with a function type of two i32 parameters, although the name is the known
  // one. The type has to match as well for the call to count as free of side effects.
  EXPECT_FALSE(HLInst::isSideEffectFreeIntrinsicCall(
      CallInst::Create(Fake, {UndefValue::get(I32), UndefValue::get(I32)},
                       "", terminator()->getIterator())));
  for (Instruction &I : make_early_inc_range(F->getEntryBlock()))
    if (auto *CI = dyn_cast<CallInst>(&I); CI && CI->getCalledOperand() == Fake.getCallee())
      CI->eraseFromParent();

  unsigned ID = 0;
  auto [Abs, AbsCall] =
      HNU->createCall(M.getFunction("llvm.fabs.f32"), {arg("p")}, "", nullptr, {}, {});
  EXPECT_TRUE(Abs->isIntrinCall(ID));
  EXPECT_EQ(ID, unsigned(Intrinsic::fabs));
  bool Trivial = false;
  EXPECT_TRUE(Abs->isVectorizableCall(&Trivial));
  EXPECT_TRUE(Trivial);

  // Intrinsic creators: memcpy alignments as powers of two, memset.
  RegDDRef *Dst = memref("A"), *Src = memref("A");
  // The memory intrinsics take pointers, so the references have to stand for the address of the
  // element and not for its value.
  Dst->setAddressOf(true);
  Src->setAddressOf(true);
  Dst->setAlignment(12);
  Src->setAlignment(0);
  HLInst *MC = HNU->createMemcpy(Dst, Src, constant(16));
  auto *MCI = cast<MemCpyInst>(MC->getLLVMInstruction());
  EXPECT_EQ(MCI->getDestAlign(), MaybeAlign(8));
  // An alignment of 0 means that none is known, and it becomes an empty optional on the intrinsic.
  EXPECT_EQ(MCI->getSourceAlign(), MaybeAlign());
  // One more than the references passed in: the `memcpy` intrinsic takes the destination, the
  // source, the size and a volatile flag. There is no lvalue slot, as the call is void.
  EXPECT_EQ(MC->getNumOperands(), 4u);
  RegDDRef *SetDst = memref("A");
  SetDst->setAddressOf(true);
  HLInst *MS = HNU->createMemset(SetDst, ddru().createConstDDRef(Type::getInt8Ty(Ctx), 0),
                                 constant(16));
  EXPECT_TRUE(isa<MemSetInst>(MS->getLLVMInstruction()));
  HLInst *SS = HNU->createStacksave(DebugLoc());
  EXPECT_TRUE(SS->hasLval());
  // The saved stack pointer is passed on as a clone, because the original reference stays attached
  // to the stacksave node as its lvalue.
  HLInst *SR = HNU->createStackrestore(SS->getLvalDDRef()->clone());
  EXPECT_EQ(SR->getNumOperands(), 1u);
  EXPECT_FALSE(verifyFunction(*F, &errs()));
}

// A copy shares the IR instruction with its source, but each of its references is a new object
// that belongs to the copy. Fake references, the mask and the sinked flag have to come along.
TEST_F(HLInstCreation, CopiesShareTheInstructionAndOwnFreshReferences) {
  HLInst *Add = HNU->createAdd(arg("a"), arg("b"), "t");
  RegDDRef *FakeL = memref("A"), *FakeR = memref("A"), *Mask = arg("x");
  Add->addFakeRvalDDRef(FakeR);
  Add->addFakeLvalDDRef(FakeL);
  Add->setMaskDDRef(Mask);
  Add->setIsSinked(true);
  HLInst *Copy = Add->clone();
  EXPECT_EQ(Copy->getLLVMInstruction(), Add->getLLVMInstruction());
  EXPECT_TRUE(Copy->isSinked());
  ASSERT_EQ(Copy->getNumDDRefs(), Add->getNumDDRefs());
  for (unsigned I = 0; I != Copy->getNumDDRefs(); ++I) {
    EXPECT_NE(Copy->getDDRef(I), Add->getDDRef(I));
    EXPECT_TRUE(DDRefUtils::areEqual(Copy->getDDRef(I), Add->getDDRef(I)));
    EXPECT_EQ(Copy->getDDRef(I)->getHLDDNode(), Copy);
  }
  EXPECT_EQ(Copy->getNumFakeLvals(), 1u);
  // Fake lvalues are kept ahead of fake rvalues whatever the order of adding. Here the rvalue was
  // added first, yet the slots are t, a, b, the fake lvalue at 3 and the fake rvalue at 4.
  EXPECT_TRUE(Copy->isLval(Copy->getDDRef(3)));
  EXPECT_FALSE(Copy->isLval(Copy->getDDRef(4)));
  ASSERT_NE(Copy->getMaskDDRef(), nullptr);
  EXPECT_NE(Copy->getMaskDDRef(), Mask);
  EXPECT_TRUE(DDRefUtils::areEqual(Copy->getMaskDDRef(), Mask));
  EXPECT_TRUE(Copy->isFake(Copy->getMaskDDRef()));
  EXPECT_EQ(Copy->getParent(), nullptr);
  // Node numbers identify nodes, so a copy gets a new one.
  EXPECT_NE(Copy->getNumber(), Add->getNumber());

  // Debug locations: a load keeps its location in the memref.
  HLInst *Ld = HNU->createLoad(memref("A"), "ld");
  DebugLoc Loc = F->getEntryBlock().front().getDebugLoc();
  ASSERT_TRUE(Loc);
  Ld->setDebugLoc(Loc);
  // The node reports the location in either case, but for a load it is stored in the memory
  // reference and the dummy instruction gets none. For the add below it goes into the instruction.
  EXPECT_EQ(Ld->getRvalDDRef()->getMemDebugLoc(), Loc);
  EXPECT_FALSE(Ld->getLLVMInstruction()->getDebugLoc());
  EXPECT_EQ(Ld->getDebugLoc(), Loc);
  HLInst *Add2 = HNU->createAdd(arg("a"), arg("b"), "t");
  Add2->setDebugLoc(Loc);
  EXPECT_EQ(Add2->getLLVMInstruction()->getDebugLoc(), Loc);

  // removeRvalDDRef on a load returns the source memref.
  RegDDRef *Src = Ld->getRvalDDRef();
  EXPECT_EQ(Ld->removeRvalDDRef(), Src);
  // Removing an operand empties its slot without closing the gap, so the slot can still be asked
  // for and answers null.
  EXPECT_EQ(Ld->getOperandDDRef(1), nullptr);
}

TEST_F(HLInstCreation, PreheaderAndPostexitPlacement) {
  // Built detached (no numbers: the ranges are walked), then attached
  // (numbered: the numbers decide).
  HLLoop *L = HNU->createHLLoop();
  HLInst *Body = HNU->createAdd(arg("a"), arg("b"), "t");
  HLInst *Pre = HNU->createAdd(arg("a"), arg("b"), "t");
  HLInst *Post = HNU->createAdd(arg("a"), arg("b"), "t");
  HLInst *Outside = HNU->createAdd(arg("a"), arg("b"), "t");
  HNU->insertAsFirstChild(L, Body);
  HNU->insertAsLastPreheaderNode(L, Pre);
  HNU->insertAsFirstPostexitNode(L, Post);
  // The same questions are asked twice. At the end of the first round the loop is attached to the
  // region and numbered, so the second round reaches the same answers by way of the numbers.
  for (bool Numbered : {false, true}) {
    SCOPED_TRACE(Numbered ? "numbered" : "walked");
    EXPECT_EQ(Pre->getTopSortNum() != 0, Numbered);
    EXPECT_TRUE(Pre->isInPreheader());
    EXPECT_FALSE(Pre->isInPostexit());
    EXPECT_TRUE(Post->isInPostexit(L));
    EXPECT_FALSE(Post->isInPreheader(L));
    EXPECT_FALSE(Body->isInPreheaderOrPostexit());
    // A node before the loop is not in its preheader, whatever its number.
    EXPECT_FALSE(Outside->isInPreheaderOrPostexit(L));
    EXPECT_FALSE(Outside->isInPreheader());
    if (!Numbered) {
      HNU->insertAsFirstChild(Reg, L);
      // `Outside` becomes a direct neighbour of the loop here. In the second round it stands where
      // a preheader node would be printed, yet belongs to the region and not to the loop.
      HNU->insertBefore(L, Outside);
      HNU->initTopSortNum();
    }
  }
}

// A temp that is live in and also redefined in the body carries its value from one iteration to
// the next. If the iterations are divided between a loop and its clone, one loop has to hand the
// value to the other, so the temp must be live out.
TEST_F(HLInstCreation, CloningInducedLiveoutsAreLiveInTempsDefinedInTheBody) {
  HLLoop *L = HNU->createHLLoop();
  HNU->insertAsFirstChild(Reg, L);
  HLInst *Def = HNU->createAdd(arg("a"), arg("b"), "t");
  HLInst *Nested = HNU->createAdd(arg("a"), arg("b"), "t");
  HLIf *If = HNU->createHLIf();
  HNU->insertAsFirstChild(L, Def);
  HNU->insertAsLastChild(L, If);
  // Placed in the else branch, so the search for definitions has to descend below the loop's
  // direct children.
  HNU->insertAsFirstChild(If, Nested, false);
  HLInst *St = HNU->createStore(arg("x"), "", memref("A"));
  HNU->insertAsLastChild(L, St);
  unsigned S1 = Def->getLvalDDRef()->getSymbase();
  unsigned S2 = Nested->getLvalDDRef()->getSymbase();
  unsigned Mem = St->getLvalDDRef()->getSymbase();
  unsigned Unused = 999;
  // S2 is live out already; Mem is a memref; Unused is not defined here.
  for (unsigned S : {S1, S2, Mem, Unused})
    L->addLiveInTemp(S);
  L->addLiveOutTemp(S2);
  HLLoop *Clone = L->cloneEmpty();
  HNU->addCloningInducedLiveouts(Clone, L);
  // The expected list is sorted by symbase. Taking the minimum and maximum avoids relying on which
  // of the two temps got the lower one.
  std::vector<unsigned> Expected{std::min(S1, S2), std::max(S1, S2)};
  EXPECT_EQ(Clone->live_out().vec(), Expected);
  // With a single argument the loop is searched for definitions itself. S1 is added, and S2,
  // already live out, must not appear twice.
  HNU->addCloningInducedLiveouts(L);
  EXPECT_EQ(L->live_out().vec(), Expected);
}

using HLIfSwitch = HLInstCreation;

// Each predicate owns two consecutive operand slots, so predicate i has its operands at 2i and 2i
// + 1, with fake references behind the last pair. The suite is an alias of the creation fixture,
// so it has the same set-up and the same check on leftover dummies.
TEST_F(HLIfSwitch, PredicatesAndTheirOperandSlots) {
  RegDDRef *A = arg("a"), *B = arg("b"), *X = arg("x"), *Y = arg("a");
  HLIf *If = HNU->createHLIf(HLPredicate(CmpInst::ICMP_SLT), A, B);
  EXPECT_EQ(If->getNumOperands(), 2u);
  RegDDRef *Fake = memref("A");
  If->addFakeRvalDDRef(Fake);
  If->addPredicate(HLPredicate(CmpInst::ICMP_EQ), X, Y);
  EXPECT_EQ(If->getNumOperands(), 4u);
  EXPECT_EQ(If->getDDRef(2), X);
  EXPECT_EQ(If->getDDRef(3), Y);
  // The fake reference was at index 2 before the second predicate came and has been moved to 4,
  // behind the new pair.
  EXPECT_EQ(If->getDDRef(4), Fake);
  EXPECT_TRUE(If->isFake(Fake));
  // False asks for the right-hand operand, which for predicate 1 is at 2 * 1 + 1 = 3.
  EXPECT_EQ(If->getPredicateOperandDDRef(If->pred_begin() + 1, false), Y);
  // Removing the first predicate moves the second one's operands down.
  auto Next = If->removePredicate(If->pred_begin());
  // The returned iterator points at the predicate that took the place of the removed one, so a
  // loop that removes predicates must not advance after a removal.
  EXPECT_EQ(Next, If->pred_begin());
  EXPECT_EQ(Next->Kind, CmpInst::ICMP_EQ);
  EXPECT_EQ(If->getNumOperands(), 2u);
  EXPECT_EQ(If->getDDRef(0), X);
  EXPECT_EQ(If->getDDRef(1), Y);
  // The operands of the removed predicate are detached and can be used elsewhere.
  EXPECT_EQ(A->getHLDDNode(), nullptr);
  EXPECT_EQ(If->removeRHSPredicateOperandDDRef(If->pred_begin()), Y);
  // The first removal emptied the slot, so asking again gives null and doesn't shift the left
  // operand.
  EXPECT_EQ(If->removeRHSPredicateOperandDDRef(If->pred_begin()), nullptr);

  // Inversion swaps the profile weights.
  HLIf *P = HNU->createHLIf(HLPredicate(CmpInst::ICMP_SLT), arg("a"), arg("b"));
  P->setProfileData(3, 7);
  // The condition a < b becomes a >= b. What was taken 3 times out of 10 is now the other branch,
  // so the weights 3 and 7 have to change places to stay true.
  P->invertPredicate(P->pred_begin());
  EXPECT_EQ(P->pred_begin()->Kind, CmpInst::ICMP_SGE);
  uint64_t T = 0, Fw = 0;
  ASSERT_TRUE(P->extractProfileData(T, Fw));
  EXPECT_EQ(T, 7u);
  EXPECT_EQ(Fw, 3u);

  // invertPredAndReverse with an empty else range.
  HNU->insertAsFirstChild(Reg, P);
  HLLabel *L1 = HNU->createHLLabel("l1"), *L2 = HNU->createHLLabel("l2");
  HNU->insertAsLastChild(P, L1, true);
  HNU->insertAsLastChild(P, L2, true);
  HLLabel *Deep = HNU->createHLLabel("deep");
  HLIf *Inner = HNU->createHLIf();
  HNU->insertAsLastChild(P, Inner, true);
  HNU->insertAsFirstChild(Inner, Deep, true);
  // The query covers the whole subtree: `Deep` is a child of the inner if, which is itself in the
  // then branch.
  EXPECT_TRUE(P->isThenChild(Deep));
  // Inverts the condition again and exchanges the branches, so the program's meaning stays the
  // same. The predicate is back at a < b and the weights at 3 and 7, while the three children have
  // moved to the else branch in their old order.
  P->invertPredAndReverse();
  EXPECT_EQ(P->pred_begin()->Kind, CmpInst::ICMP_SLT);
  EXPECT_FALSE(P->hasThenChildren());
  std::vector<HLNode *> Else;
  for (auto It = P->else_begin(); It != P->else_end(); ++It)
    Else.push_back(&*It);
  // Only direct children are listed, so `Deep` isn't among them. It has moved along with the inner
  // if.
  EXPECT_EQ(Else, (std::vector<HLNode *>{L1, L2, Inner}));
  EXPECT_TRUE(P->isElseChild(Deep));
  EXPECT_FALSE(P->isThenChild(Deep));
  ASSERT_TRUE(P->extractProfileData(T, Fw));
  EXPECT_EQ(T, 3u);

  // A copied if keeps its predicates, operands and location.
  DebugLoc Loc = F->getEntryBlock().front().getDebugLoc();
  P->setDebugLoc(Loc);
  HLIf *Copy = P->cloneEmpty();
  EXPECT_EQ(Copy->getDebugLoc(), Loc);
  EXPECT_EQ(Copy->getNumPredicates(), 1u);
  EXPECT_NE(Copy->getDDRef(0), P->getDDRef(0));
  EXPECT_TRUE(DDRefUtils::areEqual(Copy->getDDRef(0), P->getDDRef(0)));
}

// Slot 0 holds the value switched on and slot n the value of case n. Real cases count from 1,
// because 0 stands for the default.
TEST_F(HLIfSwitch, SwitchCasesAndTheirValues) {
  HLSwitch *S = HNU->createHLSwitch(arg("a"));
  EXPECT_EQ(S->getNumCases(), 0u);
  EXPECT_EQ(S->getNumOperands(), 1u);
  HNU->insertAsFirstChild(Reg, S);
  HLLabel *D = HNU->createHLLabel("d");
  HNU->insertAsLastDefaultChild(S, D);
  // A new case is empty and begins and ends at the default's first node.
  S->addCase(constant(4));
  S->addCase(constant(9));
  // The condition and the two case values.
  EXPECT_EQ(S->getNumOperands(), 3u);
  EXPECT_EQ(&*S->case_child_begin(1), D);
  EXPECT_EQ(&*S->case_child_end(1), D);
  EXPECT_FALSE(S->hasCaseChildrenInternal(2));
  EXPECT_EQ(S->getConstCaseValue(2), 9);
  HLLabel *C2 = HNU->createHLLabel("c2"), *Out = HNU->createHLLabel("out");
  // Inserting by case number puts the label into case 2 alone. Case 1 stays empty, which is why
  // its last child is null below.
  HNU->insertAsLastChild(S, C2, 2);
  HNU->insertAfter(S, Out);
  EXPECT_EQ(S->getChildCaseNum(D), 0u);
  EXPECT_EQ(S->getChildCaseNum(C2), 2u);
  // A node that isn't in the switch gets one more than the number of cases, 2 + 1 = 3, which no
  // child can have. Zero couldn't serve for this, as it means the default.
  EXPECT_EQ(S->getChildCaseNum(Out), 3u);
  EXPECT_EQ(S->getFirstCaseChildInternal(2), C2);
  EXPECT_EQ(S->getLastCaseChildInternal(1), nullptr);
  // A copied switch has the same case values and no debug location.
  S->setDebugLoc(F->getEntryBlock().front().getDebugLoc());
  HLSwitch *Copy = S->cloneEmpty();
  EXPECT_EQ(Copy->getNumCases(), 2u);
  EXPECT_EQ(Copy->getConstCaseValue(1), 4);
  EXPECT_EQ(Copy->getConstCaseValue(2), 9);
  EXPECT_FALSE(Copy->getDebugLoc());
  EXPECT_TRUE(S->getDebugLoc());
}

TEST_F(HLInstCreation, ReferenceQueriesThroughTheirNode) {
  HLLoop *L = HNU->createHLLoop();
  HNU->insertAsFirstChild(Reg, L);
  // ld = A[x]: the base temp is defined in the loop, the index temp is not.
  unsigned XIndex = Args["x"]->getSingleCanonExpr()->getSingleBlobIndex();
  RegDDRef *Src = memref("A");
  // Adds x with coefficient 1 to the index. The reference to x's blob is attached as well in the
  // next statement, so that queries about the temps used can see it.
  Src->getDimensionIndex(1)->addBlob(XIndex, 1);
  Src->addBlobDDRef(XIndex, 0);
  HLInst *Ld = HNU->createLoad(Src, "ld");
  HNU->insertAsFirstChild(L, Ld);
  RegDDRef *Lval = Ld->getLvalDDRef();
  EXPECT_TRUE(Lval->isLval());
  EXPECT_FALSE(Src->isLval());
  EXPECT_TRUE(Lval->isNonDecomposable());
  EXPECT_FALSE(Src->isNonDecomposable());
  // The memory reference counts as live in through the temps it uses. The answer changes as soon
  // as x is put on the loop's live-in list, without any change to the reference.
  EXPECT_FALSE(Src->isLiveIntoParentLoop());
  L->addLiveInTemp(Args["x"]->getSymbase());
  EXPECT_TRUE(Src->isLiveIntoParentLoop());
  EXPECT_FALSE(Lval->isLiveIntoParentLoop());
  L->addLiveOutTemp(Lval->getSymbase());
  EXPECT_TRUE(Lval->isLiveOutOfParentLoop());
  // Being live out of the loop and live out of the region are separate facts: the loop keeps its
  // own list, and the region's is filled through `IRReg` below.
  EXPECT_FALSE(Lval->isLiveOutOfRegion());
  IRReg->addLiveOutTemp(Lval->getSymbase(), Ld->getLLVMInstruction());
  EXPECT_TRUE(Lval->isLiveOutOfRegion());
  EXPECT_EQ(Src->getParentLoop(), L);
  EXPECT_EQ(Src->getLexicalParentLoop(), L);
  // Fake references and the mask.
  RegDDRef *Fake = memref("A"), *Mask = arg("a");
  Ld->addFakeLvalDDRef(Fake);
  // Whether a reference is masked depends on its node. Setting a mask on the load changes the
  // answer for `Src`, which isn't touched itself.
  EXPECT_FALSE(Src->isMasked());
  Ld->setMaskDDRef(Mask);
  EXPECT_TRUE(Fake->isFake());
  EXPECT_TRUE(Fake->isFakeLval());
  // A fake lvalue counts as an lvalue as well. The mask is fake too but only read, so it must not
  // be taken for a fake lvalue.
  EXPECT_TRUE(Fake->isLval());
  EXPECT_TRUE(Mask->isFake());
  EXPECT_FALSE(Mask->isFakeLval());
  EXPECT_TRUE(Src->isMasked());
  // A unitary blob rvalue cannot be split.
  EXPECT_TRUE(Mask->isNonDecomposable());
  // Making an attached lvalue consistent keeps its symbase.
  unsigned Symbase = Lval->getSymbase();
  Lval->makeConsistent({}, 10);
  EXPECT_EQ(Lval->getSymbase(), Symbase);
}

TEST_F(HLInstCreation, RegionQueries) {
  // Invariance: the live-in value must be the temp's own.
  unsigned SA = Args["a"]->getSymbase(), SB = Args["b"]->getSymbase();
  // Argument 1 of `@f` is a. It is recorded as the live-in value of a's own symbase and also of
  // b's, so only the first is the temp's own value.
  IRReg->addLiveInTemp(SA, F->getArg(1));
  IRReg->addLiveInTemp(SB, F->getArg(1));
  EXPECT_TRUE(Reg->isInvariant(SA));
  EXPECT_FALSE(Reg->isInvariant(SB));
  // A symbase that isn't on the live-in list at all is not reported as invariant.
  EXPECT_FALSE(Reg->isInvariant(12345));
  // Function exit: the body ends in a ret.
  EXPECT_FALSE(Reg->exitsFunction());
  // Only the end of the body counts: an empty region doesn't leave the function, a final `ret`
  // makes it do so, and a label appended behind the `ret` takes that back.
  HNU->insertAsLastChild(Reg, HNU->createHLInst(terminator()));
  EXPECT_TRUE(Reg->exitsFunction());
  HNU->insertAsLastChild(Reg, HNU->createHLLabel("l"));
  EXPECT_FALSE(Reg->exitsFunction());
}

// The block `body` becomes the region, and `exit` holds the uses outside of it. There %a is stored
// to, %b and %t may be read through the select's result, and %t is also written by the memset.
const char *DerefIR = R"(
declare void @llvm.lifetime.start.p0(ptr)
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
define void @d(i1 %c) {
entry:
  %a = alloca [4 x i32]
  %b = alloca i32
  %t = alloca i32
  br label %body
body:
  %g = getelementptr [4 x i32], ptr %a, i64 0, i64 1
  %v = load i32, ptr %g
  call void @llvm.lifetime.start.p0(ptr %b)
  %p = select i1 %c, ptr %b, ptr %t
  %w = load i32, ptr %t
  br label %exit
exit:
  store i32 1, ptr %a
  %x = load i32, ptr %p
  call void @llvm.memset.p0.i64(ptr %t, i8 0, i64 4, i1 false)
  ret void
}
)";

// The query asks whether an alloca's memory is accessed only within the region, following derived
// pointers such as the GEP and the select. With `AllowStores`, writes outside are tolerated, but a
// read outside always makes the answer no.
TEST(HLRegionDereferences, UsesOutsideTheRegion) {
  zemyx_test::AnalysedModule AM(DerefIR);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("d");
  HIRFramework FW(F, AM.get<ScalarEvolutionAnalysis>("d"));
  BasicBlock *Body = &*std::next(F.begin());
  IRRegion IRReg(Body, Body, IRRegion::BBlockList{Body}, IRRegion::BBlockList{Body},
                 ArrayRef<const Loop *>{}, OptReport(), false, false);
  HLNodeUtils HNU(FW);
  HLRegion *Reg = HNU.createHLRegion(IRReg);
  // Picks an alloca by its position in the entry block: 0 is %a, 1 is %b and 2 is %t.
  auto Alloca = [&](unsigned N) { return cast<AllocaInst>(&*std::next(F.front().begin(), N)); };
  struct Row {
    unsigned Alloca;
    bool AllowStores, Expected;
  };
  // a: stored to outside. b: read outside through the select. t: read
  // outside through the select, set outside by memset.
  const Row Rows[] = {{0, false, false}, {0, true, true},   {1, false, false},
                      {1, true, false},  {2, false, false}, {2, true, false}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::to_string(R.Alloca) + (R.AllowStores ? " stores" : ""));
    EXPECT_EQ(Reg->containsAllDereferences(Alloca(R.Alloca), R.AllowStores), R.Expected);
  }
  // Without the select, t's only outside use is the memset.
  Instruction *Sel = &*std::next(Body->begin(), 3);
  Instruction *OutsideLoad = &*std::next(F.back().begin(), 1);
  // The load uses the select's result, so it has to go first. An instruction that still has uses
  // can't be erased.
  OutsideLoad->eraseFromParent();
  Sel->eraseFromParent();
  EXPECT_TRUE(Reg->containsAllDereferences(Alloca(2), true));
  EXPECT_FALSE(Reg->containsAllDereferences(Alloca(2), false));
  // With the outside load gone, the only use left of %b is the lifetime marker within the region,
  // so even the strict form holds.
  EXPECT_TRUE(Reg->containsAllDereferences(Alloca(1), false));
}

TEST_F(HLInstCreation, LoopBoundsAndZeroTripTest) {
  Type *I64 = Type::getInt64Ty(F->getContext());
  auto C64 = [&](int64_t V) { return ddru().createConstDDRef(I64, V); };
  RegDDRef *ZA = arg("a"), *ZB = arg("b");
  HLIf *Z = HNU->createHLIf(HLPredicate(CmpInst::ICMP_SLT), ZA, ZB);
  RegDDRef *Upper = C64(99);
  // Takes over the if as the zero-trip test and the three constants as lower bound, upper bound
  // and stride. Their i64 type becomes the type of the induction variable.
  HLLoop *L = HNU->createHLLoop(Z, C64(0), Upper, C64(1), 1);
  EXPECT_FALSE(L->isUnknown());
  EXPECT_EQ(L->getIVType(), I64);
  // Normalized means that the loop starts at 0 and has a stride of 1, as here. Changing the stride
  // to 2 further down ends that.
  EXPECT_TRUE(L->isNormalized());
  EXPECT_FALSE(L->isTriangularLoop());
  // The Ztt's operands live in the loop's slots 3 and 4.
  EXPECT_EQ(L->getNumOperands(), 5u);
  EXPECT_EQ(L->getDDRef(3), ZA);
  EXPECT_EQ(L->getDDRef(4), ZB);
  EXPECT_EQ(ZA->getHLDDNode(), L);
  // While the loop holds the zero-trip test, the operands are attached to the loop and the if's
  // own slots are empty. Code that wants them has to go through the loop.
  EXPECT_EQ(Z->getDDRef(0), nullptr);
  EXPECT_EQ(Z->getParent(), L);
  RegDDRef *Fake = memref("A");
  L->addFakeRvalDDRef(Fake);
  RegDDRef *ZC = arg("x"), *ZD = arg("a");
  L->addZttPredicate(HLPredicate(CmpInst::ICMP_NE), ZC, ZD);
  EXPECT_EQ(L->getNumOperands(), 7u);
  EXPECT_EQ(L->getZttPredicateOperandDDRef(Z->pred_begin() + 1, true), ZC);
  EXPECT_EQ(L->getDDRef(6), ZD);
  // The two operands of the added predicate go to slots 5 and 6, in front of the fake reference,
  // which moves from 5 to 7.
  EXPECT_EQ(L->getDDRef(7), Fake);
  // Only the predicate changes. Its operands stay in their slots.
  L->replaceZttPredicate(Z->pred_begin() + 1, HLPredicate(CmpInst::ICMP_EQ));
  EXPECT_EQ(Z->pred_begin()[1].Kind, CmpInst::ICMP_EQ);

  // A copy clones the Ztt and every operand.
  HLLoop *Copy = L->cloneEmpty();
  ASSERT_TRUE(Copy->hasZtt());
  EXPECT_NE(Copy->getZtt(), Z);
  EXPECT_EQ(Copy->getZtt()->getParent(), Copy);
  EXPECT_EQ(Copy->getNumOperands(), 7u);
  for (unsigned I = 0; I != 7; ++I) {
    EXPECT_NE(Copy->getDDRef(I), L->getDDRef(I));
    EXPECT_TRUE(DDRefUtils::areEqual(Copy->getDDRef(I), L->getDDRef(I)));
  }

  // Detaching gives the operands back.
  EXPECT_EQ(L->removeZtt(), Z);
  EXPECT_EQ(L->getNumOperands(), 3u);
  EXPECT_EQ(L->getDDRef(3), Fake);
  EXPECT_EQ(Z->getDDRef(0), ZA);
  EXPECT_EQ(Z->getDDRef(3), ZD);
  EXPECT_EQ(ZA->getHLDDNode(), Z);
  EXPECT_EQ(Z->getParent(), nullptr);
  EXPECT_EQ(L->removeZtt(), nullptr);

  // Extraction puts the Ztt around the loop, preheader nodes after it.
  L->setZtt(Z);
  HNU->insertAsFirstChild(Reg, L);
  HLInst *Pre = HNU->createAdd(arg("a"), arg("b"), "t");
  HLInst *Post = HNU->createAdd(arg("a"), arg("b"), "t");
  HNU->insertAsLastPreheaderNode(L, Pre);
  HNU->insertAsFirstPostexitNode(L, Post);
  // The loop gives up its test, preheader and postexit, and they become ordinary nodes. Both node
  // lists have to land inside the test, since neither may run if the loop isn't entered: Pre, the
  // loop and Post are the then branch, in that order.
  L->extractZttPreheaderAndPostexit();
  EXPECT_FALSE(L->hasZtt());
  EXPECT_EQ(Z->getParent(), Reg);
  std::vector<HLNode *> Then;
  for (auto It = Z->then_begin(); It != Z->then_end(); ++It)
    Then.push_back(&*It);
  EXPECT_EQ(Then, (std::vector<HLNode *>{Pre, L, Post}));
  EXPECT_EQ(ZA->getHLDDNode(), Z);
  EXPECT_FALSE(L->hasPreheader());
  EXPECT_FALSE(L->hasPostexit());

  // Triangular: the upper bound uses the outer IV.
  Upper->getSingleCanonExpr()->addIV(1, 0, 1);
  EXPECT_TRUE(L->isTriangularLoop());
  L->setStrideDDRef(C64(2));
  EXPECT_FALSE(L->isNormalized());

  // An unknown loop's header label and bottom test.
  HLLoop *U = HNU->createUnknownHLLoop(I64, 1);
  EXPECT_TRUE(U->isNormalized());
  HLLabel *Header = HNU->createHLLabel("h");
  HLIf *Bottom = HNU->createHLIf();
  HNU->insertAsFirstChild(U, Header);
  HNU->insertAsLastChild(U, Bottom);
  // The header label is the first child of an unknown loop and the bottom test its last. A loop
  // that isn't unknown, such as L below, has no header label.
  EXPECT_EQ(U->getHeaderLabel(), Header);
  EXPECT_EQ(U->getBottomTest(), Bottom);
  EXPECT_TRUE(Header->isUnknownLoopHeaderLabel());
  EXPECT_TRUE(Bottom->isUnknownLoopBottomTest());
  EXPECT_EQ(L->getHeaderLabel(), nullptr);
}

TEST_F(HLInstCreation, LoopMetadataProperties) {
  LLVMContext &Ctx = F->getContext();
  // Builds a property in the usual form of loop metadata, a node holding a name and an i32 value.
  auto Prop = [&](StringRef Name, int Value) {
    Metadata *Ops[] = {MDString::get(Ctx, Name),
                       ConstantAsMetadata::get(ConstantInt::get(I32, Value))};
    return MDNode::get(Ctx, Ops);
  };
  HLLoop *L = HNU->createHLLoop();
  EXPECT_EQ(L->getLoopStringMetadata("llvm.loop.unroll.count"), nullptr);
  // Adding to a loop without an ID makes one referring to itself.
  L->addRemoveLoopMetadataImpl({Prop("llvm.loop.unroll.count", 4)}, "");
  MDNode *ID = L->getLoopMetadata();
  ASSERT_NE(ID, nullptr);
  // A loop ID has itself as its first operand, which keeps it distinct from the ID of another loop
  // with the same properties.
  EXPECT_EQ(ID->getOperand(0).get(), ID);
  L->addRemoveLoopMetadataImpl({Prop("llvm.loop.zemyx.loopcount_maximum", 64)}, "");
  // A property of the same name is replaced, the others kept.
  L->addRemoveLoopMetadataImpl({Prop("llvm.loop.unroll.count", 8)}, "");
  ID = L->getLoopMetadata();
  // The reference to itself, the maximum count and the unroll count. A fourth operand would mean
  // that the old unroll count of 4 had been left next to the new 8.
  EXPECT_EQ(ID->getNumOperands(), 3u);
  MDNode *Count = L->getLoopStringMetadata("llvm.loop.unroll.count");
  ASSERT_NE(Count, nullptr);
  EXPECT_EQ(mdconst::extract<ConstantInt>(Count->getOperand(1))->getZExtValue(), 8u);
  // Removing by name; the last property gone leaves no ID.
  L->addRemoveLoopMetadataImpl({}, "llvm.loop.unroll.count");
  EXPECT_EQ(L->getLoopStringMetadata("llvm.loop.unroll.count"), nullptr);
  EXPECT_NE(L->getLoopStringMetadata("llvm.loop.zemyx.loopcount_maximum"), nullptr);
  MDNode *Before = L->getLoopMetadata();
  L->addRemoveLoopMetadataImpl({}, "llvm.loop.fusion.disable");
  // Removing a name that isn't there must leave the same node in place, not an equal new one.
  EXPECT_EQ(L->getLoopMetadata(), Before);
  L->addRemoveLoopMetadataImpl({}, "llvm.loop.zemyx.loopcount_maximum");
  EXPECT_EQ(L->getLoopMetadata(), nullptr);
  // An external loop ID is edited in its place.
  MDNode *External = nullptr;
  // With a pointer to an ID passed in, that ID receives the property and the loop's own stays
  // null.
  L->addRemoveLoopMetadataImpl({Prop("llvm.loop.unroll.count", 2)}, "", &External);
  EXPECT_NE(External, nullptr);
  EXPECT_EQ(L->getLoopMetadata(), nullptr);
}

TEST_F(HLInstCreation, EqualConditionsAndImplicationByParents) {
  // Linear temps (defined outside every loop), as conditions need.
  auto Lin = [&](const char *Name) {
    return ddru().createSelfBlobRef(Args[Name]->getSingleCanonExpr()->getSingleBlobIndex(), 0);
  };
  auto IfOf = [&](CmpInst::Predicate K, const char *A, const char *B) {
    return HNU->createHLIf(HLPredicate(K), Lin(A), Lin(B));
  };
  // Five ifs with similar conditions: Outer holds InThen and InElse in its two branches, and
  // InThen holds Other and Swapped. Only the first three have the same condition.
  HLIf *Outer = IfOf(CmpInst::ICMP_SLT, "a", "b");
  HLIf *InThen = IfOf(CmpInst::ICMP_SLT, "a", "b");
  HLIf *InElse = IfOf(CmpInst::ICMP_SLT, "a", "b");
  HLIf *Other = IfOf(CmpInst::ICMP_SLE, "a", "b");
  HLIf *Swapped = IfOf(CmpInst::ICMP_SLT, "b", "a");
  HNU->insertAsFirstChild(Reg, Outer);
  HNU->insertAsLastChild(Outer, InThen, true);
  HNU->insertAsLastChild(Outer, InElse, false);
  HNU->insertAsLastChild(InThen, Other, true);
  HNU->insertAsLastChild(InThen, Swapped, false);
  EXPECT_TRUE(HNU->areEqualConditions(Outer, InThen));
  EXPECT_FALSE(HNU->areEqualConditions(Outer, Other));
  // Operands are compared in order, so a < b and b < a are different conditions.
  EXPECT_FALSE(HNU->areEqualConditions(Outer, Swapped));
  EXPECT_EQ(InThen->getParentWithEqualCondition(), Outer);
  // The parent's a < b does imply a <= b, but the search looks for an equal condition and makes no
  // such deduction.
  EXPECT_EQ(Other->getParentWithEqualCondition(), nullptr);
  bool IsThen = false;
  EXPECT_TRUE(InThen->isImpliedByParent(&IsThen));
  EXPECT_TRUE(IsThen);
  EXPECT_TRUE(InElse->isImpliedByParent(&IsThen));
  // The result pointer tells which way the parent has decided the condition. InElse sits in the
  // else branch, so its own condition is known to be false there.
  EXPECT_FALSE(IsThen);
  EXPECT_FALSE(Outer->isImpliedByParent());
  // A non-linear operand decides nothing.
  HLIf *NonLinear = HNU->createHLIf(HLPredicate(CmpInst::ICMP_SLT), arg("a"), Lin("b"));
  HNU->insertAsLastChild(Outer, NonLinear, true);
  EXPECT_FALSE(NonLinear->isImpliedByParent());

  // Loops compare their zero-trip tests; a loop guards its body.
  Type *I64 = Type::getInt64Ty(F->getContext());
  // A null test is allowed and gives a loop without a zero-trip test.
  auto LoopOf = [&](HLIf *Ztt) {
    return HNU->createHLLoop(Ztt, ddru().createConstDDRef(I64, 0),
                             ddru().createConstDDRef(I64, 9), ddru().createConstDDRef(I64, 1), 1);
  };
  HLLoop *L0 = LoopOf(IfOf(CmpInst::ICMP_SLT, "a", "b"));
  HLLoop *L1 = LoopOf(IfOf(CmpInst::ICMP_SLT, "a", "b"));
  HLLoop *L2 = LoopOf(nullptr), *L3 = LoopOf(nullptr);
  HLIf *InLoop = IfOf(CmpInst::ICMP_SLT, "a", "b");
  HNU->insertAsLastChild(Reg, L0);
  HNU->insertAsFirstChild(L0, L1);
  HNU->insertAsLastChild(L0, L2);
  HNU->insertAsFirstChild(L1, InLoop);
  HNU->insertAsLastChild(Reg, L3);
  EXPECT_TRUE(HNU->areEqualZttConditions(L0, L1));
  // Two loops that both lack a test count as equal, while one with a test and one without do not.
  EXPECT_TRUE(HNU->areEqualZttConditions(L2, L3));
  EXPECT_FALSE(HNU->areEqualZttConditions(L0, L2));
  EXPECT_TRUE(HNU->areEqualZttAndIfConditions(L0, InLoop));
  EXPECT_EQ(L1->getParentWithEqualCondition(), L0);
  // The search goes outwards and stops at the nearest match. Both loops have the same test as this
  // if, and L1 is the inner one.
  EXPECT_EQ(InLoop->getParentWithEqualCondition(), L1);
  EXPECT_TRUE(L1->isImpliedByParent(&IsThen));
  EXPECT_TRUE(IsThen);
  EXPECT_TRUE(HNU->areEqualConditionsAtPos(Outer, 0, InLoop, 0));

  // Compares and selects.
  HLInst *C1 = HNU->createCmp(HLPredicate(CmpInst::ICMP_SLT), Lin("a"), Lin("b"), "c");
  HLInst *C2 = HNU->createSelect(HLPredicate(CmpInst::ICMP_SLT), Lin("a"), Lin("b"), Lin("x"),
                                 Lin("a"), "s");
  HLInst *C3 = HNU->createCmp(HLPredicate(CmpInst::ICMP_SGT), Lin("a"), Lin("b"), "c");
  // Only the condition of a select is compared, so the values it chooses between don't matter.
  EXPECT_TRUE(HNU->areEqualConditions(C1, C2));
  EXPECT_FALSE(HNU->areEqualConditions(C1, C3));
  EXPECT_TRUE(HNU->areEqualConditions(Outer, C2));
  // A second predicate makes the conditions differ even though the first pair still matches. This
  // comes after the checks that need Outer with one predicate.
  Outer->addPredicate(HLPredicate(CmpInst::ICMP_EQ), Lin("x"), Lin("x"));
  EXPECT_FALSE(HNU->areEqualConditions(Outer, C2));
  HLSwitch *S1 = HNU->createHLSwitch(Lin("a")), *S2 = HNU->createHLSwitch(Lin("a")),
           *S3 = HNU->createHLSwitch(Lin("b"));
  EXPECT_TRUE(HNU->areEqualConditions(S1, S2));
  EXPECT_FALSE(HNU->areEqualConditions(S1, S3));

  // Common ancestors.
  EXPECT_EQ(HNU->getLowestCommonAncestorLoop(L1, L2), L0);
  EXPECT_EQ(HNU->getLowestCommonAncestorLoop(L1, L3), nullptr);
  EXPECT_EQ(HNU->getLowestCommonAncestorLoop(L1, L1), L1);
  // Without a second loop there is no common ancestor, so the result is null even though L1 has a
  // parent.
  EXPECT_EQ(HNU->getLowestCommonAncestorLoop(L1, static_cast<HLLoop *>(nullptr)), nullptr);
  HNU->initTopSortNum();
  EXPECT_EQ(HNU->getLexicalLowestCommonAncestor(Other, InElse), Outer);
  EXPECT_EQ(HNU->getLexicalLowestCommonAncestor(Other, Swapped), InThen);
  EXPECT_EQ(HNU->getLexicalLowestCommonAncestor(InLoop, L2), L0);
  // The variant that returns a parent gives the node whose children hold both arguments. For Outer
  // and L3, which stand side by side, that is the region node.
  EXPECT_EQ(HNU->getLexicalLowestCommonAncestorParent(Other, Swapped), InThen);
  EXPECT_EQ(HNU->getLexicalLowestCommonAncestorParent(Other, InElse), Outer);
  EXPECT_EQ(HNU->getLexicalLowestCommonAncestorParent(Outer, L3), Reg);

  HLInst *Pre = HNU->createAdd(arg("a"), arg("b"), "t");
  HNU->insertAsLastPreheaderNode(L3, Pre);
  EXPECT_TRUE(HNU->validPreheaderPostexitNodes(L3->pre_begin(), L3->pre_end()));
  HNU->insertAsLastPreheaderNode(L3, HNU->createHLLabel("l"));
  // A preheader or postexit may hold instructions. A single label among them makes the whole range
  // invalid.
  EXPECT_FALSE(HNU->validPreheaderPostexitNodes(L3->pre_begin(), L3->pre_end()));
}

TEST_F(HLInstCreation, VectorAggregateAndIntrinsicCreators) {
  LLVMContext &Ctx = F->getContext();
  auto *V4 = FixedVectorType::get(I32, 4);
  auto *V2 = FixedVectorType::get(I32, 2);
  auto *Pair = StructType::get(Ctx, {I32, I32});
  // Makes an operand of the wanted vector or struct type, for which `@f` has no argument.
  auto Undef = [&](Type *Ty) { return ddru().createUndefDDRef(Ty); };
  struct Row {
    const char *Name;
    HLInst *Node;
    unsigned Opcode;
    unsigned NumOps;
    Type *ResultTy;
  };
  HLInst *Shuffle =
      HNU->createShuffleVectorInst(Undef(V4), Undef(V4), Undef(V4), "sh");
  // The checks below the loop pick rows 0, 1, 6 and 8 by position, so a new row has to go at the
  // end.
  const Row Rows[] = {
      {"extractelement", HNU->createExtractElementInst(Undef(V4), 2u, "ee"),
       Instruction::ExtractElement, 3, I32},
      {"insertelement", HNU->createInsertElementInst(Undef(V4), arg("a"), 1u, "ie"),
       Instruction::InsertElement, 4, V4},
      {"shufflevector", Shuffle, Instruction::ShuffleVector, 4, V4},
      {"extractvalue", HNU->createExtractValueInst(Undef(Pair), {1}, "ev"),
       Instruction::ExtractValue, 2, I32},
      {"insertvalue", HNU->createInsertValueInst(Undef(Pair), arg("a"), {0}, "iv"),
       Instruction::InsertValue, 3, Pair},
      {"vector.insert", HNU->createVectorInsert(Undef(V4), Undef(V2), 2, "vi").first,
       Instruction::Call, 4, V4},
      {"vector.reduce.fmin",
       HNU->createFPMinMaxVectorReduce(Undef(FixedVectorType::get(F32, 4)),
                                       Intrinsic::vector_reduce_fmin, true),
       Instruction::Call, 2, F32},
      {"trunc", HNU->createTrunc(Type::getInt8Ty(Ctx), arg("a"), "tr"), Instruction::Trunc, 2,
       Type::getInt8Ty(Ctx)},
      {"udiv exact", HNU->createUDiv(arg("a"), arg("b"), "ud", nullptr, true), Instruction::UDiv,
       3, I32},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    Instruction *I = R.Node->getLLVMInstruction();
    EXPECT_EQ(I->getOpcode(), R.Opcode);
    EXPECT_EQ(I->getType(), R.ResultTy);
    EXPECT_EQ(R.Node->getNumOperands(), R.NumOps);
    // No slot may be left empty, including those for indices, masks and flags that the creator
    // fills in by itself.
    for (unsigned Op = 0; Op != R.NumOps; ++Op)
      EXPECT_NE(R.Node->getOperandDDRef(Op), nullptr) << Op;
    EXPECT_TRUE(R.Node->getLvalDDRef()->isSelfBlob());
  }
  // Index constants are real references of the index type.
  int64_t C = 0;
  EXPECT_TRUE(Rows[0].Node->getOperandDDRef(2)->getSingleCanonExpr()->isIntConstant(&C));
  EXPECT_EQ(C, 2);
  EXPECT_TRUE(Rows[1].Node->getOperandDDRef(3)->getSingleCanonExpr()->isIntConstant(&C));
  EXPECT_EQ(C, 1);
  EXPECT_TRUE(isa<UndefValue>(cast<ShuffleVectorInst>(Shuffle->getLLVMInstruction())
                                  ->getShuffleMaskForBitcode()));
  // The flag passed to the creator sets "no NaNs" and must not switch on "no infinities" with it.
  EXPECT_TRUE(Rows[6].Node->getLLVMInstruction()->getFastMathFlags().noNaNs());
  EXPECT_FALSE(Rows[6].Node->getLLVMInstruction()->getFastMathFlags().noInfs());
  EXPECT_TRUE(cast<BinaryOperator>(Rows[8].Node->getLLVMInstruction())->isExact());

  // A new temp for a reference: a fresh symbase and blob, a copy dummy.
  RegDDRef *T = HNU->createTemp(I32, "tmp");
  // The old symbase is saved first, because the reference is changed in place by the call below.
  unsigned OldSymbase = T->getSymbase();
  unsigned Index = HNU->createAndReplaceTemp(T, "fresh");
  EXPECT_GT(T->getSymbase(), OldSymbase);
  EXPECT_EQ(T->getSingleCanonExpr()->getSingleBlobIndex(), Index);
  // The value behind the new temp is a copy, which in IR is a call to an intrinsic since there is
  // no copy instruction.
  auto *Copy = cast<CallInst>(FW->getBlobUtils().getTempBlobValue(Index));
  EXPECT_EQ(Copy->getName(), "fresh");
  EXPECT_EQ(FW->getBlobUtils().getTempBlobSymbase(Index), T->getSymbase());
  RegDDRef *Sum = ddru().createConstDDRef(I32, 3);
  HNU->createAndReplaceTemp(Sum, "other");
  // The replacement also works for a reference that was a plain constant. Its new symbase is the
  // latest one handed out, and so the highest.
  EXPECT_EQ(Sum->getSymbase(), FW->getMaxSymbase());

  // Prefetch and scope declaration dummies are valid calls.
  RegDDRef *Addr = memref("A");
  Addr->setAddressOf(true);
  // The `prefetch` intrinsic requires immediate constants for its last three arguments, so the
  // verifier check at the end also proves that they weren't replaced by undefined values in the
  // dummy.
  HLInst *Pf = HNU->createPrefetch(Addr, constant(0), constant(3), constant(1));
  EXPECT_EQ(Pf->getNumOperands(), 4u);
  EXPECT_FALSE(Pf->hasLval());
  MDBuilder MDB(Ctx);
  MDNode *Scope = MDB.createAnonymousAliasScope(MDB.createAnonymousAliasScopeDomain());
  MDNode *Scopes = MDNode::get(Ctx, {Scope});
  HLInst *Decl = HNU->createNoAliasScopeDeclInst(
      ddru().createConstDDRef(MetadataAsValue::get(Ctx, Scopes)));
  EXPECT_FALSE(HLInst::hasSideEffects(cast<CallInst>(Decl->getLLVMInstruction())));
  EXPECT_FALSE(verifyFunction(*F, &errs()));
}

// A loop with two exits, from `header` to `out` and from `latch` to `exit`. Its ID refers to
// itself and has two properties, the parallel accesses with an access group and an unroll count of
// 4.
const char *LoopIR = R"(
define void @l(i32 %n, i1 %c) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  br i1 %c, label %out, label %latch
latch:
  %next = add i32 %i, 1
  %done = icmp eq i32 %next, %n
  br i1 %done, label %exit, label %header, !llvm.loop !0
out:
  ret void
exit:
  ret void
}
!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.parallel_accesses", !3}
!2 = !{!"llvm.loop.unroll.count", i32 4}
!3 = distinct !{}
)";

TEST(HLLoopCore, BuiltFromAnIRLoopAndMovedInto) {
  zemyx_test::AnalysedModule AM(LoopIR);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("l");
  HIRFramework FW(F, AM.get<ScalarEvolutionAnalysis>("l"));
  HLNodeUtils HNU(FW);
  // The function has one top-level loop, so the first entry of the loop information is the one
  // wanted.
  const Loop *IRLoop = *AM.get<LoopAnalysis>("l").begin();
  HLLoop *L = HNU.createHLLoop(IRLoop);
  EXPECT_EQ(L->getOrigLoop(), IRLoop);
  EXPECT_TRUE(L->isUnknown());
  EXPECT_EQ(L->getNumExits(), 2u);
  // The loop ID loses its parallel-access property and keeps the rest.
  EXPECT_EQ(L->getLoopStringMetadata("llvm.loop.parallel_accesses"), nullptr);
  EXPECT_NE(L->getLoopStringMetadata("llvm.loop.unroll.count"), nullptr);
  // Dropping a property means building a new ID for the node. The IR loop keeps its own ID with
  // both properties.
  EXPECT_NE(L->getLoopMetadata(), IRLoop->getLoopID());

  // Moving a known loop's fields, Ztt and bounds into it.
  DDRefUtils &DDRU = FW.getDDRefUtils();
  Type *I32 = Type::getInt32Ty(F.getContext());
  // The test 0 < 5 and the inclusive upper bound 4 describe the same loop, one that runs for i = 0
  // to 4. This agrees with the maximum trip count of 5 set on it below.
  HLIf *Z = HNU.createHLIf(HLPredicate(CmpInst::ICMP_SLT), DDRU.createConstDDRef(I32, 0),
                           DDRU.createConstDDRef(I32, 5));
  RegDDRef *Upper = DDRU.createConstDDRef(I32, 4);
  HLLoop *Src = HNU.createHLLoop(Z, DDRU.createConstDDRef(I32, 0), Upper,
                                 DDRU.createConstDDRef(I32, 1), 1);
  Src->setLegalMaxTripCount(5);
  // The target gets a zero-trip test of its own first, to check that the move detaches it instead
  // of leaving it with a stale parent.
  HLIf *OwnZtt = HNU.createHLIf();
  L->setZtt(OwnZtt);
  *L = std::move(*Src);
  EXPECT_EQ(L->getZtt(), Z);
  EXPECT_EQ(Z->getParent(), L);
  EXPECT_EQ(OwnZtt->getParent(), nullptr);
  EXPECT_FALSE(Src->hasZtt());
  EXPECT_EQ(L->getUpperDDRef(), Upper);
  // References move without being cloned, and their link to the owning node is updated. The source
  // loop is left with empty slots and no test.
  EXPECT_EQ(Upper->getHLDDNode(), L);
  EXPECT_EQ(Src->getUpperDDRef(), nullptr);
  EXPECT_EQ(L->getIVType(), I32);
  EXPECT_EQ(L->getLegalMaxTripCount(), 5u);
  // The link to the IR loop is replaced by that of the source, which was built from bounds and has
  // none.
  EXPECT_EQ(L->getOrigLoop(), nullptr);
  // Exits and the unknown flag are the loop's own.
  EXPECT_EQ(L->getNumExits(), 2u);
  // The lower bound, the upper bound, the stride and the two operands of the moved zero-trip test.
  EXPECT_EQ(L->getNumOperands(), 5u);
}

} // namespace
