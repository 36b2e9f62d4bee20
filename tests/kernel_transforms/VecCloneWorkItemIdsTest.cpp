// Work-item built-ins rewritten per lane in a fixture lane loop: the shape a
// SIMD clone has when the rewriting runs (entry block, a header with the i32
// lane index "index", the copied body, the latch), checked on the IR.

#include "IRFixtures.h"
#include "Utils/VecCloneWorkItemIds.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

using namespace llvm;
using namespace llvm::VecCloneWorkItemIds;

namespace {

/// A lane loop of 8 lanes around `Body`, which may use %index and writes
/// through %out; the declarations of the built-ins it calls.
std::string laneLoop(const std::string &Body, const std::string &Extra = "") {
  // Body lands in the middle of the block "body", before its branch to the latch, so it must be
  // straight-line code without a terminator of its own. Extra follows the closing brace and so
  // holds module-level text. Every value and block here has a name, which leaves %0, %1 and so on,
  // in the printed result, to unnamed instructions the rewriting inserts; the patterns of the
  // tests count on that numbering.
  return std::string(X86Layout) + R"(
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare i64 @_Z15get_global_sizej(i32)
declare i64 @_Z17get_global_offsetj(i32)
declare i32 @_Z22get_sub_group_local_idv()
declare i32 @_Z18get_sub_group_sizev()
declare i64 @_Z20get_global_linear_idv()
declare void @llvm.assume(i1)
declare void @use(i64)
declare void @use32(i32)
define void @clone(ptr %out, i32 %d) {
entry:
  br label %header
header:
  %index = phi i32 [ 0, %entry ], [ %indvar, %latch ]
  br label %body
body:
)" + Body + R"(
  br label %latch
latch:
  %indvar = add nuw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %header, label %return
return:
  ret void
}
)" + Extra;
}

// The module lives in the LLVMContext given to rewrite(), so a caller declares the context first
// and lets it outlive this object.
struct Rewritten {
  // Null when the fixture did not parse; callers assert on it before they look at the text.
  std::unique_ptr<Module> module;
  // The function "clone" as printed after the rewriting and the erasing; empty when parsing
  // failed.
  std::string text;
};

/// Rewrites every call of the table's built-ins in the fixture along
/// dimension `Dim`, as the kernel cloner does.
Rewritten rewrite(LLVMContext &context, const std::string &Body, unsigned Dim, bool IsOCLC,
                  bool HasSubGroups = false, bool CalledFromSubGroups = false) {
  Rewritten result;
  result.module = parseIR(context, laneLoop(Body));
  // An early return leaves the caller's ASSERT_TRUE on the module to stop the test, instead of a
  // null dereference below.
  if (!result.module)
    return result;
  Function *F = result.module->getFunction("clone");
  // The mark must be on the function before the first call is rewritten, since it takes part in
  // choosing between the 32-bit and the 64-bit sum.
  if (HasSubGroups)
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI(F).KernelHasSubgroups.set(true);
  // The lane index is found by its name in the fixture text. Renaming %index there would leave
  // this pointer null, and the cast demands that the value is a phi.
  PHINode *Lane = nullptr;
  for (Instruction &I : instructions(*F))
    if (I.getName() == "index")
      Lane = cast<PHINode>(&I);
  // Replaced calls are gathered here and erased after all the names are done, so no call is
  // deleted while the loops below still hold pointers to it.
  SmallVector<CallInst *, 4> ToErase;
  for (const auto &[Name, Action] : getFunctionsAndActions()) {
    // The table may name built-ins the fixture does not declare; those give a null function and
    // are skipped. One that is declared but not called by Body just has no users.
    Function *Callee = result.module->getFunction(Name);
    if (!Callee)
      continue;
    // The calls are copied out first because the rewriting can change the use list of the callee,
    // which must not happen while users() is being walked.
    SmallVector<CallInst *, 4> Calls;
    for (User *U : Callee->users())
      if (auto *C = dyn_cast<CallInst>(U))
        Calls.push_back(C);
    // The entry block is handed over as the place for hoisted calls; it runs once, ahead of all
    // the lanes.
    for (CallInst *C : Calls)
      rewriteWorkItemCall(C, Action, Dim, Lane, &F->getEntryBlock(), IsOCLC, ToErase,
                          CalledFromSubGroups);
  }
  // An instruction may only be erased once nothing uses it, so by now the rewriting must have
  // given each use of these calls another value.
  for (CallInst *C : ToErase)
    C->eraseFromParent();
  // Verified after the erasing, when the function has its final shape. This is an EXPECT, so the
  // text is still printed and the patterns of the case can report on it too.
  EXPECT_EQ(verifierErrors(*result.module), "");
  // The stream is a temporary that ends with this statement, so everything written has reached the
  // string before the result is returned.
  raw_string_ostream(result.text) << *F;
  return result;
}

/// The text of block `Name` of the printed function.
std::string block(const std::string &Text, const std::string &Name) {
  // The leading newline and the trailing colon pick out the label itself: "header" is found where
  // its block starts and not in a branch to %header. The entry block matches too, as its label
  // follows the line of the define.
  const size_t Start = Text.find("\n" + Name + ":");
  if (Start == std::string::npos)
    return "";
  // The printer puts an empty line between blocks, which ends the text here. The last block has
  // none after it and takes the rest of the string.
  const size_t End = Text.find("\n\n", Start + 1);
  return Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

// The search is not anchored, so a pattern may match anywhere in the block. A \s+ also spans line
// ends, which is how a pattern demands that two instructions are adjacent, while a dot stays on
// its line.
bool contains(const std::string &Text, const std::string &Pattern) {
  return std::regex_search(Text, std::regex(Pattern));
}

// Feeds the value through the option's own parser, as if it stood on the command line. The name
// must belong to a registered option, because looking up any other gives a null pointer here.
void setOption(const char *Name, const char *Value) {
  cl::getRegisteredOptions()[Name]->addOccurrence(0, Name, Value);
}

// Options are global to the process, so a value left behind would change the form the later tests
// expect. The scope does not read the old value: Restore has to spell the value the option has by
// default.
struct OptionScope {
  // Both pointers are kept without copying the text and are read again in the destructor, so they
  // must outlive the scope; string literals do.
  const char *name;
  const char *restore;
  OptionScope(const char *Name, const char *Value, const char *Restore)
      : name(Name), restore(Restore) {
    setOption(Name, Value);
  }
  ~OptionScope() { setOption(name, restore); }
};

// What each built-in becomes, with the default options, in an OpenCL C
// module vectorised along dimension 0. Patterns are checked on the entry
// block (E), the header (H) and the body (B); "!" means must not match.
TEST(VecCloneWorkItemIds, EachBuiltinPerLaneOrHoisted) {
  // The number of an unnamed value depends on the form chosen. In the 64-bit form the first one is
  // the lane's extension in the header, so the sum reads "%g, %0". In the 32-bit form the entry
  // block already holds the truncated id as %0, so the sum reads "%0, %index" and its extension
  // back to 64 bits is %1.
  struct Case {
    const char *what;
    std::string body;
    // Selects the language rule: in OpenCL C, uses that need only the low 32 bits are enough for
    // the 32-bit form, while the other languages also need a bound on the id.
    bool isOCLC;
    // A block may appear in several pairs, each checked on its own, so separate pairs say nothing
    // about the order of what they match.
    std::vector<std::pair<char, std::string>> patterns;
  } cases[] = {
      {"another dimension's id: once in the entry block, used as it is",
       "  %g = call i64 @_Z13get_global_idj(i32 1)\n  call void @use(i64 %g)\n"
       "  call void @use(i64 %g)\n",
       true,
       {{'E', R"(%g = call i64 @_Z13get_global_idj\(i32 1\)\s+br label %header)"},
        {'B', R"(call void @use\(i64 %g\)\s+call void @use\(i64 %g\))"},
        {'H', "!add"}}},
      {"the dimension's global id reaching an address: 64-bit add",
       "  %g = call i64 @_Z13get_global_idj(i32 0)\n"
       "  %p = getelementptr i32, ptr %out, i64 %g\n  store i32 0, ptr %p\n",
       true,
       {{'E', R"(%g = call i64 @_Z13get_global_idj\(i32 0\))"},
        {'H', R"(%0 = sext i32 %index to i64\s+%add = add nuw i64 %g, %0)"},
        {'B', R"(getelementptr i32, ptr %out, i64 %add)"}}},
      {"OpenCL C, every use truncated: 32-bit add, no wrap flag",
       "  %g = call i64 @_Z13get_global_idj(i32 0)\n  %t = trunc i64 %g to i32\n"
       "  %s = shl i64 %g, 32\n  call void @use32(i32 %t)\n  call void @use(i64 %s)\n",
       true,
       {{'E', R"(%g = call i64 @_Z13get_global_idj\(i32 0\)\s+%0 = trunc i64 %g to i32)"},
        {'H', R"(%add = add i32 %0, %index\s+%1 = sext i32 %add to i64)"},
        {'B', R"(call void @use32\(i32 %add\))"},
        {'B', R"(%s = shl i64 %1, 32)"}}},
      {"OpenCL C, id compared (not only its low bits): 64-bit add",
       "  %g = call i64 @_Z13get_global_idj(i32 0)\n  %c = icmp ult i64 %g, 100\n"
       "  %t = trunc i64 %g to i32\n  %v = select i1 %c, i32 %t, i32 0\n"
       "  call void @use32(i32 %v)\n",
       true,
       {{'H', R"(%add = add nuw i64 %g, %0)"}, {'B', R"(icmp ult i64 %add, 100)"}}},
      {"OpenCL C, id stored as a 64-bit value: 64-bit add",
       "  %g = call i64 @_Z13get_global_idj(i32 0)\n  %a = add i64 %g, 1\n"
       "  call void @use(i64 %a)\n",
       true,
       {{'H', R"(%add = add nuw i64 %g, %0)"}}},
      {"not OpenCL C, no assumption: 64-bit add",
       "  %g = call i64 @_Z13get_global_idj(i32 0)\n  %t = trunc i64 %g to i32\n"
       "  call void @use32(i32 %t)\n",
       false,
       {{'H', R"(%add = add nuw i64 %g, %0)"}}},
      {"not OpenCL C, assumed below 2^31 and truncated: 32-bit form, the shl/ashr pair gone",
       "  %g = call i64 @_Z13get_global_idj(i32 0)\n  %c = icmp ult i64 %g, 2147483648\n"
       "  call void @llvm.assume(i1 %c)\n  %s = shl i64 %g, 32\n  %r = ashr exact i64 %s, 32\n"
       "  call void @use(i64 %r)\n",
       false,
       {{'H', R"(%add = add nuw i32 %0, %index\s+%1 = sext i32 %add to i64)"},
        {'B', R"(call void @use\(i64 %1\))"},
        {'B', "!shl|ashr"}}},
      {"not OpenCL C, assumed but neither truncated nor shifted: 64-bit add",
       "  %g = call i64 @_Z13get_global_idj(i32 0)\n  %c = icmp ult i64 %g, 2147483648\n"
       "  call void @llvm.assume(i1 %c)\n  call void @use(i64 %g)\n",
       false,
       {{'H', R"(%add = add nuw i64 %g, %0)"}}},
      {"the local id: 32-bit form, the work-group being below 2^31",
       "  %l = call i64 @_Z12get_local_idj(i32 0)\n  call void @use(i64 %l)\n",
       false,
       {{'E', R"(%l = call i64 @_Z12get_local_idj\(i32 0\)\s+%0 = trunc i64 %l to i32)"},
        {'H', R"(%add = add nuw i32 %0, %index\s+%1 = sext i32 %add to i64)"}}},
      {"a variable dimension stays in the loop",
       "  %g = call i64 @_Z13get_global_idj(i32 %d)\n  call void @use(i64 %g)\n",
       true,
       {{'B', R"(%g = call i64 @_Z13get_global_idj\(i32 %d\))"}, {'H', "!add"}}},
      {"sizes: constant argument hoisted, variable one kept; sub-group size hoisted",
       "  %s0 = call i64 @_Z15get_global_sizej(i32 0)\n"
       "  %sd = call i64 @_Z15get_global_sizej(i32 %d)\n"
       "  %o = call i64 @_Z17get_global_offsetj(i32 1)\n"
       "  %n = call i32 @_Z18get_sub_group_sizev()\n"
       "  call void @use(i64 %s0)\n  call void @use(i64 %sd)\n  call void @use(i64 %o)\n"
       "  call void @use32(i32 %n)\n",
       true,
       {{'E', R"(@_Z15get_global_sizej\(i32 0\))"},
        {'E', R"(@_Z17get_global_offsetj\(i32 1\))"},
        {'E', R"(@_Z18get_sub_group_sizev\(\))"},
        {'B', R"(@_Z15get_global_sizej\(i32 %d\))"}}},
      {"the sub-group local id is the lane; its zero extension a sign extension",
       "  %s = call i32 @_Z22get_sub_group_local_idv()\n  %z = zext i32 %s to i64\n"
       "  call void @use32(i32 %s)\n  call void @use(i64 %z)\n",
       true,
       {{'B', "!get_sub_group_local_id|zext"},
        {'B', R"(call void @use32\(i32 %index\))"},
        {'H', R"(%s.sext = sext i32 %index to i64)"},
        {'B', R"(call void @use\(i64 %s.sext\))"}}},
      {"the linear ids are left alone",
       "  %g = call i64 @_Z20get_global_linear_idv()\n  call void @use(i64 %g)\n",
       true,
       {{'B', R"(%g = call i64 @_Z20get_global_linear_idv\(\))"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh context and module, so neither names nor value numbers carry over
    // from the case before.
    LLVMContext context;
    Rewritten r = rewrite(context, c.body, 0, c.isOCLC);
    ASSERT_TRUE(r.module);
    for (const auto &[where, pattern] : c.patterns) {
      // Any letter other than E and H stands for the body.
      const std::string name = where == 'E' ? "entry" : where == 'H' ? "header" : "body";
      const std::string text = block(r.text, name);
      // The mark is cut off before the rest is used as a regular expression. An alternation after
      // it forbids every alternative: "!shl|ashr" fails if either one is left in the block.
      if (pattern[0] == '!')
        EXPECT_FALSE(contains(text, pattern.substr(1))) << pattern << " in\n" << text;
      else
        EXPECT_TRUE(contains(text, pattern)) << pattern << " in\n" << text;
    }
  }
}

// Along dimension 1 the roles swap: the dimension-0 id is hoisted.
TEST(VecCloneWorkItemIds, SecondDimensionVectorised) {
  LLVMContext context;
  // Id 1 reaches an address and so needs all its bits, which keeps its sum at 64 bits even though
  // the module is OpenCL C. Id 0 is only passed on.
  Rewritten r = rewrite(context,
                        "  %g0 = call i64 @_Z13get_global_idj(i32 0)\n"
                        "  %g1 = call i64 @_Z13get_global_idj(i32 1)\n"
                        "  %p = getelementptr i32, ptr %out, i64 %g1\n"
                        "  call void @use(i64 %g0)\n  store i32 0, ptr %p\n",
                        1, true);
  ASSERT_TRUE(r.module);
  EXPECT_TRUE(contains(block(r.text, "entry"), R"(%g0 = call.*\(i32 0\))"));
  EXPECT_TRUE(contains(block(r.text, "entry"), R"(%g1 = call.*\(i32 1\))"));
  // Here %0 is the lane index extended to 64 bits. Only the id of dimension 1 gets a sum.
  EXPECT_TRUE(contains(block(r.text, "header"), R"(%add = add nuw i64 %g1, %0)"));
  // The use still names the hoisted call directly: all 8 lanes share one id of dimension 0.
  EXPECT_TRUE(contains(block(r.text, "body"), R"(call void @use\(i64 %g0\))"));
}

// Ids declared 32 bits wide (a module with 32-bit sizes): the vectorised
// dimension's id adds the lane in its own width, whatever the options; the
// other dimension's id is hoisted.
TEST(VecCloneWorkItemIds, ThirtyTwoBitIdsAddTheLaneInTheirWidth) {
  for (bool IsOCLC : {true, false}) {
    SCOPED_TRACE(IsOCLC ? "OpenCL C" : "not OpenCL C");
    // The calls are written with i32 results while laneLoop declares these functions as i64, so
    // the declarations are edited below before the text is parsed.
    std::string text = laneLoop("  %g0 = call i32 @_Z13get_global_idj(i32 0)\n"
                                "  %g1 = call i32 @_Z13get_global_idj(i32 1)\n"
                                "  %l0 = call i32 @_Z12get_local_idj(i32 0)\n"
                                "  call void @use32(i32 %g0)\n  call void @use32(i32 %g1)\n"
                                "  call void @use32(i32 %l0)\n");
    for (const char *name : {"_Z13get_global_idj", "_Z12get_local_idj"}) {
      // With "declare" in the search string, only the declaration can match and not the calls in
      // the body. The text must contain it, since replace() throws when find() comes back with
      // npos.
      const std::string from = std::string("declare i64 @") + name;
      text.replace(text.find(from), from.size(), std::string("declare i32 @") + name);
    }
    LLVMContext context;
    std::unique_ptr<Module> module = parseIR(context, text);
    ASSERT_TRUE(module);
    // The same steps as in rewrite(), repeated because that function builds its text itself and
    // could not take the edited declarations.
    Function *F = module->getFunction("clone");
    PHINode *Lane = nullptr;
    for (Instruction &I : instructions(*F))
      if (I.getName() == "index")
        Lane = cast<PHINode>(&I);
    SmallVector<CallInst *, 4> ToErase;
    for (const auto &[Name, Action] : getFunctionsAndActions())
      if (Function *Callee = module->getFunction(Name)) {
        // Copied for the same reason as in rewrite(). A plain cast will do, as this body uses the
        // built-ins only by calling them.
        SmallVector<CallInst *, 4> Calls;
        for (User *U : Callee->users())
          Calls.push_back(cast<CallInst>(U));
        for (CallInst *C : Calls)
          rewriteWorkItemCall(C, Action, 0, Lane, &F->getEntryBlock(), IsOCLC, ToErase, false);
      }
    EXPECT_EQ(verifierErrors(*module), "");
    std::string printed;
    raw_string_ostream(printed) << *F;
    const std::string entry = block(printed, "entry"), header = block(printed, "header"),
                      body = block(printed, "body");
    // All three calls move to the entry block, those of the vectorised dimension too: their result
    // there is the id of lane 0, to which the header adds the lane.
    for (const char *call : {R"(%g0 = call i32 @_Z13get_global_idj\(i32 0\))",
                             R"(%g1 = call i32 @_Z13get_global_idj\(i32 1\))",
                             R"(%l0 = call i32 @_Z12get_local_idj\(i32 0\))"})
      EXPECT_TRUE(contains(entry, call)) << call << " in\n" << entry;
    EXPECT_TRUE(contains(header, R"(add nuw i32 %g0, %index)")) << header;
    EXPECT_TRUE(contains(header, R"(add nuw i32 %l0, %index)")) << header;
    // No i64 at all in the header means that the lane was not widened and the sums were not
    // extended afterwards.
    EXPECT_FALSE(contains(header, "i64")) << header;
    EXPECT_TRUE(contains(body, R"(call void @use32\(i32 %g1\))")) << body;
    EXPECT_FALSE(contains(body, "get_global_id|get_local_id")) << body;
  }
}

// The options that promise small sizes, and the one that withdraws the
// promise for the local id.
TEST(VecCloneWorkItemIds, OptionsChooseTheForm) {
  // Under the default options this body gives one sum of each width: the global id reaches an
  // address and takes 64 bits, the local id takes 32. Each block below moves one of them to the
  // other form, so the options alone account for the result.
  const std::string body = "  %g = call i64 @_Z13get_global_idj(i32 0)\n"
                           "  %p = getelementptr i32, ptr %out, i64 %g\n  store i32 0, ptr %p\n"
                           "  %l = call i64 @_Z12get_local_idj(i32 0)\n  call void @use(i64 %l)\n";
  {
    // The promise is enough by itself: the module is not OpenCL C and nothing truncates the id,
    // yet its sum becomes 32 bits wide.
    OptionScope global("sycl-less-than-two-gig-max-global-work-size", "true", "auto");
    LLVMContext context;
    Rewritten r = rewrite(context, body, 0, false);
    ASSERT_TRUE(r.module);
    // The patterns leave out the name of the sum, because the header now holds two sums and they
    // cannot both be called %add.
    EXPECT_TRUE(contains(block(r.text, "header"), R"(add nuw i32 %\d+, %index)"));
    EXPECT_FALSE(contains(block(r.text, "header"), R"(add nuw i64)"));
  }
  {
    OptionScope global("sycl-less-than-two-gig-max-global-work-size", "false", "auto");
    // This option has "true" as its default, unlike the global one with "auto", hence the
    // different value to restore.
    OptionScope local("sycl-less-than-two-gig-max-work-group-size", "false", "true");
    LLVMContext context;
    Rewritten r = rewrite(context, body, 0, true);
    ASSERT_TRUE(r.module);
    EXPECT_TRUE(contains(block(r.text, "header"), R"(add nuw i64 %g, %\d+)"));
    EXPECT_TRUE(contains(block(r.text, "header"), R"(add nuw i64 %l, %\d+)"));
    // With both promises withdrawn neither id may use the 32-bit form, not even the local id that
    // has it by default.
    EXPECT_FALSE(contains(block(r.text, "header"), R"(add nuw i32)"));
  }
}

// A kernel with sub-groups runs every vector step whole, also where the
// 32-bit id wraps inside it: that id's extension then takes each lane's own
// value, from the 64-bit id; so do the functions it calls, which carry no
// mark of their own. A promise that the ids fit keeps the 32-bit form, and
// there the sum says it has no signed wrap either, which the vectoriser
// needs to keep the stride of its extension; so does the local id's.
TEST(VecCloneWorkItemIds, KernelsWithSubGroupsKeepTheIdIn64BitsWhereItMayWrap) {
  // Both uses need just the low 32 bits, as a shift left by 32 drops the upper ones. Without
  // sub-groups that alone allows the 32-bit sum.
  const std::string truncated = "  %g = call i64 @_Z13get_global_idj(i32 0)\n"
                                "  %t = trunc i64 %g to i32\n  %s = shl i64 %g, 32\n"
                                "  call void @use32(i32 %t)\n  call void @use(i64 %s)\n";
  // The bound is 2^31, stated in the code itself, so the id counts as small without any option
  // being set.
  const std::string assumed = "  %g = call i64 @_Z13get_global_idj(i32 0)\n"
                              "  %c = icmp ult i64 %g, 2147483648\n"
                              "  call void @llvm.assume(i1 %c)\n  %t = trunc i64 %g to i32\n"
                              "  call void @use32(i32 %t)\n";
  const std::string local = "  %g = call i64 @_Z12get_local_idj(i32 0)\n"
                            "  %t = trunc i64 %g to i32\n  call void @use32(i32 %t)\n";
  // The bodies are held by reference, so the three strings above must stay alive as long as the
  // table.
  struct Case {
    const char *what;
    const std::string &body;
    // The first flag puts the mark on the function, the second sets the global size option, and
    // the third is passed as an argument with no mark on the function.
    bool subGroups, promised, calledFromSubGroups;
    // The flags are part of the match: "add i32" does not match "add nuw i32". For example, an id
    // of 2^31 - 3 at lane 0 passes the largest signed 32-bit value at lane 3, so nsw holds only if
    // the ids are promised to stay below 2^31. With that promise the unsigned sum cannot wrap
    // either, as 2^31 - 1 plus 7 is far below 2^32.
    const char *header;
  } cases[] = {
      {"without sub-groups: the 32-bit sum", truncated, false, false, false,
       R"(%add = add i32 %0, %index)"},
      {"with sub-groups: the 64-bit sum", truncated, true, false, false,
       R"(%add = add nuw i64 %g, %0)"},
      {"called from a kernel with sub-groups: the 64-bit sum", truncated, false, false, true,
       R"(%add = add nuw i64 %g, %0)"},
      {"with sub-groups, ids promised below 2^31", truncated, true, true, false,
       R"(%add = add nuw nsw i32 %0, %index)"},
      {"called from a kernel with sub-groups, ids promised below 2^31", truncated, false, true,
       true, R"(%add = add nuw nsw i32 %0, %index)"},
      {"with sub-groups, the program's own assumption", assumed, true, false, false,
       R"(%add = add nuw nsw i32 %0, %index)"},
      {"without sub-groups, ids promised below 2^31", truncated, false, true, false,
       R"(%add = add nuw i32 %0, %index)"},
      {"without sub-groups, the local id", local, false, false, false,
       R"(%add = add nuw i32 %0, %index)"},
      {"with sub-groups, the local id", local, true, false, false,
       R"(%add = add nuw nsw i32 %0, %index)"},
      {"called from a kernel with sub-groups, the local id", local, false, false, true,
       R"(%add = add nuw nsw i32 %0, %index)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Filled only for the cases with a promise and destroyed at the end of each round, which puts
    // the option back to "auto" before the next case.
    std::optional<OptionScope> promise;
    if (c.promised)
      promise.emplace("sycl-less-than-two-gig-max-global-work-size", "true", "auto");
    LLVMContext context;
    // Every case runs as OpenCL C, so a 64-bit sum here comes from the sub-groups and not from the
    // language.
    Rewritten r =
        rewrite(context, c.body, 0, /*IsOCLC=*/true, c.subGroups, c.calledFromSubGroups);
    ASSERT_TRUE(r.module);
    EXPECT_TRUE(contains(block(r.text, "header"), c.header)) << block(r.text, "header");
  }
}

// The three tests of the 32-bit decision on their own.
TEST(VecCloneWorkItemIds, TruncationTests) {
  // The bodies are chosen so that the three answers differ from each other. A shift right by 1
  // moves bit 32 into the low half, so the id is not safe to truncate, whereas add, mul, xor and
  // shl never carry upper bits down.
  struct Case {
    const char *body;
    // The last flag looks at direct users only, and not at widths: an add before the truncation
    // makes it false, and a truncation to i48 makes it true although bits 32 to 47 are still read.
    // The middle one expects the bound 2^31 itself; an assumption of 2147483647, though tighter,
    // does not count.
    bool safe, fits, truncOrShl;
  } cases[] = {
      {"  %t = trunc i64 %g to i32\n  call void @use32(i32 %t)\n", true, false, true},
      {"  %a = add i64 %g, 3\n  %m = mul i64 %a, 5\n  %x = xor i64 %m, 1\n"
       "  %t = trunc i64 %x to i16\n  call void @use(i64 0)\n",
       true, false, false},
      {"  %s = shl i64 %g, 31\n  %t = trunc i64 %s to i32\n  call void @use32(i32 %t)\n", true,
       false, true},
      {"  %s = lshr i64 %g, 1\n  %t = trunc i64 %s to i32\n  call void @use32(i32 %t)\n", false,
       false, false},
      {"  %t = trunc i64 %g to i48\n  %z = zext i48 %t to i64\n  call void @use(i64 %z)\n",
       false, false, true},
      {"  %q = udiv i64 %g, 3\n  %t = trunc i64 %q to i32\n  call void @use32(i32 %t)\n", false,
       false, false},
      {"  %c = icmp ult i64 %g, 2147483648\n  call void @llvm.assume(i1 %c)\n"
       "  %t = trunc i64 %g to i32\n  call void @use32(i32 %t)\n",
       false, true, true},
      {"  %c = icmp ult i64 %g, 2147483647\n  call void @llvm.assume(i1 %c)\n"
       "  call void @use(i64 %g)\n",
       false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    LLVMContext context;
    // The call that defines %g is put in front of each body, so the bodies can use it without
    // declaring it.
    std::unique_ptr<Module> module = parseIR(
        context, laneLoop(std::string("  %g = call i64 @_Z13get_global_idj(i32 0)\n") + c.body));
    ASSERT_TRUE(module);
    // The three functions are asked about the call where it stands in the loop; nothing is
    // rewritten in this test.
    CallInst *C = nullptr;
    for (Instruction &I : instructions(*module->getFunction("clone")))
      if (I.getName() == "g")
        C = cast<CallInst>(&I);
    // In the case with the assumption the comparison reads the whole id, so this is false while
    // the next answer is true: the two are separate grounds for the 32-bit form.
    EXPECT_EQ(isSafeToTruncTIDToI32(C), c.safe);
    EXPECT_EQ(TIDFitsInInt32(C), c.fits);
    EXPECT_EQ(HasTruncOrShlUsers(C), c.truncOrShl);
  }
}

} // namespace
