#pragma once

#include "FissionableDevice.h"
#include "KernelPrototype.h"
#include "SharedPtr.h"
#include "cl_device_api.h"

#include <CL/cl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// Where one device's build of a program stands. 0 is "not set": the state of
/// a new device program and of a link result before its link starts.
enum EDeviceProgramState : int32_t
{
    DEVICE_PROGRAM_STATE_NOT_SET = 0,
    DEVICE_PROGRAM_BUILTIN_KERNELS = 1,
    DEVICE_PROGRAM_SOURCE = 2,
    DEVICE_PROGRAM_COMPILING = 3,
    DEVICE_PROGRAM_COMPILED = 4,
    DEVICE_PROGRAM_COMPILE_FAILED = 5,
    DEVICE_PROGRAM_LINKING = 6,
    DEVICE_PROGRAM_LINKED = 7,
    DEVICE_PROGRAM_LINK_FAILED = 8,
    DEVICE_PROGRAM_LOADED_IR = 9,
    DEVICE_PROGRAM_SPIRV = 10,
    DEVICE_PROGRAM_BUILDING = 11,
    DEVICE_PROGRAM_BUILT = 12,
    DEVICE_PROGRAM_CUSTOM_BINARY = 13,
    DEVICE_PROGRAM_BUILD_FAILED = 14,
    DEVICE_PROGRAM_LIBRARY_KERNELS = 15,
};

/// What kind of program binary a byte string is (CheckProgramBinary).
enum cl_prog_binary_type : uint32_t
{
    CL_PROG_BIN_NONE = 0,
    /// Program container with a compiled object.
    CL_PROG_BIN_COMPILED_CONTAINER = 1,
    /// Program container with a library.
    CL_PROG_BIN_LIBRARY_CONTAINER = 2,
    /// Program container with a linked program or a cached executable.
    CL_PROG_BIN_EXECUTABLE_CONTAINER = 3,
    /// LLVM bitcode of any other target.
    CL_PROG_BIN_LLVM = 9,
    CL_PROG_BIN_SPIRV = 10,
    /// LLVM bitcode of the SPIR target for x86-64.
    CL_PROG_BIN_SPIR_X86_64 = 12,
};

/// The part of a program that belongs to one device: its build state, the
/// binary the framework holds, options and the framework's build log, the
/// device agent's program handle, the global variables once finalized and the
/// kernel argument information read lazily from the binary's IR.
///
/// Build tasks change the state, log, options, binary and handle while they
/// hold the device program (Acquire); queries read them from any thread.
/// The binary and the argument information share one mutex, so a query never
/// reads a binary that a build replaces; the log and options have their own.
class DeviceProgram
{
public:
    DeviceProgram() = default;
    /// Releases the device agent's program record when there is one.
    virtual ~DeviceProgram();

    DeviceProgram(const DeviceProgram&) = delete;
    DeviceProgram& operator=(const DeviceProgram&) = delete;

    /// Stores the device and caches its handle.
    void SetDevice(const SharedPtr<FissionableDevice>& device);
    const SharedPtr<FissionableDevice>& GetDevice() const { return m_device; }
    cl_device_id GetDeviceHandle() const { return m_deviceHandle; }

    cl_int SetStateInternal(EDeviceProgramState state);
    EDeviceProgramState GetStateInternal() const { return m_state.load(); }
    /// The OpenCL build status the state reports.
    cl_build_status GetBuildStatus() const;
    static cl_build_status BuildStatusOf(EDeviceProgramState state);

    /// Takes the device program for one build: false when another build
    /// holds it. Unacquire gives it back.
    bool Acquire();
    void Unacquire();

    /// Replaces the device agent's program record; the previous one is
    /// released on the device.
    cl_int SetDeviceHandleInternal(cl_dev_program handle);
    cl_dev_program GetDeviceHandleInternal() const { return m_deviceProgramHandle.load(); }

    /// Appends to the framework build log.
    cl_int SetBuildLogInternal(const char* text);
    cl_int ClearBuildLogInternal();
    /// Stores a copy of the options; null clears them.
    cl_int SetBuildOptionsInternal(const char* options);
    /// The stored options, "" when none. A copy: a build may replace them.
    std::string GetBuildOptionsInternal() const;

    /// Whether the bytes are a binary this device can take, and of which
    /// kind (`kind` may be null).
    bool CheckProgramBinary(size_t size, const void* bytes, cl_prog_binary_type* kind) const;
    /// Stores an application binary after checking it: 0, or
    /// CL_INVALID_BINARY (also written to `status` when given).
    cl_int SetBinary(size_t size, const void* bytes, cl_int* status);
    /// Stores a copy of a binary and its OpenCL binary type; the argument
    /// information is read again from it on the next query.
    cl_int SetBinaryInternal(size_t size, const void* bytes, cl_program_binary_type type);
    /// The binary or its size (clGetProgramInfo CL_PROGRAM_BINARIES and
    /// CL_PROGRAM_BINARY_SIZES for this device).
    cl_int GetBinary(size_t bufferSize, void* buffer, size_t* sizeOut) const;
    /// A copy of the framework-held binary (empty when none).
    std::vector<char> GetBinaryInternal() const;
    size_t GetBinarySizeInternal() const;
    cl_program_binary_type GetBinaryTypeInternal() const;
    bool IsBinaryAvailable(cl_program_binary_type type) const;

    /// clGetProgramBuildInfo for this device.
    cl_int GetBuildInfo(cl_program_build_info param, size_t valueSize, void* value,
                        size_t* sizeOut) const;

    cl_int GetNumKernels(cl_uint* count) const;
    /// With `names`, writes up to `count` kernel names into names[i] (each
    /// of sizes[i] bytes); without, writes each name's size with its NUL.
    cl_int GetKernelNames(char** names, size_t* sizes, size_t count) const;
    cl_int GetFunctionPointer(const char* name, cl_ulong* address) const;

    /// Reads the device's global variables into the map, by name and by
    /// host-access name. Called while finalizing.
    void CollectGlobalVariablePointers();
    /// The record of a variable by either of its names; false when none.
    bool FindGlobalVariable(const char* name, cl_prog_gv* out) const;
    /// Every (key, record) pair of the map.
    std::vector<std::pair<std::string, cl_prog_gv>> GetGlobalVariables() const;

    /// The argument records of a kernel, read from the binary's IR on the
    /// first query after a binary was stored: 0, or
    /// CL_KERNEL_ARG_INFO_NOT_AVAILABLE.
    cl_int queryKernelArgsInfo(const std::string& kernelName,
                               std::vector<SKernelArgumentInfo>& out);

private:
    /// Fills the argument information from the current binary; runs under
    /// m_binaryMutex.
    void initializeAllKernelArgsInfoFromIRData();
    IOCLDeviceAgent* Agent() const;

    std::atomic<EDeviceProgramState> m_state{DEVICE_PROGRAM_STATE_NOT_SET};
    SharedPtr<FissionableDevice> m_device;
    cl_device_id m_deviceHandle = nullptr;
    std::atomic<cl_dev_program> m_deviceProgramHandle{nullptr};

    /// Guards the log and the options.
    mutable std::mutex m_logMutex;
    /// The framework log with its one NUL; empty when there is none.
    std::vector<char> m_buildLog;
    std::unique_ptr<char[]> m_buildOptions;

    /// Guards the binary and the argument information.
    mutable std::mutex m_binaryMutex;
    std::unique_ptr<char[]> m_binary;
    size_t m_binarySize = 0;
    cl_program_binary_type m_binaryType = 0;
    std::unordered_map<std::string, std::vector<SKernelArgumentInfo>> m_kernelArgInfo;
    bool m_argInfoReady = false;

    /// Filled while finalizing, read afterwards.
    mutable std::mutex m_globalsMutex;
    std::map<std::string, cl_prog_gv> m_globalVariables;

    std::atomic<int64_t> m_acquireCount{0};
};

} // namespace Zemyx::OpenCL::Framework
