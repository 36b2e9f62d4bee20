#pragma once

// A back end for the device tests, written from the device interface alone:
// the three C entry points, a factory, a compilation service with scripted
// programs and kernels, an image service with a few formats and a runner that
// records what it runs. Tests steer it through BackendDoubleGetState.

#include "kernel_abi/KernelArgument.h"
#include "cl_dev_backend_api.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace BackendDouble
{

/// Kernel properties a test can set.
struct PropertiesValues
{
    unsigned int packCount = 16;
    size_t requiredWG[3] = {0, 0, 0};
    size_t privateMemory = 0;
    size_t maxSubGroupSize = 16;
    size_t implicitLocal = 0;
    size_t requiredNumSubGroups = 0;
    size_t requiredSubGroupSize = 0;
    size_t maxWorkGroupSize = 1024;
    bool isBlock = false;
    bool isTask = false;
    bool canUseGlobalWorkOffset = true;
    bool needSerializeWGs = false;
    bool nonUniform = true;
    std::string attributes;
};

/// One kernel of a scripted program.
struct ScriptedKernel
{
    std::string name;
    /// The argument records the device hands out.
    std::vector<llvm::KernelArgument> arguments;
    /// Reflection records (device kernel info 10); their texts must outlive
    /// the program. Empty: the device answers zeroed records.
    std::vector<cl_kernel_argument_info> argumentInfo;
    std::vector<unsigned int> memoryObjectIndexes;
    /// Bytes of the explicit arguments; 0: the end of the last record.
    size_t explicitArgSize = 0;
    PropertiesValues properties;
    /// Run for every work-group the runner runs, on the worker, with the
    /// argument buffer (explicit arguments, then UniformKernelArgs) and the
    /// group's id; empty: the group does nothing.
    std::function<void(const void* arguments, const size_t* groupId)> onRunGroup;
};

/// A program the double makes from the binary "script:" + its name.
struct ScriptedProgram
{
    std::vector<ScriptedKernel> kernels;
    bool buildFails = false;
    std::string buildLog;
    /// What the built program's code container holds.
    std::string binary = "ZEMYXBIN";
    /// Global variables; their texts must outlive the program.
    std::vector<cl_prog_gv> globals;
    size_t globalsTotalSize = 96;
    cl_dev_err_code finalizeResult = CL_DEV_SUCCESS;
};

struct State
{
    std::atomic<int> initCalls{0};
    std::atomic<int> terminateCalls{0};
    /// Init answers this (negative refuses).
    cl_dev_err_code initResult = CL_DEV_SUCCESS;
    cl_dev_err_code compilationServiceResult = CL_DEV_SUCCESS;
    cl_dev_err_code imageServiceResult = CL_DEV_SUCCESS;
    /// Option values the device's options object gave at the last init.
    int lastUnrollFactor = -100;
    int lastTransposeSize = -100;
    int lastPassManager = -100;
    std::atomic<int> buildCalls{0};
    std::atomic<int> dumpAsmCalls{0};
    std::atomic<int> dumpDisasmCalls{0};
    std::atomic<int> liveServices{0};
    std::atomic<int> livePrograms{0};
    std::atomic<int> imageObjects{0};
    std::atomic<int> runGroups{0};
    /// Properties given to every kernel the next programs create.
    PropertiesValues properties;
    /// Explicit-argument bytes of every kernel.
    size_t explicitArgSize = 40;
    std::atomic<int> finalizeCalls{0};

    /// Scripts by name; set them before the programs that use them are made.
    std::mutex scriptsMutex;
    std::map<std::string, ScriptedProgram> scripts;
    /// CheckProgramBinary also accepts binaries that begin with one of these
    /// (bitcode, containers); creating a program from them still fails.
    std::vector<std::string> acceptedBinaryPrefixes;
};

} // namespace BackendDouble

/// Binaries the double understands: "ok" builds, "fail" fails the build with
/// the log "scripted build failure", "reject" is refused by CreateProgram and
/// by CheckProgramBinary. Every such program has the kernels "alpha", "beta"
/// and the block kernel "block_invoke". "script:NAME" makes a program of
/// State::scripts[NAME].
extern "C" __attribute__((visibility("default"))) BackendDouble::State* BackendDoubleGetState();
