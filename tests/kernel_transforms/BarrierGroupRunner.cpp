//===- BarrierGroupRunner.cpp - Kernels with barriers, one group at a time ===//

#include "BarrierGroupRunner.h"

#include "metadata/KernelMetadataAPI.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace llvm;

namespace barrier_run {

namespace {

/// The group being run, as the host functions answer it.
struct GroupState {
  // Borrowed, not copied: enterGroup stores the caller's address, so that NDRange has to outlive
  // every query made for the group. It is null until the first enterGroup on a thread, and the
  // host functions dereference it unchecked.
  const NDRange *Range = nullptr;
  Dims GroupId{};
  // Held apart from Range->Local because enterGroup works it out for each group; the enqueued-size
  // query answers from Range->Local instead.
  Dims LocalSize{};
  void *SpecialBuffer = nullptr;
};
// One copy per thread, so groups can run side by side, but enterGroup must be called on the same
// thread that then runs the kernel.
thread_local GroupState group;

// A dimension of 3 or more is answered without touching the group: 1 for sizes and counts, 0 for
// ids and offsets.
uint64_t hostLocalSize(uint32_t d) { return d < 3 ? group.LocalSize[d] : 1; }
uint64_t hostEnqueuedLocalSize(uint32_t d) { return d < 3 ? group.Range->Local[d] : 1; }
uint64_t hostGlobalSize(uint32_t d) { return d < 3 ? group.Range->Global[d] : 1; }
uint64_t hostGlobalOffset(uint32_t d) { return d < 3 ? group.Range->Offset[d] : 0; }
uint64_t hostGroupId(uint32_t d) { return d < 3 ? group.GroupId[d] : 0; }
uint64_t hostNumGroups(uint32_t d) { return d < 3 ? geometry::numGroups(*group.Range, d) : 1; }
uint32_t hostWorkDim() { return group.Range->WorkDim; }
// Multiplies by the enqueued size, not this group's own, because every earlier group in the
// dimension is full. Group 2 with local size 8 and offset 3 starts at 2 * 8 + 3 = 19.
uint64_t hostBaseGlobalId(uint32_t d) {
  return d < 3 ? group.GroupId[d] * group.Range->Local[d] + group.Range->Offset[d] : 0;
}
void *hostSpecialBuffer() { return group.SpecialBuffer; }

} // namespace

const char *const BarrierChain =
    "sycl-kernel-equalizer,sycl-kernel-linear-id-resolver,"
    "sycl-kernel-resolve-var-tid-call,sycl-kernel-analysis,"
    "sycl-kernel-deduce-max-dim,sycl-kernel-barrier-in-function,"
    "sycl-kernel-remove-duplicated-barrier,sycl-kernel-split-on-barrier,"
    "sycl-kernel-reduce-cross-barrier-values,sycl-kernel-barrier";

// Call before running kernel code for a group; it replaces all the state the host functions read
// on this thread.
void enterGroup(const NDRange &R, const Dims &GroupId, void *SpecialBuffer) {
  group.Range = &R;
  group.GroupId = GroupId;
  for (unsigned d = 0; d < 3; ++d)
    group.LocalSize[d] = geometry::groupLocalSize(R, d, GroupId[d]);
  group.SpecialBuffer = SpecialBuffer;
}

namespace {

/// A geometry query of the kernel code, the host function that answers it
/// and its IR signature.
struct Query {
  const char *Name;
  // Must differ from Name: Name gets a body in the IR, while HostName stays a declaration that the
  // JIT resolves to Host.
  const char *HostName;
  const void *Host;
  const char *Result;
  // Null for a query that takes no argument.
  const char *Parameter;
};

// Host is an untyped pointer, so nothing checks these signatures: i64 and i32 have to match the
// uint64_t and uint32_t of the host functions by hand.
const Query Queries[] = {
    {"_Z14get_local_sizej", "__group_local_size",
     reinterpret_cast<const void *>(&hostLocalSize), "i64", "i32"},
    {"_Z23get_enqueued_local_sizej", "__group_enqueued_local_size",
     reinterpret_cast<const void *>(&hostEnqueuedLocalSize), "i64", "i32"},
    {"_Z15get_global_sizej", "__group_global_size",
     reinterpret_cast<const void *>(&hostGlobalSize), "i64", "i32"},
    {"_Z17get_global_offsetj", "__group_global_offset",
     reinterpret_cast<const void *>(&hostGlobalOffset), "i64", "i32"},
    {"_Z12get_group_idj", "__group_group_id",
     reinterpret_cast<const void *>(&hostGroupId), "i64", "i32"},
    {"_Z14get_num_groupsj", "__group_num_groups",
     reinterpret_cast<const void *>(&hostNumGroups), "i64", "i32"},
    {"_Z12get_work_dimv", "__group_work_dim", reinterpret_cast<const void *>(&hostWorkDim),
     "i32", nullptr},
    {"get_base_global_id.", "__group_base_global_id",
     reinterpret_cast<const void *>(&hostBaseGlobalId), "i64", "i32"},
    {"get_special_buffer.", "__group_special_buffer",
     reinterpret_cast<const void *>(&hostSpecialBuffer), "ptr", nullptr},
};

/// Definitions of the queries `M` calls. Each calls its host function,
/// which (like the loads of the run-time record the queries become in the
/// full pipeline) does not synchronise and may move out of the work-item
/// loops once inlined.
std::string queryDefinitions(const Module &M) {
  std::string text;
  raw_string_ostream out(text);
  out << "target datalayout = \"" << M.getDataLayoutStr() << "\"\n"
      << "target triple = \"" << M.getTargetTriple().str() << "\"\n";
  for (const Query &q : Queries) {
    // Queries the module never names get no definition.
    if (!M.getFunction(q.Name))
      continue;
    std::string parameter = q.Parameter ? std::string(q.Parameter) + " %d" : "";
    std::string argument = q.Parameter ? std::string(q.Parameter) + " %d" : "";
    // memory(none) lets calls be merged or moved, which holds only while the answers stay fixed,
    // so enterGroup must not run in the middle of a kernel call.
    out << "declare " << q.Result << " @" << q.HostName << "(" << (q.Parameter ? q.Parameter : "")
        << ") nounwind willreturn memory(none)\n"
        << "define " << q.Result << " @\"" << q.Name << "\"(" << parameter
        << ") alwaysinline nounwind willreturn memory(none) {\n"
        << "  %r = call " << q.Result << " @" << q.HostName << "(" << argument << ")\n"
        << "  ret " << q.Result << " %r\n}\n";
  }
  return text;
}

/// Runs `Pipeline` over `M`; an error text, empty when it worked.
std::string runChecked(Module &M, const std::string &Pipeline,
                       const KernelTransformsOptions &Options = {}) {
  harness::PassRun run = harness::runPasses(M, Pipeline, Options);
  // Diagnostics from a run that saw no error are dropped, and the run counts as a success.
  if (run.PipelineError.empty() && !run.SawError)
    return "";
  std::string error = run.PipelineError;
  for (const std::string &diagnostic : run.Diagnostics)
    error += "\n" + diagnostic;
  return error;
}

} // namespace

// The result is never null; failures are reported through its Error, which the caller must check
// before using the kernels.
std::unique_ptr<CompiledKernels> compileKernels(const std::string &Path,
                                                bool Optimised,
                                                const std::string &LibraryPath) {
  auto result = std::make_unique<CompiledKernels>();
  // Declared before the modules so that on an early return they are destroyed first, while their
  // context still exists.
  auto context = std::make_unique<LLVMContext>();
  SMDiagnostic error;
  std::unique_ptr<Module> M = parseIRFile(Path, error, *context);
  if (!M) {
    result->Error = "cannot read " + Path;
    return result;
  }
  std::unique_ptr<Module> library;
  KernelTransformsOptions options;
  if (!LibraryPath.empty()) {
    // Parsed into the same context as M, since IR can't be shared between modules of different
    // contexts.
    library = parseIRFile(LibraryPath, error, *context);
    if (!library) {
      result->Error = "cannot read " + LibraryPath;
      return result;
    }
    // Only a raw pointer is passed on; library keeps ownership and lives until the function
    // returns.
    options.BuiltinModules.push_back(library.get());
  }
  // The built-in import brings in the per-item collectives, as the pipeline
  // does after the barrier passes.
  std::string chain = std::string("sycl-kernel-group-builtin,") + BarrierChain;
  if (library)
    chain += ",sycl-kernel-builtin-import";
  result->Error = runChecked(*M, Optimised ? "default<O2>," + chain : "always-inline," + chain,
                             options);
  if (!result->Error.empty())
    return result;
  // Read after the barrier passes have run and before M is moved into the JIT.
  for (Function *kernel : SYCLKernelMetadataAPI::KernelList(M.get()).getList())
    result->BufferSize[kernel->getName().str()] =
        SYCLKernelMetadataAPI::KernelInternalMetadataAPI(kernel).BarrierBufferSize.get();

  // Built after the chain, so that query calls the passes leave or add are covered and the passes
  // themselves see no query bodies.
  std::unique_ptr<Module> queries =
      parseAssemblyString(queryDefinitions(*M), error, *context);
  // linkModules returns true on failure.
  if (!queries || Linker::linkModules(*M, std::move(queries))) {
    result->Error = "cannot define the geometry queries";
    return result;
  }
  // A second round inlines the query wrappers just linked in, which the first could not see.
  if (Optimised) {
    result->Error = runChecked(*M, "default<O2>");
    if (!result->Error.empty())
      return result;
  }
  std::string invalid;
  raw_string_ostream invalidStream(invalid);
  if (verifyModule(*M, &invalidStream)) {
    result->Error = "invalid module: " + invalid;
    return result;
  }

  if (!result->Jit.error().empty()) {
    result->Error = result->Jit.error();
    return result;
  }
  // Every host symbol is defined before the module that refers to them is added, whether or not
  // this module uses it.
  for (const Query &q : Queries)
    if (std::string failed = result->Jit.defineSymbol(q.HostName, q.Host); !failed.empty()) {
      result->Error = failed;
      return result;
    }
  // The context goes along because the module depends on it; M is gone afterwards. An empty Error
  // here means success.
  result->Error = result->Jit.addModule(std::move(M), std::move(context));
  return result;
}

} // namespace barrier_run
