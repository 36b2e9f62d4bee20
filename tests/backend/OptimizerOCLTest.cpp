// The hand-assembled kernel pipeline: its passes and their order for every
// level, module kind, configuration and option; the level fixed when the
// optimiser is made; the vectoriser settings of a build; failures reported
// through the build log while the pipeline runs to its end.

#include "BackendTestSupport.h"

#include "compiler/CPUCompiler.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/OptimizerOCL.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Target/TargetOptions.h>
#include <llvm/TargetParser/Triple.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::ParseIR;

namespace {

// Turns small textual LLVM modules into optimiser pipelines and checks either the printed pipeline
// or the module, log and JIT lookup that a run leaves behind. The printed route goes from Inputs
// through ModuleText and Build, which splits the text of describePipeline with Passes and returns
// a Built; Segment then cuts out the stretch that a table row expects. The other tests construct
// an optimiser directly, call Optimize and look at the effects. An optimiser works on a module it
// does not own, so context, module and built-in list are declared before it. The two tests at the
// end read the pass manager's stderr log and need pass verification and pass logging switched on
// for the process.
enum class Kind { CL12, CL30, SYCL };

/// What the pipeline is built from: the module (level attribute, kind,
/// debug information, triple), the configuration and the switches.
struct Inputs {
  // The level travels in the module text and disableOpt in the configuration, so a row can set
  // them against each other: level 3 with disableOpt true is expected to give the O0 passes.
  int optLevel = 2;
  bool disableOpt = false;
  Kind kind = Kind::CL12;
  bool debug = false;
  // A borrowed pointer that is read when ModuleText runs, so it has to be a literal or something
  // else that outlives the row.
  const char* triple = "x86_64-pc-linux-gnu";
  bool relaxed = false;
  bool denormalsZero = false;
  bool profiling = false;
  bool streaming = false;
  // With 1 the standard list has a single loop-unroll after the inliner; the row that sets 2
  // expects a second one whose parameters say "runtime".
  int unrollFactor = 1;
  // Build turns true into a list holding one empty module. That the list has an entry is enough
  // for the import pass to be scheduled; false leaves the list empty.
  bool builtins = true;
  /// More of the module (functions, globals), after its metadata.
  std::string more;
  // Assigning a whole new value here resets switches set earlier, so a row that changes several
  // assigns the struct first and single members afterwards.
  OCLPipelineSwitches switches;
};

// The extra text is appended to the same module, so it may refer to the kernel @k, but must not
// define again a name or the metadata node !0 that the text before it already uses.
std::string ModuleText(const Inputs& in) {
  const char* source = "";
  switch (in.kind) {
  case Kind::CL12:
    source = "!opencl.ocl.version = !{!0}\n!0 = !{i32 1, i32 2}\n";
    break;
  case Kind::CL30:
    source = "!opencl.ocl.version = !{!0}\n!0 = !{i32 3, i32 0}\n";
    break;
  case Kind::SYCL:
    // A SYCL module is told apart by another named node, !spirv.Source, and carries no OpenCL
    // version; the two OpenCL kinds differ just in the numbers of their version pair.
    source = "!spirv.Source = !{!0}\n!0 = !{i32 4, i32 100000}\n";
    break;
  }
  return BackendTest::OneKernelModule(in.triple, in.optLevel, source, in.debug) + in.more;
}

/// The passes of a printed pipeline in order, each with its parameters
/// ("sroa<modify-cfg>"); adaptors and pass managers are dropped.
std::vector<std::string> Passes(const std::string& pipeline) {
  std::vector<std::string> names;
  std::string token;
  int depth = 0;
  for (char c : pipeline) {
    // Separators count only outside angle brackets, so a comma or parenthesis among a pass's
    // parameters stays part of its token.
    if (depth == 0 && (c == ',' || c == '(' || c == ')')) {
      // Adaptors are matched by their full spelling, parameters included. One printed with other
      // parameters, such as a devirt with another count, would come out as a pass and shift the
      // segments compared with it.
      static const char* const kAdaptors[] = {"function", "cgscc", "loop", "loop-mssa",
                                              "function<eager-inv>", "devirt<0>"};
      // A name counts as an adaptor just when an opening parenthesis follows it; the same word
      // before a comma is kept as a pass.
      const bool adaptor =
          c == '(' && std::find_if(std::begin(kAdaptors), std::end(kAdaptors), [&](auto a) {
                        return token == a;
                      }) != std::end(kAdaptors);
      // The token is empty when two separators meet, as in "dce),gvn", and nothing must be
      // recorded then.
      if (!token.empty() && !adaptor)
        names.push_back(token);
      token.clear();
      continue;
    }
    if (c == '<')
      ++depth;
    if (c == '>')
      --depth;
    token += c;
  }
  // The last pass has no separator behind it when the text does not end in a parenthesis, so it is
  // still waiting in the token.
  if (!token.empty())
    names.push_back(token);
  return names;
}

// Without a '<' find returns npos and substr keeps the whole string. "sroa<modify-cfg>" becomes
// "sroa", and a "require<...>" becomes plain "require" whichever analysis it asks for.
std::string Name(const std::string& pass) { return pass.substr(0, pass.find('<')); }

/// The passes from the first `first` to the first `last` after it, both
/// included, by name, or with their leading parameters where the expected
/// name carries some ("sroa<modify-cfg").
std::vector<std::string> Segment(const std::vector<std::string>& passes, const std::string& first,
                                 const std::string& last, const std::vector<std::string>& expected) {
  // A wanted name with a '<' is a prefix test at position 0; one without is compared with the
  // whole bare name. So "inline" does not match "always-inline", but it does match
  // "inline<only-mandatory>".
  auto matches = [](const std::string& pass, const std::string& want) {
    return want.find('<') != std::string::npos ? pass.rfind(want, 0) == 0 : Name(pass) == want;
  };
  auto begin = std::find_if(passes.begin(), passes.end(),
                            [&](const std::string& p) { return matches(p, first); });
  // A missing marker gives a one-element list with a message instead of an empty one. It equals no
  // expected list, and the failure then prints which marker was not found.
  if (begin == passes.end())
    return {"<no " + first + ">"};
  // The search for the end starts one pass after the beginning, so that two different markers
  // which both match the same pass are not satisfied by it alone. Equal markers start at the
  // beginning itself and give a segment of one pass.
  auto end = std::find_if(begin + (first == last ? 0 : 1), passes.end(),
                          [&](const std::string& p) { return matches(p, last); });
  if (end == passes.end())
    return {"<no " + last + " after " + first + ">"};
  std::vector<std::string> segment;
  // The end iterator points at a real pass here, so stepping one past it stays within the list and
  // takes the last marker in.
  for (auto it = begin; it != end + 1; ++it) {
    const size_t i = segment.size();
    // Found and expected passes are paired by position. Beyond the end of the expected list the
    // bare name is used, so surplus passes still appear in the failure message.
    const bool withParameters = i < expected.size() && expected[i].find('<') != std::string::npos;
    // The pass is cut to the length of the expected text, so parameters after that prefix are
    // ignored. Against the 16 characters of "sroa<modify-cfg>", a "sroa<preserve-cfg>" is cut to
    // "sroa<preserve-cf" and differs.
    segment.push_back(withParameters ? it->substr(0, expected[i].size()) : Name(*it));
  }
  return segment;
}

// Holds plain strings, so it outlives the context and module it was made from. The text is kept
// beside the split list for failure messages.
struct Built {
  std::string pipeline;
  std::vector<std::string> passes;
  // Counts by bare name, so variants with different parameters add up: one
  // "inline<only-mandatory>" and one "inline" make a count of 2 for "inline".
  int count(const std::string& name) const {
    return static_cast<int>(std::count_if(passes.begin(), passes.end(), [&](const std::string& p) {
      return Name(p) == name;
    }));
  }
  bool has(const std::string& name) const { return count(name) > 0; }
};

// Constructs the optimiser and asks for its description; no pass is run over the module. The
// locals are destroyed in reverse order, the optimiser first and the context last.
Built Build(const Inputs& in) {
  llvm::LLVMContext context;
  auto module = ParseIR(ModuleText(in), context);
  // Text that does not parse gives a Built with no passes, which the callers catch by asserting
  // that the list is not empty before they look for anything in it.
  if (!module)
    return {};
  // An empty module is enough because the pipeline is only printed and nothing is really imported.
  // It shares the context of the kernel module, as modules that are to be linked must.
  llvm::Module builtinModule("builtins", context);
  llvm::SmallVector<llvm::Module*, 2> builtins;
  if (in.builtins)
    builtins.push_back(&builtinModule);
  zemyx::OptimizerConfig config;
  config.m_DisableOpt = in.disableOpt;
  config.m_RelaxedMath = in.relaxed;
  config.m_DenormalsZero = in.denormalsZero;
  config.m_Profiling = in.profiling;
  config.m_StreamingAlways = in.streaming;
  config.m_RTLoopUnrollFactor = in.unrollFactor;
  OptimizerOCL optimizer(*module, builtins, config, in.switches);
  Built built;
  built.pipeline = optimizer.describePipeline();
  built.passes = Passes(built.pipeline);
  return built;
}

// Everything but the level keeps its default: OpenCL 1.2, 64-bit Linux, no debug information, a
// built-in list with one entry.
Inputs At(int level) {
  Inputs in;
  in.optLevel = level;
  return in;
}

// Takes the inputs by value, so the change is made to a copy and a base can be reused. The change
// runs before With returns, which lets the lambdas capture local variables by reference.
template <class Change> Inputs With(Inputs in, Change change) {
  change(in);
  return in;
}

// The rows use -1 and 8. Both lead to the vectoriser path at O2, and they differ in whether the
// vector-kernel elimination pass is present.
OCLPipelineSwitches Transpose(int mode) {
  OCLPipelineSwitches switches;
  switches.TransposeSize = mode;
  return switches;
}

using Names = std::vector<std::string>;

/// One edge case: the passes between two markers, exactly.
struct SegmentRow {
  const char* name;
  Inputs in;
  // Both markers are found at their first match, the last one counted from after the first. A pass
  // that occurs several times, such as the sub-group call resolver, therefore ends the segment at
  // its nearest occurrence.
  const char* first;
  const char* last;
  // Includes both markers. An entry with a '<' also pins the parameters, while a bare name accepts
  // whatever parameters the pass is printed with.
  Names expected;
};

// The reference from which the O1 and O3 lists are derived, so a change to the common part of the
// standard list is made once. The entry "inline<only-mandatory>" carries its parameter to pin that
// the mandatory inliner comes before the ordinary one.
const Names kStandardO2 = {
    "deadargelim", "globalopt", "ipsccp", "instsimplify", "instcombine", "simplifycfg",
    "inferattrs", "sroa", "early-cse", "instsimplify", "instcombine", "jump-threading",
    "correlated-propagation", "simplifycfg", "instcombine", "tailcallelim", "simplifycfg",
    "reassociate", "loop-rotate", "licm", "instcombine", "instsimplify", "indvars",
    "loop-deletion", "inline<only-mandatory>", "inline", "loop-unroll", "sroa", "instcombine", "instsimplify",
    "gvn", "memcpyopt", "sccp", "instcombine", "jump-threading", "correlated-propagation", "dse",
    "adce", "simplifycfg", "instcombine", "strip-dead-prototypes", "constmerge", "mergereturn"};

// Removes the first occurrence of each name, and the name has to be in the list because erasing
// the end iterator is undefined. The names dropped by the rows occur once in their lists, so no
// second copy stays behind.
Names Without(Names names, std::initializer_list<const char*> drop) {
  for (const char* d : drop)
    names.erase(std::find(names.begin(), names.end(), d));
  return names;
}

// Inserts after the first occurrence of the named pass, which has to be present. Adding
// "argpromotion" after "inferattrs" gives "inferattrs", "argpromotion", "sroa".
Names Inserted(Names names, const char* after, std::initializer_list<const char*> add) {
  auto at = std::find(names.begin(), names.end(), after) + 1;
  names.insert(at, add.begin(), add.end());
  return names;
}

// The rows hold copies of their inputs and names, so they stay valid after the local lists and
// switches used to build them are gone.
std::vector<SegmentRow> SegmentRows() {
  const OCLPipelineSwitches emulationOff = [] {
    OCLPipelineSwitches s;
    s.EnableSubGroupEmulation = false;
    return s;
  }();
  // Both settings are needed for the vectoriser at O0: another row sets a transpose mode alone at
  // O0 and still expects the scalar path.
  const OCLPipelineSwitches o0Vectorization = [] {
    OCLPipelineSwitches s;
    s.EnableO0Vectorization = true;
    s.TransposeSize = 8;
    return s;
  }();
  // The eleven passes from the group built-ins to the barrier pass, with sub-group emulation on.
  // With emulation off the sg-emu passes and the implicit ids leave this stretch, while the
  // sub-group call resolver stays.
  const Names barrierO0 = {"sycl-kernel-group-builtin",
                           "sycl-kernel-barrier-in-function",
                           "sycl-kernel-sg-emu-builtin",
                           "sycl-kernel-sg-emu-barrier-propagate",
                           "sycl-kernel-sg-emu-barrier-simplify",
                           "sycl-kernel-implicit-gid",
                           "sycl-kernel-sg-emu-value-widen",
                           "sycl-kernel-sg-emu-loop-construct",
                           "sycl-kernel-resolve-sub-group-wi-call",
                           "sycl-kernel-split-on-barrier",
                           "sycl-kernel-barrier"};
  // At O2 the same passes with duplicate-barrier removal and cross-barrier
  // reduction among them, a scalar-to-mask replacement and clean-up before
  // and aggregate splitting after.
  Names barrierO2 = {"sycl-kernel-replace-scalar-with-mask", "sycl-kernel-resolve-sub-group-wi-call",
                     "dce", "simplifycfg", "mem2reg"};
  // The inner insertion is made first. Duplicate removal lands behind the barrier-in-function pass
  // and the reduction behind the split, which turns the eleven passes into thirteen.
  const Names barrierO2Core =
      Inserted(Inserted(barrierO0, "sycl-kernel-barrier-in-function",
                        {"sycl-kernel-remove-duplicated-barrier"}),
               "sycl-kernel-split-on-barrier", {"sycl-kernel-reduce-cross-barrier-values"});
  // The full list is then 5 clean-up passes, 13 core passes and 1 final split, 19 in all. The rows
  // cut it by these positions: the first 5, then from index 5 up to but not including the last.
  // Changing the prefix means changing the 5 in those rows.
  barrierO2.insert(barrierO2.end(), barrierO2Core.begin(), barrierO2Core.end());
  // Left out of the row that runs up to the barrier pass and checked by a row of its own, which
  // also shows what follows the sub-pipeline.
  barrierO2.push_back("sroa<preserve-cfg>");
  // The fullest form of the path: OpenCL C at O2, mode -1, with the cost model. Rows for other
  // settings take passes away from it with Without, so a pass added here is expected in those rows
  // too.
  const Names vectorPathO2 = {"sycl-kernel-sin-cos-fold",
                              "replace-with-math-library-functions",
                              "mergereturn",
                              "simplifycfg",
                              "instcombine",
                              "gvn-hoist",
                              "dce",
                              "sycl-kernel-reqd-sub-group-size",
                              "sycl-kernel-set-vf",
                              "sycl-kernel-vector-variant-lowering",
                              "sycl-kernel-create-simd-variant-propagation",
                              "sycl-kernel-sg-size-collector",
                              "sycl-kernel-sg-size-collector-indirect",
                              "require",
                              "sycl-kernel-vec-clone",
                              "sycl-kernel-vector-variant-fillin",
                              "sycl-kernel-update-call-attrs",
                              "mem2reg",
                              "lower-switch",
                              "loop-simplify",
                              "lcssa",
                              "licm",
                              "vpo-cfg-restructuring",
                              "vplan-vec",
                              "sycl-kernel-postvec",
                              "vpo-directive-cleanup",
                              "instcombine",
                              "simplifycfg",
                              "mem2reg",
                              "adce",
                              "sycl-kernel-vec-kernel-elim",
                              "sycl-kernel-convert-vplan-mask"};
  // Each row covers one stretch and says nothing of passes outside its markers. Neighbouring
  // stretches therefore often share a marker, so that a pass slipped in at the seam is noticed by
  // one of them.
  return {
      {"materialisation of an OpenCL C module on 64-bit Linux", At(2),
       "sycl-kernel-target-ext-type-lower", "sycl-kernel-coerce-types",
       {"sycl-kernel-target-ext-type-lower", "name-anon-globals", "sycl-kernel-equalizer",
        "sycl-kernel-externalize-global-variables", "sycl-kernel-coerce-types"}},
      {"materialisation of a SYCL module", With(At(2), [](Inputs& in) { in.kind = Kind::SYCL; }),
       "sycl-kernel-target-ext-type-lower", "name-anon-globals",
       {"sycl-kernel-target-ext-type-lower", "spirv-to-ocl20",
        "sycl-kernel-remove-devicelib-assert-fallback", "name-anon-globals"}},
      {"64-bit Windows coerces the Windows way",
       With(At(2), [](Inputs& in) { in.triple = "x86_64-pc-windows-msvc"; }),
       "sycl-kernel-externalize-global-variables", "sycl-kernel-set-prefer-vector-width",
       {"sycl-kernel-externalize-global-variables", "sycl-kernel-coerce-win64-types",
        "sycl-kernel-set-prefer-vector-width"}},
      {"a 32-bit triple is not coerced", With(At(2), [](Inputs& in) { in.triple = "i686-pc-linux"; }),
       "sycl-kernel-externalize-global-variables", "sycl-kernel-set-prefer-vector-width",
       {"sycl-kernel-externalize-global-variables", "sycl-kernel-set-prefer-vector-width"}},
      {"O0 pre-check, CL1.2", At(0), "sycl-kernel-set-prefer-vector-width",
       "sycl-kernel-detect-recursion",
       {"sycl-kernel-set-prefer-vector-width", "sycl-kernel-add-function-attrs",
        "sycl-kernel-resolve-var-tid-call", "sycl-kernel-sg-remap-wi-call",
        "sycl-kernel-builtin-call-to-inst", "sycl-kernel-detect-recursion"}},
      {"O0 pre-check, CL3.0", With(At(0), [](Inputs& in) { in.kind = Kind::CL30; }),
       "sycl-kernel-set-prefer-vector-width", "sycl-kernel-detect-recursion",
       {"sycl-kernel-set-prefer-vector-width", "sycl-kernel-linear-id-resolver",
        "sycl-kernel-add-function-attrs", "sycl-kernel-resolve-var-tid-call",
        "sycl-kernel-sg-remap-wi-call", "sycl-kernel-builtin-call-to-inst",
        "sycl-kernel-detect-recursion"}},
      {"-cl-opt-disable over \"sycl-optlevel\" 3 is O0",
       With(At(3), [](Inputs& in) { in.disableOpt = true; }), "sycl-kernel-set-prefer-vector-width",
       "sycl-kernel-detect-recursion",
       {"sycl-kernel-set-prefer-vector-width", "sycl-kernel-add-function-attrs",
        "sycl-kernel-resolve-var-tid-call", "sycl-kernel-sg-remap-wi-call",
        "sycl-kernel-builtin-call-to-inst", "sycl-kernel-detect-recursion"}},
      {"O1 function group A promotes", At(1), "sycl-kernel-add-function-attrs",
       "sycl-kernel-resolve-var-tid-call",
       {"sycl-kernel-add-function-attrs", "simplifycfg", "mem2reg", "instcombine",
        "instsimplify", "sycl-kernel-resolve-var-tid-call"}},
      {"O3 function group A splits aggregates", At(3), "sycl-kernel-add-function-attrs",
       "sycl-kernel-resolve-var-tid-call",
       {"sycl-kernel-add-function-attrs", "simplifycfg", "sroa<modify-cfg>", "instcombine",
        "instsimplify", "sycl-kernel-resolve-var-tid-call"}},
      {"CL3.0 at O2: linear ids and function group B",
       With(At(2), [](Inputs& in) { in.kind = Kind::CL30; }), "sycl-kernel-internalize-func",
       "sycl-kernel-builtin-call-to-inst",
       {"sycl-kernel-internalize-func", "sycl-kernel-linear-id-resolver",
        "sycl-kernel-add-function-attrs", "simplifycfg", "sroa", "instcombine", "instsimplify",
        "sycl-kernel-resolve-var-tid-call", "sycl-kernel-sg-remap-wi-call", "mem2reg",
        "infer-address-spaces", "sycl-kernel-builtin-call-to-inst"}},
      {"SYCL with relaxed math adds fast-math flags",
       With(At(2), [](Inputs& in) {
         // Both changes are needed. Relaxed math in an OpenCL C module does not add this pass, as
         // the test over all module kinds confirms.
         in.kind = Kind::SYCL;
         in.relaxed = true;
       }),
       "sycl-kernel-set-prefer-vector-width", "sycl-kernel-internalize-func",
       {"sycl-kernel-set-prefer-vector-width", "sycl-kernel-add-fast-math",
        "sycl-kernel-internalize-func"}},
      {"standard list at O2", At(2), "sycl-kernel-builtin-call-to-inst",
       "sycl-kernel-detect-recursion",
       [&] {
         // The neighbouring passes are added at both ends, so the row also proves that nothing
         // stands between them and the standard list.
         Names n = kStandardO2;
         n.insert(n.begin(), "sycl-kernel-builtin-call-to-inst");
         n.push_back("sycl-kernel-detect-recursion");
         return n;
       }()},
      {"standard list at O1: no argpromotion, gvn, globaldce, constmerge", At(1), "deadargelim",
       "mergereturn", Without(kStandardO2, {"gvn", "constmerge"})},
      {"standard list at O3: all four", At(3), "deadargelim", "mergereturn",
       Inserted(Inserted(kStandardO2, "inferattrs", {"argpromotion"}), "strip-dead-prototypes",
                {"globaldce"})},
      {"unroll factor 2 adds the runtime-unroll pass",
       With(At(2), [](Inputs& in) { in.unrollFactor = 2; }), "inline", "sroa",
       {"inline", "inline", "loop-unroll<no-partial;no-runtime;O2>",
        "loop-unroll<no-partial;runtime;O2>", "sroa"}},
      {"stage 1 at O2", At(2), "invalidate<sycl-kernel-indirect-call-analysis>",
       "sycl-kernel-deduce-max-dim",
       {"invalidate<sycl-kernel-indirect-call-analysis>", "require",
        "sycl-kernel-infer-argument-alias", "mergereturn",
        "sycl-kernel-inst-to-func-call", "sycl-kernel-math-func-select",
        "sycl-kernel-half-mad-promotion", "sycl-kernel-duplicate-called-kernels",
        "sycl-kernel-analysis", "simplifycfg",
        "sycl-kernel-wg-loop-bound", "dce", "simplifycfg", "sycl-kernel-deduce-max-dim"}},
      {"stage 1 of a SYCL module at O0", With(At(0), [](Inputs& in) { in.kind = Kind::SYCL; }),
       "invalidate<sycl-kernel-indirect-call-analysis>", "sycl-kernel-analysis",
       {"invalidate<sycl-kernel-indirect-call-analysis>", "require",
        "sycl-kernel-resolve-matrix-fill", "sycl-kernel-resolve-matrix-wi-slice",
        "mergereturn", "sycl-kernel-inst-to-func-call", "sycl-kernel-math-func-select",
        "sycl-kernel-duplicate-called-kernels", "sycl-kernel-analysis"}},
      {"every mode takes the scalar road until kernels can be vectorised", At(2),
       "sycl-kernel-deduce-max-dim", "sycl-kernel-resolve-sub-group-wi-call",
       {"sycl-kernel-deduce-max-dim", "sycl-kernel-reqd-sub-group-size", "sycl-kernel-set-vf",
        "sycl-kernel-resolve-sub-group-wi-call"}},
      {"vectoriser path, mode -1, OpenCL C at O2",
       With(At(2), [](Inputs& in) { in.switches = Transpose(-1); }), "sycl-kernel-deduce-max-dim",
       "sycl-kernel-resolve-sub-group-wi-call",
       [&] {
         // Framed in the same way: the path starts directly after the dimension pass and is
         // followed directly by the invalidation and the sub-group call resolver.
         Names n = vectorPathO2;
         n.insert(n.begin(), "sycl-kernel-deduce-max-dim");
         // Written with its parameter, so the row fails if a different analysis is invalidated at
         // this point.
         n.push_back("invalidate<sycl-kernel-indirect-call-analysis>");
         n.push_back("sycl-kernel-resolve-sub-group-wi-call");
         return n;
       }()},
      {"vectoriser path, mode 8: no vector-kernel elimination",
       With(At(2), [](Inputs& in) { in.switches = Transpose(8); }), "sycl-kernel-sin-cos-fold",
       "sycl-kernel-convert-vplan-mask", Without(vectorPathO2, {"sycl-kernel-vec-kernel-elim"})},
      {"vectoriser path of a SYCL module: no dimension analysis, no elimination",
       With(At(2), [](Inputs& in) {
         // Mode -1 in an OpenCL C module keeps the elimination pass, so its absence here is due to
         // the module kind and not to the mode.
         in.kind = Kind::SYCL;
         in.switches = Transpose(-1);
       }),
       "sycl-kernel-sin-cos-fold", "sycl-kernel-convert-vplan-mask",
       Without(vectorPathO2, {"require", "sycl-kernel-vec-kernel-elim"})},
      {"vectoriser path without the cost model: no elimination",
       With(At(2), [](Inputs& in) {
         // The order matters: Transpose returns a fresh set of switches, and assigning it second
         // would wipe out the cost-model switch.
         in.switches = Transpose(-1);
         in.switches.DisableVPlanCostModel = true;
       }),
       "sycl-kernel-sin-cos-fold", "sycl-kernel-convert-vplan-mask",
       Without(vectorPathO2, {"sycl-kernel-vec-kernel-elim"})},
      {"vectoriser path with profiling runs profiling twice",
       With(At(2), [](Inputs& in) {
         // This row sees the profiling pass that comes before the vectoriser. The one in stage 3
         // is pinned by the row that turns on streaming and profiling together.
         in.switches = Transpose(8);
         in.profiling = true;
       }),
       "sycl-kernel-deduce-max-dim", "sycl-kernel-sin-cos-fold",
       {"sycl-kernel-deduce-max-dim", "sycl-kernel-profiling-info", "sycl-kernel-sin-cos-fold"}},
      {"O0 vectorisation: from the required sub-group size, groups E and F reduced",
       With(At(0), [&](Inputs& in) { in.switches = o0Vectorization; }), "sycl-kernel-analysis",
       "sycl-kernel-resolve-sub-group-wi-call",
       {"sycl-kernel-analysis", "sycl-kernel-reqd-sub-group-size", "sycl-kernel-set-vf",
        "sycl-kernel-vector-variant-lowering", "sycl-kernel-create-simd-variant-propagation",
        "sycl-kernel-sg-size-collector", "sycl-kernel-sg-size-collector-indirect", "require",
        "sycl-kernel-vec-clone", "sycl-kernel-vector-variant-fillin",
        "sycl-kernel-update-call-attrs", "vpo-cfg-restructuring", "vplan-vec",
        "sycl-kernel-postvec", "vpo-directive-cleanup", "sycl-kernel-convert-vplan-mask",
        "invalidate<sycl-kernel-indirect-call-analysis>", "sycl-kernel-resolve-sub-group-wi-call"}},
      {"O0 without O0 vectorisation skips the vectoriser whatever the mode",
       With(At(0), [](Inputs& in) { in.switches = Transpose(-1); }), "sycl-kernel-analysis",
       "sycl-kernel-resolve-sub-group-wi-call",
       {"sycl-kernel-analysis", "sycl-kernel-reqd-sub-group-size", "sycl-kernel-set-vf",
        "sycl-kernel-resolve-sub-group-wi-call"}},
      {"O0 function group G, ids and loops", At(0), "sycl-kernel-set-vf",
       "sycl-kernel-group-builtin",
       {"sycl-kernel-set-vf", "sycl-kernel-resolve-sub-group-wi-call",
        "sycl-kernel-prevent-div-crashes", "sycl-kernel-implicit-gid",
        "sycl-kernel-wgloop-creator", "invalidate<sycl-kernel-indirect-call-analysis>",
        "sycl-kernel-indirect-call-lowering", "mergereturn", "sycl-kernel-group-builtin"}},
      {"O2 stage 3 up to the barrier passes, streaming and profiling",
       With(At(2), [](Inputs& in) {
         // Having both on in one row fixes their relative order: the profiling pass comes before
         // the add-nt-attr pass, and both stand between jump threading and the implicit ids.
         in.streaming = true;
         in.profiling = true;
       }),
       "sycl-kernel-set-vf", "sycl-kernel-replace-scalar-with-mask",
       {"sycl-kernel-set-vf", "sycl-kernel-resolve-sub-group-wi-call", "loop-unroll",
        "sycl-kernel-optimize-idiv-and-irem", "sycl-kernel-prevent-div-crashes", "instcombine",
        "gvn", "vector-combine", "jump-threading", "sycl-kernel-profiling-info",
        "sycl-kernel-add-nt-attr", "sycl-kernel-implicit-gid", "sycl-kernel-wgloop-creator",
        "invalidate<sycl-kernel-indirect-call-analysis>", "sycl-kernel-indirect-call-lowering", "dce",
        "simplifycfg", "mergereturn",
        "sycl-kernel-replace-scalar-with-mask"}},
      {"SYCL at O2 without the matrix features: layout without transposition",
       With(At(2), [](Inputs& in) { in.kind = Kind::SYCL; }), "sycl-kernel-set-vf",
       "sycl-kernel-resolve-sub-group-wi-call",
       {"sycl-kernel-set-vf", "sycl-kernel-resolve-matrix-layout",
        "sycl-kernel-resolve-sub-group-wi-call"}},
      {"barrier sub-pipeline at O0", At(0), "sycl-kernel-group-builtin", "sycl-kernel-barrier",
       barrierO0},
      {"barrier sub-pipeline at O2", At(2), "sycl-kernel-replace-scalar-with-mask", "mem2reg",
       Names(barrierO2.begin(), barrierO2.begin() + 5)},
      {"barrier sub-pipeline at O2, to its end", At(2), "sycl-kernel-group-builtin",
       "sycl-kernel-barrier", Names(barrierO2.begin() + 5, barrierO2.end() - 1)},
      {"the O2 barrier sub-pipeline ends with its own aggregate splitting", At(2),
       "sycl-kernel-barrier", "sycl-kernel-builtin-licm",
       {"sycl-kernel-barrier", "sroa<preserve-cfg>", "loop-simplify", "licm",
        "sycl-kernel-builtin-licm"}},
      {"the O0 barrier sub-pipeline ends with the barrier pass", At(0), "sycl-kernel-barrier",
       "sycl-kernel-add-implicit-args", {"sycl-kernel-barrier", "sycl-kernel-add-implicit-args"}},
      {"emulation off at O0",
       With(At(0), [&](Inputs& in) { in.switches = emulationOff; }), "sycl-kernel-group-builtin",
       "sycl-kernel-barrier",
       {"sycl-kernel-group-builtin", "sycl-kernel-barrier-in-function",
        "sycl-kernel-resolve-sub-group-wi-call", "sycl-kernel-split-on-barrier",
        "sycl-kernel-barrier"}},
      {"emulation off at O2",
       With(At(2), [&](Inputs& in) { in.switches = emulationOff; }),
       "sycl-kernel-remove-duplicated-barrier", "sycl-kernel-split-on-barrier",
       {"sycl-kernel-remove-duplicated-barrier", "sycl-kernel-resolve-sub-group-wi-call",
        "sycl-kernel-split-on-barrier"}},
      {"O0 kernel ABI, CL1.2: no inliner", At(0), "sycl-kernel-add-implicit-args", "zemyx-debug",
       {"sycl-kernel-add-implicit-args", "sycl-kernel-resolve-wi-call",
        "sycl-kernel-local-buffers", "sycl-kernel-private-to-heap", "sycl-kernel-builtin-import",
        "sycl-kernel-builtin-call-to-inst",
        "sycl-kernel-prevent-div-crashes", "sycl-kernel-prepare-args", "zemyx-debug"}},
      {"O0 kernel ABI, CL3.0, relaxed, -g: always-inliner and callbacks",
       With(At(0), [](Inputs& in) {
         // Three effects that do not depend on each other: the kind brings the always-inliner and
         // the callback pass, relaxed math its own pass right after the barrier, and debug
         // information puts thread-local globals in the place of implicit parameters.
         in.kind = Kind::CL30;
         in.relaxed = true;
         in.debug = true;
       }),
       "sycl-kernel-barrier", "zemyx-debug",
       {"sycl-kernel-barrier", "sycl-kernel-relaxed-math", "sycl-kernel-add-tls-globals",
        "sycl-kernel-resolve-wi-call", "sycl-kernel-local-buffers", "sycl-kernel-private-to-heap",
        "sycl-kernel-builtin-import", "sycl-kernel-builtin-call-to-inst",
        "sycl-kernel-prevent-div-crashes", "always-inline",
        "sycl-kernel-patch-callback-args", "sycl-kernel-prepare-args", "zemyx-debug"}},
      {"an empty built-in list imports nothing",
       With(At(2), [](Inputs& in) { in.builtins = false; }), "sycl-kernel-private-to-heap",
       "inline<only-mandatory>", {"sycl-kernel-private-to-heap", "inline<only-mandatory>"}},
      {"O2 kernel ABI to the end", At(2), "sycl-kernel-builtin-import", "zemyx-debug",
       {"sycl-kernel-builtin-import", "sycl-kernel-internalize-global-variables",
        "sycl-kernel-builtin-call-to-inst",
        "sycl-kernel-prevent-div-crashes", "inline<only-mandatory>", "inline", "deadargelim",
        "argpromotion",
        "instcombine", "dse", "adce", "simplifycfg", "instcombine", "mem2reg", "licm",
        "loop-idiom", "loop-deletion", "sycl-kernel-prepare-args", "globalopt", "globaldce",
        "dce", "simplifycfg", "instcombine", "dse", "early-cse", "gvn", "loop-unroll",
        "zemyx-debug"}},
      {"-cl-denorms-are-zero at O2: the fma fix-up after every other pass",
       With(At(2), [](Inputs& in) { in.denormalsZero = true; }), "sycl-kernel-prepare-args",
       "zemyx-debug",
       {"sycl-kernel-prepare-args", "globalopt", "globaldce", "dce", "simplifycfg", "instcombine",
        "dse", "early-cse", "gvn", "loop-unroll", "sycl-kernel-flushed-fma-fixup", "zemyx-debug"}},
      {"-cl-denorms-are-zero at O0", With(At(0), [](Inputs& in) { in.denormalsZero = true; }),
       "sycl-kernel-prepare-args", "zemyx-debug",
       {"sycl-kernel-prepare-args", "sycl-kernel-flushed-fma-fixup", "zemyx-debug"}},
  };
}

// A wrong segment is recorded and the loop goes on, so one run shows all rows that differ. Inputs
// that give no passes at all end the test.
TEST(OptimizerOCL, PassesAndTheirOrderForEachLevelModuleConfigurationAndOption) {
  for (const SegmentRow& row : SegmentRows()) {
    const Built built = Build(row.in);
    ASSERT_FALSE(built.passes.empty()) << row.name;
    // The expected list is also handed to Segment, which needs it to decide where parameters are
    // kept. The whole pipeline is printed on failure because a segment alone does not show where a
    // pass went.
    EXPECT_EQ(Segment(built.passes, row.first, row.last, row.expected), row.expected)
        << row.name << "\n"
        << built.pipeline;
  }
}

// A program with debug information keeps the implicit values in
// thread-local globals unless a function pointer may cross between it and
// another program: it calls through a pointer or a table, or a function of
// it other than a kernel has its address taken. Then it passes them as
// parameters, as the other program does.
TEST(OptimizerOCL, DebugProgramsMeetingFunctionPointersPassTheImplicitValuesAsParameters) {
  // The last member is the expected outcome: true for thread-local globals, false for parameters.
  // The row without debug information shows that parameters are used there in any case, and the
  // row with the kernel's own address that a kernel does not count as such a function.
  const struct {
    const char* what;
    bool debug;
    const char* more;
    bool threadLocal;
  } rows[] = {
      {"-g", true, "", true},
      {"-g, a function called through pointers", true,
       "define void @h() #1 {\n  ret void\n}\nattributes #1 = { \"referenced-indirectly\" }\n",
       false},
      {"-g, a call through a pointer", true,
       "define void @c(ptr %f) {\n  call void %f()\n  ret void\n}\n", false},
      {"-g, a call through a table", true,
       "declare i32 @__zemyx_indirect_call_i32(ptr, i32)\n"
       "define i32 @t(ptr %t) {\n  %r = call i32 @__zemyx_indirect_call_i32(ptr %t, i32 1)\n"
       "  ret i32 %r\n}\n",
       false},
      {"-g, the address of an internal function kept", true,
       "@slot = global ptr @h\ndefine internal void @h() {\n  ret void\n}\n", false},
      {"-g, the address of the kernel kept", true, "@slot = global ptr @k\n", true},
      {"no -g, a function called through pointers", false,
       "define void @h() #1 {\n  ret void\n}\nattributes #1 = { \"referenced-indirectly\" }\n",
       false},
  };
  // Run at O0 and at O2, since the choice must not depend on the level.
  for (const auto& row : rows)
    for (int level : {0, 2}) {
      Inputs in = At(level);
      in.debug = row.debug;
      in.more = row.more;
      const Built built = Build(in);
      const std::string name = std::string(row.what) + " at O" + std::to_string(level);
      ASSERT_FALSE(built.passes.empty()) << name;
      // The two passes are alternatives, so the second check is the negation of the first: having
      // both, or neither, fails the row.
      EXPECT_EQ(built.has("sycl-kernel-add-tls-globals"), row.threadLocal) << name;
      EXPECT_EQ(built.has("sycl-kernel-add-implicit-args"), !row.threadLocal) << name;
    }
}

// Whole-pipeline facts of the same builder: what a level or a module kind
// never gets, and what the first and last passes are.
TEST(OptimizerOCL, WholePipelineFacts) {
  // Four levels, three kinds and debug information off and on make 24 pipelines.
  for (int level : {0, 1, 2, 3})
    for (Kind kind : {Kind::CL12, Kind::CL30, Kind::SYCL})
      for (bool debug : {false, true}) {
        Inputs in = At(level);
        in.kind = kind;
        in.debug = debug;
        // Switched on for all combinations, so that a missing fast-math pass below can only be put
        // down to the module kind.
        in.relaxed = true;
        const Built built = Build(in);
        const std::string name = "O" + std::to_string(level) + " kind " +
                                 std::to_string(static_cast<int>(kind)) + (debug ? " -g" : "");
        ASSERT_FALSE(built.passes.empty()) << name;
        // First subscripts are lowered, what no pass of the pipeline lowers
        // is refused, fake loads and container markers go.
        ASSERT_GE(built.passes.size(), 5u) << name;
        // The size check above is an assertion because the five subscripts from here on would
        // otherwise read past the end of a short list.
        EXPECT_EQ(Name(built.passes[0]), "lower-subscript") << name;
        EXPECT_EQ(Name(built.passes[1]), "DirectiveRegionLoweringStandIn") << name;
        EXPECT_EQ(Name(built.passes[2]), "cleanup-fakeloads") << name;
        EXPECT_EQ(Name(built.passes[3]), "std-container-opt") << name;
        EXPECT_EQ(Name(built.passes[4]), "sycl-kernel-target-ext-type-lower") << name;
        // Compares the full printed text, while the count by name further down ignores parameters.
        // Together they say that argument preparation occurs once and is printed without
        // parameters.
        EXPECT_EQ(
            std::count(built.passes.begin(), built.passes.end(), "sycl-kernel-prepare-args"), 1)
            << name;
        EXPECT_EQ(Name(built.passes.back()), "zemyx-debug") << name;
        EXPECT_EQ(built.count("sycl-kernel-detect-recursion"), 1) << name;
        EXPECT_EQ(built.count("sycl-kernel-prepare-args"), 1) << name;
        // Two unequal booleans mean exactly one of the passes is there. Here debug information
        // alone decides which, because these modules add no function whose address is taken and no
        // indirect call.
        EXPECT_NE(built.has("sycl-kernel-add-tls-globals"), built.has("sycl-kernel-add-implicit-args"))
            << name;
        EXPECT_EQ(built.has("sycl-kernel-add-tls-globals"), debug) << name;
        const bool sycl = kind == Kind::SYCL;
        EXPECT_EQ(built.has("spirv-to-ocl20"), sycl) << name;
        EXPECT_EQ(built.has("sycl-kernel-remove-devicelib-assert-fallback"), sycl) << name;
        // Holds in this form only because relaxed math is on in all these inputs.
        EXPECT_EQ(built.has("sycl-kernel-add-fast-math"), sycl) << name;
        EXPECT_EQ(built.has("sycl-kernel-patch-callback-args"), kind != Kind::CL12) << name;
        if (level == 0) {
          EXPECT_FALSE(built.has("inline")) << name;
          EXPECT_FALSE(built.has("deadargelim")) << name;
          EXPECT_FALSE(built.has("globaldce")) << name;
          EXPECT_FALSE(built.has("sycl-kernel-internalize-func")) << name;
          EXPECT_EQ(built.has("always-inline"), kind != Kind::CL12) << name;
          // One is the resolver after the vectorisation factor is set, the other sits inside the
          // barrier sub-pipeline. The optimised levels have a third in the clean-up before the
          // group built-ins.
          EXPECT_EQ(built.count("sycl-kernel-resolve-sub-group-wi-call"), 2) << name;
        } else {
          EXPECT_FALSE(built.has("always-inline")) << name;
          // Two pairs of the mandatory and the ordinary inliner, one in the standard list and one
          // after the built-ins are imported. The count by bare name takes in both forms.
          EXPECT_EQ(built.count("inline"), 4) << name;
          EXPECT_EQ(built.count("sycl-kernel-resolve-sub-group-wi-call"), 3) << name;
        }
        EXPECT_FALSE(built.has("slp-vectorizer")) << name;
        EXPECT_FALSE(built.has("loop-vectorize")) << name;
      }
}

// The standard list's counts: four instsimplify, seven instcombine, four
// simplifycfg, two each of jump threading, value propagation and SROA.
TEST(OptimizerOCL, StandardListCounts) {
  const Built built = Build(At(2));
  // With no expected list Segment returns bare names, which is why plain equality is enough for
  // counting. The segment stops at the first mergereturn, so the clean-up passes of the later
  // kernel stages are not counted.
  std::vector<std::string> list = Segment(built.passes, "deadargelim", "mergereturn", {});
  auto count = [&](const char* name) { return std::count(list.begin(), list.end(), name); };
  EXPECT_EQ(count("instsimplify"), 4);
  EXPECT_EQ(count("instcombine"), 7);
  EXPECT_EQ(count("simplifycfg"), 4);
  EXPECT_EQ(count("jump-threading"), 2);
  EXPECT_EQ(count("correlated-propagation"), 2);
  EXPECT_EQ(count("sroa"), 2);
}

// The kernel asks for level 3, so an optimiser that follows the attribute reports O3 and one told
// to disable optimisation reports O0.
const char* const kLevelModule = R"(
target triple = "x86_64-pc-linux-gnu"
define spir_kernel void @k(ptr addrspace(1) %p) #0 {
  ret void
}
attributes #0 = { "sycl-optlevel"="3" }
)";

// The level is decided once, from the module as it came: a kernel that gains
// another level afterwards changes nothing; RunForO0 only at O0 with O0
// vectorisation.
TEST(OptimizerOCL, LevelIsFixedAtConstructionAndRunForO0FollowsIt) {
  // The first two members are inputs and the last two the expected results. The third case asks
  // for O0 vectorisation at O3 and expects RunForO0 to stay false.
  struct Case {
    bool disableOpt;
    bool o0Vectorization;
    bool o0;
    bool runForO0;
  } cases[] = {
      {true, false, true, false},
      {true, true, true, true},
      {false, true, false, false},
      {false, false, false, false},
  };
  for (const Case& c : cases) {
    llvm::LLVMContext context;
    auto module = ParseIR(kLevelModule, context);
    ASSERT_TRUE(module);
    llvm::SmallVector<llvm::Module*, 2> builtins;
    zemyx::OptimizerConfig config;
    config.m_DisableOpt = c.disableOpt;
    OCLPipelineSwitches switches;
    switches.EnableO0Vectorization = c.o0Vectorization;
    OptimizerOCL optimizer(*module, builtins, config, switches);
    // With optimisation on the kernel now says 0, so reading the module again would give O0, while
    // the checks below still want O3. With it off the attribute keeps the value 3 and the level
    // must stay O0.
    module->getFunction("k")->addFnAttr("sycl-optlevel", c.disableOpt ? "3" : "0");
    EXPECT_EQ(optimizer.getLevel() == llvm::OptimizationLevel::O0, c.o0);
    EXPECT_EQ(optimizer.getLevel() == llvm::OptimizationLevel::O3, !c.o0);
    // The settings below belong to a built pipeline, so one is built before they are read. Its
    // text is not needed here.
    optimizer.describePipeline();
    const VectorizerSettings& settings = optimizer.getVectorizerSettings();
    EXPECT_EQ(settings.RunForO0, c.runForO0)
        << "disable " << c.disableOpt << " o0-vectorization " << c.o0Vectorization;
    EXPECT_FALSE(settings.RunForSycl);
    // An assertion, so that the test stops here instead of calling a handler that was not set.
    ASSERT_TRUE(settings.VecErrorHandler);
    llvm::Function* k = module->getFunction("k");
    // The handler records the failure on the function itself: kind 0 becomes "Bailout" and kind 2
    // "Fatal". The second call replaces the value left by the first, since a function holds one
    // value for an attribute name.
    settings.VecErrorHandler(*k, 0);
    EXPECT_EQ(k->getFnAttribute("vector-variant-failure").getValueAsString(), "Bailout");
    settings.VecErrorHandler(*k, 2);
    EXPECT_EQ(k->getFnAttribute("vector-variant-failure").getValueAsString(), "Fatal");
  }
}

// A recursive call chain: one "error: " entry naming the function, the
// passes after the recursion check still run (the arguments are prepared),
// and the optimiser reports the failure.
TEST(OptimizerOCL, RecursionFailsTheBuildAfterThePipelineRanToItsEnd) {
  // The two settings go through different pass lists before the recursion check, so each has to
  // reach it with the recursion still in place.
  for (bool disableOpt : {true, false}) {
    llvm::LLVMContext context;
    // The store after the recursive call keeps that call out of tail position. Without it the
    // tailcallelim pass, which runs before the check at O2, could turn the recursion into a loop
    // and leave nothing to report.
    auto module = ParseIR(R"(
target triple = "x86_64-pc-linux-gnu"
define spir_func void @f(ptr addrspace(1) %p, i32 %n) {
  %c = icmp eq i32 %n, 0
  br i1 %c, label %done, label %again
again:
  %m = sub i32 %n, 1
  call spir_func void @f(ptr addrspace(1) %p, i32 %m)
  store i32 %n, ptr addrspace(1) %p
  br label %done
done:
  ret void
}
define spir_kernel void @k(ptr addrspace(1) %p, i32 %n) #0 {
  call spir_func void @f(ptr addrspace(1) %p, i32 %n)
  ret void
}
attributes #0 = { "sycl-optlevel"="2" }
)",
                          context);
    ASSERT_TRUE(module);
    llvm::SmallVector<llvm::Module*, 2> builtins;
    zemyx::OptimizerConfig config;
    config.m_DisableOpt = disableOpt;
    std::string log;
    llvm::raw_string_ostream stream(log);
    OptimizerOCL optimizer(*module, builtins, config, OCLPipelineSwitches());
    // Returns normally although the build fails; the failure shows in hasFatalError and in the
    // log. The string can be read at once because raw_string_ostream does not buffer.
    optimizer.Optimize(stream);
    EXPECT_TRUE(optimizer.hasFatalError());
    EXPECT_NE(log.find("error: Unsupported recursive call in function:\n  f\n"), std::string::npos)
        << log;
    // The function name stands on a line of its own after the message, so counting the lines that
    // begin with "error: " counts entries and not lines of text. Each comparison adds 0 or 1.
    std::istringstream lines(log);
    int errors = 0;
    for (std::string line; std::getline(lines, line);)
      errors += line.rfind("error: ", 0) == 0;
    EXPECT_EQ(errors, 1) << log;
    // The kernel has the runner's entry signature: the passes after the
    // check ran to the argument preparation.
    llvm::Function* k = module->getFunction("k");
    // Looked up by name after the run, since a pass may have put a new function in the kernel's
    // place. The kernel was written with two parameters, so a count of three shows that its
    // signature was changed.
    ASSERT_TRUE(k);
    EXPECT_EQ(k->arg_size(), 3u) << (disableOpt ? "O0" : "O2");
  }
}

// With an empty built-in list nothing is imported: either pipeline runs to
// its end and the built-in the kernel calls fails the JIT's lookup by name.
TEST(OptimizerOCL, WithoutBuiltinsABuiltinCallFailsTheLookupByName) {
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig compilerConfig;
  // Keeps the compiler from bringing in built-ins of its own; the empty list passed to the
  // optimiser further down does the same for the pipeline.
  compilerConfig.loadBuiltins = false;
  CPUCompiler compiler(compilerConfig);
  for (bool typeOne : {false, true}) {
    SCOPED_TRACE(typeOne ? "type 1" : "type 0");
    // The name is the mangled form of acosh(float): 5 letters, then f for the parameter. The
    // result is stored through %p, so the call is not dead code and has to reach the JIT as an
    // unresolved symbol.
    auto module = ParseIR(R"(
target triple = "x86_64-pc-linux-gnu"
declare spir_func float @_Z5acoshf(float)
define spir_kernel void @k(ptr addrspace(1) %p) #0 {
  %x = load float, ptr addrspace(1) %p
  %y = call spir_func float @_Z5acoshf(float %x)
  store float %y, ptr addrspace(1) %p
  ret void
}
attributes #0 = { "sycl-optlevel"="2" }
!sycl.kernels = !{!0}
!0 = !{ptr @k}
)",
                          *compiler.getLLVMContext());
    ASSERT_TRUE(module);
    std::unique_ptr<llvm::TargetMachine> machine(compiler.GetTargetMachine(module.get()));
    ASSERT_TRUE(machine);
    // Taken from the machine that later goes to the JIT, because adding a module whose data layout
    // differs from the JIT's own is an error.
    module->setDataLayout(machine->createDataLayout());
    llvm::SmallVector<llvm::Module*, 2> builtins;
    zemyx::OptimizerConfig config;
    // A borrowed pointer: the unique_ptr above keeps ownership until the machine is handed to the
    // JIT.
    config.m_TargetMachine = machine.get();
    std::unique_ptr<Optimizer> optimizer;
    if (typeOne)
      optimizer = std::make_unique<OptimizerOCL>(*module, builtins, config, OCLPipelineSwitches());
    else
      optimizer = std::make_unique<OptimizerLTO>(*module, builtins, config);
    std::string log;
    llvm::raw_string_ostream stream(log);
    optimizer->Optimize(stream);
    // The unresolved built-in is not an optimiser failure; it has to surface at the lookup further
    // down.
    ASSERT_FALSE(optimizer->hasFatalError()) << log;
    // Destroyed while module and machine are still in place. Both are moved into the JIT below,
    // and the optimiser has been working with references to them.
    optimizer.reset();
    auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
    // The session reports what it could not find; the lookup, what failed.
    std::string error;
    jit->getExecutionSession().setErrorReporter(
        [&error](llvm::Error e) { error += llvm::toString(std::move(e)) + "\n"; });
    // An llvm::Error converts to true on failure, so this asserts success. Adding works although
    // the callee is missing, because code is compiled and symbols are resolved when something is
    // looked up.
    ASSERT_FALSE(jit->addIRModule(
        llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
    // Asking for the kernel triggers its compilation and linking, and this is where the missing
    // symbol makes it fail.
    auto address = jit->lookup("k");
    ASSERT_FALSE(address);
    // Taking the error also marks it as handled, which LLVM demands before an Expected holding a
    // failure is destroyed.
    error += llvm::toString(address.takeError());
    EXPECT_NE(error.find("Symbols not found: [ _Z5acoshf ]"), std::string::npos) << error;
  }
}

// Registers the host's own target only, so the lookup of the x86-64 triple depends on the host. A
// null result is possible and callers have to check for it.
std::unique_ptr<llvm::TargetMachine> X86Machine() {
  llvm::InitializeNativeTarget();
  const llvm::Triple triple("x86_64-pc-linux-gnu");
  std::string error;
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
  if (!target)
    return nullptr;
  // The call returns a raw pointer that the caller owns. The baseline processor name and the empty
  // feature string keep the machine independent of the processor the test runs on.
  return std::unique_ptr<llvm::TargetMachine>(
      target->createTargetMachine(triple, "x86-64", "", llvm::TargetOptions(), std::nullopt));
}

std::string Text(const llvm::Module& module) {
  std::string text;
  llvm::raw_string_ostream stream(text);
  module.print(stream, nullptr);
  return text;
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    ++count;
  return count;
}

// A clang -g module through SPIR: its variables are described by
// dereferences in address spaces ("DW_OP_constu 0, DW_OP_swap,
// DW_OP_xderef"); none is left after the hand-assembled pipeline at O0 and
// at O2 and after the default pipeline at O0, and the debug information
// itself stays.
TEST(OptimizerOCL, LeavesNoAddressSpaceDereferenceInDebugExpressions) {
  std::unique_ptr<llvm::TargetMachine> machine = X86Machine();
  ASSERT_TRUE(machine);
  // typeOne picks the optimiser class, the hand-assembled pipeline or the default one, and
  // disableOpt decides between O0 and the level on the kernels.
  struct Case {
    const char* name;
    bool typeOne;
    bool disableOpt;
  } cases[] = {{"type 1 O0", true, true}, {"type 1 O2", true, false}, {"default O0", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    llvm::LLVMContext context;
    auto module = ParseIR(BackendTest::ReadFixture("debug_xderef.ll"), context);
    ASSERT_TRUE(module);
    // Proves that the fixture really contains such dereferences; otherwise the count of zero after
    // the run would mean nothing.
    ASSERT_GT(Occurrences(Text(*module), "DW_OP_xderef"), 3u);
    // Triple and data layout are replaced with the machine's, so that the passes and the machine
    // given in the configuration agree about the target.
    module->setTargetTriple(machine->getTargetTriple());
    module->setDataLayout(machine->createDataLayout());
    // All kernels get level 2, so the O0 in a case's name comes from disableOpt alone.
    for (llvm::Function& F : *module)
      if (F.getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
        F.addFnAttr("sycl-optlevel", "2");
    llvm::SmallVector<llvm::Module*, 2> builtins;
    zemyx::OptimizerConfig config;
    config.m_DisableOpt = c.disableOpt;
    config.m_TargetMachine = machine.get();
    std::string log;
    llvm::raw_string_ostream stream(log);
    std::unique_ptr<Optimizer> optimizer;
    if (c.typeOne)
      optimizer = std::make_unique<OptimizerOCL>(*module, builtins, config, OCLPipelineSwitches());
    else
      optimizer = std::make_unique<OptimizerLTO>(*module, builtins, config);
    optimizer->Optimize(stream);
    EXPECT_FALSE(optimizer->hasFatalError()) << log;
    const std::string text = Text(*module);
    EXPECT_EQ(Occurrences(text, "DW_OP_xderef"), 0u) << text;
    // The list of compile units is still there, so the dereferences were not removed simply by
    // stripping the debug information.
    EXPECT_NE(text.find("!llvm.dbg.cu"), std::string::npos);
    // Asked at O0 only, where variables stay in memory. At O2 promotion to registers replaces
    // declare records with value records, so their presence cannot be required there.
    if (c.disableOpt) {
      EXPECT_NE(text.find("#dbg_declare("), std::string::npos) << text;
    }
  }
}

} // namespace

// Entries of their own: the command line sets "-verify-each-pass" and
// "-debug-pass-manager".
namespace {

/// The pass manager's log of one run over `text` (stderr of this process).
std::string RunLogged(const char* text, int expensiveMemOpts) {
  BackendTest::StartBackend();
  llvm::LLVMContext context;
  auto module = ParseIR(text, context);
  // An empty log makes both callers fail, since each also looks for a line that any complete run
  // prints.
  if (!module)
    return "";
  llvm::SmallVector<llvm::Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  config.m_ExpensiveMemOpts = expensiveMemOpts;
  // Receives the build log, which is not looked at here; the pass manager writes its own lines to
  // stderr.
  std::string log;
  llvm::raw_string_ostream stream(log);
  OptimizerOCL optimizer(*module, builtins, config, OCLPipelineSwitches());
  // Started after the optimiser is constructed, so the captured text belongs to the run. A capture
  // must be ended by GetCapturedStderr before another can begin, so no return may be placed
  // between the two.
  testing::internal::CaptureStderr();
  optimizer.Optimize(stream);
  return testing::internal::GetCapturedStderr();
}

// A loop that loads through one pointer argument and stores through another, which gives the
// memory passes a reason to ask whether the two may overlap.
const char* const kMemoryKernel = R"(
target triple = "x86_64-pc-linux-gnu"
define spir_kernel void @copy(ptr addrspace(1) %in, ptr addrspace(1) %out, i64 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %next, %loop ]
  %src = getelementptr i32, ptr addrspace(1) %in, i64 %i
  %v = load i32, ptr addrspace(1) %src
  %dst = getelementptr i32, ptr addrspace(1) %out, i64 %i
  store i32 %v, ptr addrspace(1) %dst
  %next = add i64 %i, 1
  %done = icmp eq i64 %next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
attributes #0 = { "sycl-optlevel"="2" }
)";

// Every pass of the whole pipeline is followed by a verification of what it
// ran on.
TEST(OptimizerOCLVariant, VerifiesTheModuleAfterEveryPass) {
  BackendTest::StartBackend();
  // Both switches must be on for the log to be usable: without verification there are no
  // "Verifying" lines, and without pass logging no "Running pass" lines. Asserting them tells a
  // wrong command line from a missing verification.
  ASSERT_TRUE(Optimizer::getVerifyEachPass());
  ASSERT_EQ(Optimizer::getDebugPM(), 1u);
  const std::string log = RunLogged(kMemoryKernel, 0);
  std::istringstream lines(log);
  std::vector<std::string> unverified;
  // Holds the last pass that has not been verified yet. With the lines run A, verify, run B, run
  // C, the arrival of C finds B still pending and records it.
  std::string pending;
  size_t passes = 0;
  for (std::string line; std::getline(lines, line);) {
    // The inliner's wrapper is verified through the passes it runs.
    if (line.rfind("Running pass: ", 0) == 0 &&
        line.find("ModuleInlinerWrapperPass") == std::string::npos) {
      if (!pending.empty())
        unverified.push_back(pending);
      pending = line;
      ++passes;
    } else if (line.rfind("Verifying ", 0) == 0) {
      // Any verification line settles the pending pass; the unit named in it is not compared.
      pending.clear();
    }
  }
  // The last pass has no following "Running pass" line that could expose it, so it is checked
  // after the loop.
  if (!pending.empty())
    unverified.push_back(pending);
  // Without this lower bound an empty or truncated log would pass, because it has no unverified
  // pass either.
  EXPECT_GT(passes, 100u) << log;
  // The message, and with it unverified[0], is evaluated only when the expectation fails, and then
  // the list has at least one entry.
  EXPECT_TRUE(unverified.empty()) << unverified.size() << " unverified, first: " << unverified[0];
  EXPECT_NE(log.find("Running pass: Zemyx_DebugPass"), std::string::npos);
}

// Bit 0 of the expensive-memory setting adds the kernel alias analysis to
// the alias pipeline of every function pass.
TEST(OptimizerOCLVariant, ExpensiveMemorySettingOneAsksTheKernelAliasAnalysis) {
  // Bit 0 is set in 1 and 3 and clear in 0 and 2. Setting 2 shows that a non-zero value alone is
  // not enough.
  for (int setting : {0, 1, 2, 3}) {
    const std::string log = RunLogged(kMemoryKernel, setting);
    EXPECT_EQ(log.find("Running analysis: SYCLAliasAnalysis") != std::string::npos,
              (setting & 1) != 0)
        << "setting " << setting;
    // Required for all four settings: it shows that alias analysis was run and logged, so the
    // missing kernel analysis under 0 and 2 is a real absence.
    EXPECT_NE(log.find("Running analysis: AAManager"), std::string::npos);
  }
}

} // namespace
