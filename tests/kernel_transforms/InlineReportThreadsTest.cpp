// The inline report ends with each module's pipeline: two modules compiled
// one after another on one thread report only their own functions, and a
// module freed on another thread after its pipeline fires nothing into the
// report of the thread that compiled it.

#include "IPORegistry.h"
#include "KernelTransformsRegistry.h"
#include "OptReportOptions.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace llvm;

namespace {

// Compiles small two-function modules under a chosen inline-report level and checks whose
// functions show up in the report. InlineReportLevelOverride sets the process-wide option for one
// scope and puts the old value back; makeModule prefixes the function names so that a report line
// shows its module; compile runs a named pipeline. OptReportRAII::takeText hands over the text
// gathered so far, so the tests that check text call it first to drop leftovers. The last two
// tests pass turns between the main thread and a compiling thread through a stage counter.
class InlineReportLevelOverride {
public:
  // The option must be registered under this name as a cl::opt<unsigned>, since the cast is not
  // checked.
  explicit InlineReportLevelOverride(unsigned Level)
      : Option(static_cast<cl::opt<unsigned> *>(
            cl::getRegisteredOptions().lookup("inline-report"))) {
    Saved = Option->getValue();
    Option->setValue(Level);
  }
  ~InlineReportLevelOverride() { Option->setValue(Saved); }

private:
  cl::opt<unsigned> *Option;
  unsigned Saved;
};

// The leaf is internal and has a single call, so once that call is inlined nothing refers to the
// leaf and it can be deleted. The report then has both an inlining and a dead function to name.
std::unique_ptr<Module> makeModule(LLVMContext &Context, const std::string &Prefix) {
  std::string Text = "define internal void @";
  Text += Prefix;
  Text += "_leaf(ptr %p) {\n  store i32 1, ptr %p\n  ret void\n}\n"
          "define void @";
  Text += Prefix;
  Text += "_kernel(ptr %p) {\n  call void @";
  Text += Prefix;
  Text += "_leaf(ptr %p)\n  ret void\n}\n";
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Error, Context);
  EXPECT_TRUE(M) << Error.getMessage().str();
  return M;
}

void compile(Module &M, StringRef Pipeline) {
  Error E = runKernelPassPipeline(M, Pipeline, {}, nullptr, false,
                                  [](PassBuilder &PB) { registerIPOPasses(PB, nullptr); });
  EXPECT_FALSE(static_cast<bool>(E));
  // A failed Error that nobody handles aborts in builds with error checking, so it is consumed
  // after the expectation has recorded it.
  consumeError(std::move(E));
}

TEST(InlineReportLifetime, ModulesOnOneThreadReportAlone) {
  InlineReportLevelOverride Level(0x2019);
  (void)OptReportRAII::takeText();
  LLVMContext Context;
  std::unique_ptr<Module> First = makeModule(Context, "first");
  std::unique_ptr<Module> Second = makeModule(Context, "second");
  compile(*First, "inliner-wrapper,inlinereportemitter");
  const std::string FirstText = OptReportRAII::takeText();
  // Freed between the two runs on the same thread, so anything its destruction adds to a report
  // would show up in the second text.
  First.reset();
  compile(*Second, "inliner-wrapper,inlinereportemitter");
  const std::string SecondText = OptReportRAII::takeText();
  EXPECT_NE(FirstText.find("DEAD STATIC FUNC: first_leaf"), std::string::npos) << FirstText;
  EXPECT_NE(FirstText.find("-> INLINE: first_leaf"), std::string::npos) << FirstText;
  EXPECT_NE(SecondText.find("-> INLINE: second_leaf"), std::string::npos) << SecondText;
  EXPECT_EQ(SecondText.find("first_"), std::string::npos) << SecondText;
}

TEST(InlineReportLifetime, LevelIsReadAgainForTheNextModule) {
  LLVMContext Context;
  (void)OptReportRAII::takeText();
  {
    InlineReportLevelOverride Level(0x19);
    std::unique_ptr<Module> M = makeModule(Context, "on");
    compile(*M, "inliner-wrapper,inlinereportemitter");
    EXPECT_NE(OptReportRAII::takeText().find("COMPILE FUNC: on_kernel"), std::string::npos);
  }
  std::unique_ptr<Module> M = makeModule(Context, "off");
  // Same pipeline, emitter included, but the scope above has put the old level back. A level kept
  // from the first module would give a report here.
  compile(*M, "inliner-wrapper,inlinereportemitter");
  EXPECT_EQ(OptReportRAII::takeText(), "");
}

TEST(InlineReportLifetime, ModuleFreedOnAnotherThread) {
  InlineReportLevelOverride Level(0x2019);
  (void)OptReportRAII::takeText();
  LLVMContext Context;
  std::unique_ptr<Module> Released = makeModule(Context, "released");
  std::unique_ptr<Module> Next = makeModule(Context, "next");
  std::mutex Lock;
  std::condition_variable Changed;
  // 1 means Released has been compiled, 2 that it has been freed. Both modules share one
  // LLVMContext, which must not be used by two threads at once, and these turns keep the threads
  // apart.
  int Stage = 0;
  auto waitFor = [&](int S) {
    std::unique_lock<std::mutex> Guard(Lock);
    // Testing the stage under the lock means a signal sent before the wait began is not lost.
    Changed.wait(Guard, [&] { return Stage >= S; });
  };
  auto advance = [&] {
    std::lock_guard<std::mutex> Guard(Lock);
    ++Stage;
    Changed.notify_all();
  };
  std::string Text;
  // The compiling thread stays alive across the release, as a worker does.
  std::thread Compiler([&] {
    // No emitter: the pipeline's end still ends the report.
    compile(*Released, "inliner-wrapper");
    advance();
    waitFor(2);
    compile(*Next, "inliner-wrapper,inlinereportemitter");
    Text = OptReportRAII::takeText();
  });
  waitFor(1);
  Released.reset();
  advance();
  Compiler.join();
  EXPECT_NE(Text.find("-> INLINE: next_leaf"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("released_"), std::string::npos) << Text;
}

TEST(InlineReportLifetime, MetadataReportsOfAFreedModuleStayOutOfTheNext) {
  InlineReportLevelOverride Level(0x80);
  LLVMContext Context;
  std::unique_ptr<Module> Released = makeModule(Context, "released");
  std::unique_ptr<Module> Next = makeModule(Context, "next");
  std::mutex Lock;
  std::condition_variable Changed;
  int Stage = 0;
  auto waitFor = [&](int S) {
    std::unique_lock<std::mutex> Guard(Lock);
    Changed.wait(Guard, [&] { return Stage >= S; });
  };
  auto advance = [&] {
    std::lock_guard<std::mutex> Guard(Lock);
    ++Stage;
    Changed.notify_all();
  };
  std::thread Compiler([&] {
    compile(*Released, "inlinereportsetup,inliner-wrapper");
    advance();
    waitFor(2);
    compile(*Next, "inlinereportsetup");
  });
  waitFor(1);
  // Its functions and calls were watched on the compiling thread.
  Released.reset();
  advance();
  Compiler.join();
  const NamedMDNode *List = Next->getNamedMetadata("zemyx.module.inlining.report");
  ASSERT_NE(List, nullptr);
  // One report for each function, the leaf and the kernel. In a report, operand 1 is a node whose
  // first operand is the name string, which for the leaf starts with "name: next_leaf".
  ASSERT_EQ(List->getNumOperands(), 2u);
  for (const MDNode *Report : List->operands()) {
    const auto *Name = cast<MDString>(cast<MDNode>(Report->getOperand(1))->getOperand(0));
    EXPECT_TRUE(Name->getString().starts_with("name: next_")) << Name->getString().str();
  }
  EXPECT_NE(Next->getFunction("next_kernel")->getMetadata("zemyx.function.inlining.report"),
            nullptr);
}

} // namespace
