//===- BuiltinHarness.h - Runs OpenCL C test kernels over the built-ins ---===//
//
// Compiles an OpenCL C test file with Clang 22 for spir64, links it with a
// tier's built-in bitcode and the shared bitcode (only what it needs),
// rewrites the result as the built-in import does, retargets it to x86-64
// with the tier's generic processor and features, and JIT-compiles it with
// ORC so that its kernels can be called on host buffers.
//
//===----------------------------------------------------------------------===//

#pragma once

#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <memory>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Tests
{

struct BuiltinTier
{
    std::string suffix;       ///< "a1" ... "a5"
    int cpu;                  ///< processor id of the tier
    unsigned callingConv;     ///< convention of the vector-math entry points
    unsigned floatsPerVector; ///< register width in floats
};

/// The five 64-bit tiers.
const std::vector<BuiltinTier>& AllTiers();

/// True when this host can run code built for the tier; otherwise `why`
/// names a missing feature.
bool HostRunsTier(const BuiltinTier& tier, std::string& why);

/// The tiers this host runs, in table order.
std::vector<const BuiltinTier*> RunnableTiers();
/// The first tier this host runs, or null: for forms that do not depend on
/// the tier (the shared file's), one tier shows them.
const BuiltinTier* FirstRunnableTier();

/// Folder of the built-in library files.
std::string BuiltinLibraryDir();

/// Compiles OpenCL C source to spir64 bitcode bytes (Clang 22, CL3.0, every
/// feature, -O2). Fails the current test on a compiler error.
std::string CompileOpenCL(const std::string& source, const std::string& extraFlags = "");

/// Loads a bitcode file lazily into `ctx`.
std::unique_ptr<llvm::Module> LoadBitcodeFile(const std::string& path, llvm::LLVMContext& ctx);

/// A JIT-compiled test module for one tier.
class TierJIT
{
public:
    /// Builds the JIT; on failure `error` is set and Lookup returns null.
    /// With `optimize`, the O2 pipeline runs over the linked module first, as
    /// the kernel compiler's does after the import (benchmarks); the tests
    /// skip it to stay fast.
    TierJIT(const BuiltinTier& tier, const std::string& bitcode, bool optimize = false);
    /// JIT-compiles an x86-64 module as it is (no library linked, no
    /// rewrite), with the tier's processor and vector-math library.
    TierJIT(const BuiltinTier& tier, std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> ctx);
    /// The same, through the code generator the kernel compiler runs: our
    /// code-generation passes (the math-library mapping among them) under
    /// the tier's settings, the command line's otherwise.
    struct WithCodeGenLayer
    {
    };
    TierJIT(const BuiltinTier& tier, std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> ctx,
            WithCodeGenLayer);
    ~TierJIT();

    const std::string& Error() const { return m_error; }
    void* Lookup(const std::string& name);

private:
    void Build(const BuiltinTier& tier, std::unique_ptr<llvm::Module> module, std::unique_ptr<llvm::LLVMContext> ctx,
               bool optimize, bool quickCodegen, bool codeGenLayer = false);

    std::unique_ptr<llvm::orc::LLJIT> m_jit;
    std::string m_error;
};

/// The ranges the kernel runner publishes per worker for the generic-address
/// casts: the running group's local memory, the work-items' private memory
/// and the worker's stack, each [begin, end) (private: in either of the last
/// two; the tests leave the stack range empty). Every TierJIT binds "__zemyx_address_space_ranges" to a
/// function answering the calling thread's copy of this record.
struct AddressRanges
{
    uint64_t localBegin = 0, localEnd = 0;
    uint64_t privateBegin = 0, privateEnd = 0;
    uint64_t stackBegin = 0, stackEnd = 0;
};
/// The calling thread's record, as the test sets it before calling a kernel.
AddressRanges& ThreadAddressRanges();

/// Rewrites a linked module as the built-in import does for `tier` and
/// retargets it to x86-64. Exposed for the tests of the rewrite itself.
void RewriteForTier(llvm::Module& module, const BuiltinTier& tier);

} // namespace Zemyx::OpenCL::Tests
