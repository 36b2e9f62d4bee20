/*
 * Keeps one program as it exists on one device: its state, its stored binary, its logs and
 * options, and the agent's handle once there is one. An application's binary enters through
 * SetBinary, which checks its bitcode, tells its kind and stores a copy; later queries are
 * answered from that copy or by the agent, depending on the state. The log and options share one
 * mutex, the binary, its type and the argument-info cache share a second, and the global variables
 * have a third. No function here holds two of these locks at once. State, handle and acquire count
 * are read and changed without a lock, by atomic operations.
 */
#include "DeviceProgram.h"

#include "FEConfigWrapper.h"
#include "ForeignBitcodeGate.h"
#include "ProgramIR.h"
#include "elf/CElfReader.h"

#include <CL/cl_ext.h>

#include <cstring>
#include <memory>
#include <string>

namespace Zemyx::OpenCL::Framework
{

namespace
{
// The first word of a SPIR-V module, and the same word with its bytes reversed: 07 23 02 03
// becomes 03 02 23 07.
constexpr uint32_t kSpirvMagic = 0x07230203;
constexpr uint32_t kSpirvMagicSwapped = 0x03022307;

/// A device failure of a build-log or global-size query as OpenCL sees it.
cl_int ProgramQueryError(cl_dev_err_code error)
{
    return error == CL_DEV_INVALID_PROGRAM_EXECUTABLE ? CL_INVALID_PROGRAM : CL_INVALID_VALUE;
}

/// What the bounded check made of the bitcode in a binary.
enum class BitcodeVerdict
{
    Sound,    // no bitcode, or bitcode the check passed
    Unsound,  // the check refused it
    Unjudged, // no check could run: the host lacked the resources
};

/// Checks `data` when it is bitcode, or a container of it, in a bounded
/// child that parses and verifies it. LLVM's bitcode reader is not hardened,
/// and a container's checksum says only that its bytes did not change by
/// accident, not who wrote them: the bitcode an application hands over is
/// checked before this process, or a device, reads it, and what fails is
/// refused here, at creation, whatever form it came in.
BitcodeVerdict CheckBinaryBitcode(const char* data, size_t size)
{
    llvm::StringRef bitcode;
    if (CLElfLib::CElfReader::IsValidElf64(data, size))
    {
        std::unique_ptr<CLElfLib::CElfReader, void (*)(CLElfLib::CElfReader*)> reader(
            CLElfLib::CElfReader::Create(data, size), &CLElfLib::CElfReader::Delete);
        const char* section = nullptr;
        size_t sectionSize = 0;
        // Sound means here only that there is no bitcode to judge; whether the container itself is
        // accepted is left to CheckProgramBinary.
        if (!reader || reader->GetSectionData(".ocl.ir", section, sectionSize) != 0)
            return BitcodeVerdict::Sound;
        // This is a view, not a copy, and it is used after the reader is deleted at the end of
        // this block. It relies on the section pointer leading into the caller's bytes and not
        // into memory the reader owns.
        bitcode = llvm::StringRef(section, sectionSize);
    }
    else if (size >= 2 && data[0] == 'B' && data[1] == 'C')
    {
        bitcode = llvm::StringRef(data, size);
    }
    else
    {
        return BitcodeVerdict::Sound;
    }
    std::string refusal;
    bool unjudged = false;
    // The refusal text goes no further than this function. The unjudged flag is what separates a
    // check that could not run from one that said no.
    if (ClangFE::CheckForeignBitcode(bitcode, ClangFE::FEConfigWrapper().ChildLimits(), refusal,
                                     &unjudged))
        return BitcodeVerdict::Sound;
    return unjudged ? BitcodeVerdict::Unjudged : BitcodeVerdict::Unsound;
}

/// The OpenCL binary type stored for each accepted binary kind; 0 for the
/// kinds SetBinary refuses.
cl_program_binary_type StoredTypeOf(cl_prog_binary_type kind)
{
    // CL_PROG_BIN_SPIRV falls to the default, so SetBinary refuses a SPIR-V module although
    // CheckProgramBinary recognizes it.
    switch (kind)
    {
    case CL_PROG_BIN_COMPILED_CONTAINER:
    case CL_PROG_BIN_SPIR_X86_64:
        return CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT;
    case CL_PROG_BIN_LIBRARY_CONTAINER:
        return CL_PROGRAM_BINARY_TYPE_LIBRARY;
    case CL_PROG_BIN_EXECUTABLE_CONTAINER:
        return CL_PROGRAM_BINARY_TYPE_EXECUTABLE;
    case CL_PROG_BIN_LLVM:
        return CL_PROGRAM_BINARY_TYPE_INTERMEDIATE;
    default:
        return 0;
    }
}
} // namespace

DeviceProgram::~DeviceProgram()
{
    // The object owns the agent's program. Exchanging the handle for null takes it out before the
    // release, so it is given back once.
    cl_dev_program handle = m_deviceProgramHandle.exchange(nullptr);
    if (handle)
        if (IOCLDeviceAgent* agent = Agent())
            agent->clDevReleaseProgram(handle);
}

// Null without a device, so each caller tests the result before using it.
IOCLDeviceAgent* DeviceProgram::Agent() const
{
    return m_device ? m_device->GetDeviceAgent() : nullptr;
}

// The device and its cached handle change together; setting one without the other would leave the
// handle of a previous device behind.
void DeviceProgram::SetDevice(const SharedPtr<FissionableDevice>& device)
{
    m_device = device;
    m_deviceHandle = device ? device->GetHandle() : nullptr;
}

// The store checks no transition, so the order of states is up to the callers.
cl_int DeviceProgram::SetStateInternal(EDeviceProgramState state)
{
    m_state.store(state);
    return CL_SUCCESS;
}

// The default covers the failed states and also any state not listed above it. A new state that is
// not an error needs its own case, or it reports CL_BUILD_ERROR.
cl_build_status DeviceProgram::BuildStatusOf(EDeviceProgramState state)
{
    switch (state)
    {
    case DEVICE_PROGRAM_BUILTIN_KERNELS:
    case DEVICE_PROGRAM_COMPILED:
    case DEVICE_PROGRAM_LINKED:
    case DEVICE_PROGRAM_BUILT:
    case DEVICE_PROGRAM_LIBRARY_KERNELS:
        return CL_BUILD_SUCCESS;
    case DEVICE_PROGRAM_SOURCE:
    case DEVICE_PROGRAM_LOADED_IR:
    case DEVICE_PROGRAM_SPIRV:
    case DEVICE_PROGRAM_CUSTOM_BINARY:
        return CL_BUILD_NONE;
    case DEVICE_PROGRAM_COMPILING:
    case DEVICE_PROGRAM_LINKING:
    case DEVICE_PROGRAM_BUILDING:
        return CL_BUILD_IN_PROGRESS;
    default:
        return CL_BUILD_ERROR;
    }
}

cl_build_status DeviceProgram::GetBuildStatus() const
{
    return BuildStatusOf(m_state.load());
}

// Tries once and never waits. The first caller moves the count from 0 to 1 and owns the program; a
// second sees 1, moves it to 2, puts it back to 1 and gets false.
bool DeviceProgram::Acquire()
{
    if (m_acquireCount.fetch_add(1) != 0)
    {
        m_acquireCount.fetch_sub(1);
        return false;
    }
    return true;
}

// Only for a caller whose Acquire returned true. An extra call would take the count away from 0,
// and the next Acquire on a free program would then fail.
void DeviceProgram::Unacquire()
{
    m_acquireCount.fetch_sub(1);
}

cl_int DeviceProgram::SetDeviceHandleInternal(cl_dev_program handle)
{
    // Takes ownership of the new handle and releases the one it replaces. Storing the same handle
    // again must not release it, since it is still in use; passing null just drops the old one.
    cl_dev_program previous = m_deviceProgramHandle.exchange(handle);
    if (previous && previous != handle)
        if (IOCLDeviceAgent* agent = Agent())
            agent->clDevReleaseProgram(previous);
    return CL_SUCCESS;
}

// Appends to the log and does not replace it; ClearBuildLogInternal starts a new one. With "ab"
// stored as 3 bytes, adding "cd" drops the old NUL and leaves "abcd" as 5 bytes. Null text changes
// nothing, while an empty text on an empty log leaves a single NUL.
cl_int DeviceProgram::SetBuildLogInternal(const char* text)
{
    if (!text)
        return CL_SUCCESS;
    const size_t length = std::strlen(text);
    std::lock_guard<std::mutex> lock(m_logMutex);
    // The log always ends in exactly one NUL, which its size counts.
    if (!m_buildLog.empty())
        m_buildLog.pop_back();
    m_buildLog.insert(m_buildLog.end(), text, text + length);
    m_buildLog.push_back('\0');
    return CL_SUCCESS;
}

cl_int DeviceProgram::ClearBuildLogInternal()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    // Swapping with an empty vector also frees the memory, which clear() need not do.
    std::vector<char>().swap(m_buildLog);
    return CL_SUCCESS;
}

cl_int DeviceProgram::SetBuildOptionsInternal(const char* options)
{
    // The copy is made before the lock is taken, so the allocation holds up no reader. Null
    // options are stored as null, and the getter gives an empty string for them.
    std::unique_ptr<char[]> copy;
    if (options)
    {
        const size_t size = std::strlen(options) + 1;
        copy.reset(new char[size]);
        std::memcpy(copy.get(), options, size);
    }
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_buildOptions = std::move(copy);
    return CL_SUCCESS;
}

// Returns a copy because the stored text is freed as soon as new options are set.
std::string DeviceProgram::GetBuildOptionsInternal() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_buildOptions ? std::string(m_buildOptions.get()) : std::string();
}

// Tells the kind from the leading bytes: ELF containers first, then raw bitcode, then SPIR-V. The
// kind can be written even when the answer turns out to be false, as when the agent refuses a
// bitcode, so it counts only after true. This takes no lock, which lets
// initializeAllKernelArgsInfoFromIRData call it while the binary mutex is held.
bool DeviceProgram::CheckProgramBinary(size_t size, const void* bytes,
                                       cl_prog_binary_type* kind) const
{
    if (!bytes || size == 0)
        return false;
    const char* data = static_cast<const char*>(bytes);
    if (CLElfLib::CElfReader::IsValidElf64(data, size))
    {
        // A container this platform wrote and that changed since is corrupt.
        if (CLElfLib::CElfReader::CheckChecksum(data, size) == CLElfLib::EChecksumState::Mismatch)
            return false;
        // Without a kind to fill in, the header type is not looked at and the agent is not asked.
        if (!kind)
            return true;
        const uint16_t type = reinterpret_cast<const CLElfLib::SElf64Header*>(data)->Type;
        switch (type)
        {
        case CLElfLib::EH_TYPE_OPENCL_OBJECTS:
            *kind = CL_PROG_BIN_COMPILED_CONTAINER;
            return true;
        case CLElfLib::EH_TYPE_OPENCL_LIBRARY:
            *kind = CL_PROG_BIN_LIBRARY_CONTAINER;
            return true;
        case CLElfLib::EH_TYPE_OPENCL_LINKED_OBJECTS:
            *kind = CL_PROG_BIN_EXECUTABLE_CONTAINER;
            return true;
        case CLElfLib::EH_TYPE_OPENCL_EXECUTABLE:
        {
            // A cached executable runs only where the device accepts it.
            *kind = CL_PROG_BIN_EXECUTABLE_CONTAINER;
            IOCLDeviceAgent* agent = Agent();
            return agent && CL_DEV_SUCCEEDED(agent->clDevCheckProgramBinary(size, bytes));
        }
        default:
            return false;
        }
    }
    if (size < 3)
        return false;
    if (data[0] == 'B' && data[1] == 'C')
    {
        // The target triple decides between the two bitcode kinds, so bitcode without one is
        // refused. Both kinds also need the agent's consent below.
        std::string triple;
        if (!ProgramIR::ReadBitcodeTriple(data, size, triple) || triple.empty())
            return false;
        if (kind)
            *kind =
                ProgramIR::IsSpirX86_64Triple(triple) ? CL_PROG_BIN_SPIR_X86_64 : CL_PROG_BIN_LLVM;
        IOCLDeviceAgent* agent = Agent();
        return agent && CL_DEV_SUCCEEDED(agent->clDevCheckProgramBinary(size, bytes));
    }
    // The magic takes four bytes and at least one more must follow. It is copied out because the
    // bytes may not be aligned for a uint32_t.
    if (size >= 5)
    {
        uint32_t magic = 0;
        std::memcpy(&magic, data, sizeof(magic));
        // The SPIR-V reader takes modules of either byte order.
        if (magic == kSpirvMagic || magic == kSpirvMagicSwapped)
        {
            if (kind)
                *kind = CL_PROG_BIN_SPIRV;
            return true;
        }
    }
    return false;
}

cl_int DeviceProgram::SetBinary(size_t size, const void* bytes, cl_int* status)
{
    cl_prog_binary_type kind = CL_PROG_BIN_NONE;
    // The gate first: telling the kinds apart reads a bitcode's header.
    const BitcodeVerdict verdict = bytes && size != 0
                                       ? CheckBinaryBitcode(static_cast<const char*>(bytes), size)
                                       : BitcodeVerdict::Unsound;
    // A binary the host gave no means to check is not thereby invalid.
    if (verdict == BitcodeVerdict::Unjudged)
    {
        if (status)
            *status = CL_OUT_OF_RESOURCES;
        return CL_OUT_OF_RESOURCES;
    }
    // The && keeps bitcode that failed the gate from being parsed here for its triple. A SPIR-V
    // module passes the gate as holding no bitcode and is recognized, but its stored type is 0, so
    // it ends as CL_INVALID_BINARY.
    const cl_program_binary_type type =
        verdict == BitcodeVerdict::Sound && CheckProgramBinary(size, bytes, &kind)
            ? StoredTypeOf(kind)
            : 0;
    if (type == 0)
    {
        if (status)
            *status = CL_INVALID_BINARY;
        return CL_INVALID_BINARY;
    }
    if (status)
        *status = CL_SUCCESS;
    return SetBinaryInternal(size, bytes, type);
}

// Stores without any check, so the type is the caller's word. Null bytes or a zero size clear the
// binary, but the type given is still stored.
cl_int DeviceProgram::SetBinaryInternal(size_t size, const void* bytes, cl_program_binary_type type)
{
    // The new copy is complete before the lock is taken, so a failed allocation leaves the old
    // binary in place. After the swaps, this pointer and the stale map hold the old contents,
    // which are freed only once the lock is released.
    std::unique_ptr<char[]> copy;
    if (bytes && size != 0)
    {
        copy.reset(new char[size]);
        std::memcpy(copy.get(), bytes, size);
    }
    else
    {
        size = 0;
    }
    std::unordered_map<std::string, std::vector<SKernelArgumentInfo>> stale;
    {
        std::lock_guard<std::mutex> lock(m_binaryMutex);
        m_binary.swap(copy);
        m_binarySize = size;
        m_binaryType = type;
        // The next query reads the new binary.
        stale.swap(m_kernelArgInfo);
        m_argInfoReady = false;
    }
    return CL_SUCCESS;
}

// Copies bytes and size under one lock. Asking for the size separately could give that of another
// binary if one is stored between the two calls.
std::vector<char> DeviceProgram::GetBinaryInternal() const
{
    std::lock_guard<std::mutex> lock(m_binaryMutex);
    return m_binary ? std::vector<char>(m_binary.get(), m_binary.get() + m_binarySize)
                    : std::vector<char>();
}

size_t DeviceProgram::GetBinarySizeInternal() const
{
    std::lock_guard<std::mutex> lock(m_binaryMutex);
    return m_binarySize;
}

cl_program_binary_type DeviceProgram::GetBinaryTypeInternal() const
{
    std::lock_guard<std::mutex> lock(m_binaryMutex);
    return m_binaryType;
}

cl_int DeviceProgram::GetBinary(size_t bufferSize, void* buffer, size_t* sizeOut) const
{
    // Two forms are valid: a buffer, or a size query with a null buffer, a zero buffer size and
    // somewhere to put the size. After this test a null buffer implies a non-null sizeOut, which
    // the branches below rely on when they write to it.
    if (!buffer && (!sizeOut || bufferSize != 0))
        return CL_INVALID_VALUE;
    switch (m_state.load())
    {
    case DEVICE_PROGRAM_COMPILED:
    case DEVICE_PROGRAM_LINKED:
    case DEVICE_PROGRAM_LOADED_IR:
    case DEVICE_PROGRAM_CUSTOM_BINARY:
    {
        std::lock_guard<std::mutex> lock(m_binaryMutex);
        if (!buffer)
        {
            *sizeOut = m_binarySize;
            return CL_SUCCESS;
        }
        // With 100 bytes stored, a buffer of 99 is refused and one of 100 or more receives exactly
        // 100. The size is not written in this form.
        if (bufferSize < m_binarySize)
            return CL_INVALID_VALUE;
        if (m_binarySize != 0)
            std::memcpy(buffer, m_binary.get(), m_binarySize);
        return CL_SUCCESS;
    }
    case DEVICE_PROGRAM_SOURCE:
        if (sizeOut)
            *sizeOut = 0;
        return CL_SUCCESS;
    // Once built, the binary comes from the agent and not from the stored bytes, and the agent's
    // status is returned as it is.
    case DEVICE_PROGRAM_BUILT:
    {
        IOCLDeviceAgent* agent = Agent();
        if (!agent)
            return CL_INVALID_PROGRAM;
        return agent->clDevGetProgramBinary(m_deviceProgramHandle.load(), bufferSize, buffer,
                                            sizeOut);
    }
    // Running, failed, SPIR-V and built-in or library kernel states have no bytes to give: a size
    // query answers 0, and a request for the bytes fails.
    default:
        if (buffer)
            return CL_INVALID_PROGRAM;
        *sizeOut = 0;
        return CL_SUCCESS;
    }
}

bool DeviceProgram::IsBinaryAvailable(cl_program_binary_type type) const
{
    // These are the same states BuildStatusOf reports as CL_BUILD_SUCCESS. A program that was only
    // loaded has a stored type too, but answers false until a step has succeeded.
    switch (m_state.load())
    {
    case DEVICE_PROGRAM_BUILTIN_KERNELS:
    case DEVICE_PROGRAM_COMPILED:
    case DEVICE_PROGRAM_LINKED:
    case DEVICE_PROGRAM_BUILT:
    case DEVICE_PROGRAM_LIBRARY_KERNELS:
        return GetBinaryTypeInternal() == type;
    default:
        return false;
    }
}

cl_int DeviceProgram::GetBuildInfo(cl_program_build_info param, size_t valueSize, void* value,
                                   size_t* sizeOut) const
{
    // A null value asks for the size alone. A buffer that is too small fails before the size is
    // written, so the caller's size variable stays as it was.
    auto answer = [&](const void* data, size_t size) -> cl_int {
        if (value && valueSize < size)
            return CL_INVALID_VALUE;
        if (sizeOut)
            *sizeOut = size;
        if (value && size != 0)
            std::memcpy(value, data, size);
        return CL_SUCCESS;
    };

    switch (param)
    {
    case CL_PROGRAM_BUILD_STATUS:
    {
        const cl_build_status status = GetBuildStatus();
        return answer(&status, sizeof(status));
    }
    case CL_PROGRAM_BUILD_OPTIONS:
    {
        // The size counts the NUL: "-g" answers 3 bytes, and no options at all answer 1.
        const std::string options = GetBuildOptionsInternal();
        return answer(options.c_str(), options.size() + 1);
    }
    case CL_PROGRAM_BINARY_TYPE:
    {
        const cl_program_binary_type type = GetBinaryTypeInternal();
        return answer(&type, sizeof(type));
    }
    case CL_PROGRAM_BUILD_GLOBAL_VARIABLE_TOTAL_SIZE:
    {
        // The agent is asked only when the value is wanted, and writes it straight into the
        // caller's buffer. A size query succeeds even without an agent, because the size is fixed.
        if (value)
        {
            if (valueSize < sizeof(size_t))
                return CL_INVALID_VALUE;
            IOCLDeviceAgent* agent = Agent();
            if (!agent)
                return CL_INVALID_PROGRAM;
            cl_dev_err_code error = agent->clDevGetGlobalVariableTotalSize(
                m_deviceProgramHandle.load(), static_cast<size_t*>(value));
            if (CL_DEV_FAILED(error))
                return ProgramQueryError(error);
        }
        if (sizeOut)
            *sizeOut = sizeof(size_t);
        return CL_SUCCESS;
    }
    case CL_PROGRAM_BUILD_LOG:
        break;
    default:
        return CL_INVALID_VALUE;
    }

    // The state is read once, so the tests below all judge the same state even if another thread
    // changes it. After a compile or link the framework's own log is the whole answer.
    const EDeviceProgramState state = m_state.load();
    if (state == DEVICE_PROGRAM_COMPILED || state == DEVICE_PROGRAM_COMPILE_FAILED ||
        state == DEVICE_PROGRAM_LINKED || state == DEVICE_PROGRAM_LINK_FAILED)
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        if (m_buildLog.empty())
            return answer("", 1);
        return answer(m_buildLog.data(), m_buildLog.size());
    }
    // In every other state, a running step included, the log reads as an empty string of 1 byte.
    if (state != DEVICE_PROGRAM_BUILT && state != DEVICE_PROGRAM_BUILD_FAILED)
        return answer("", 1);

    // The framework's log without its NUL, then the device's log with its.
    IOCLDeviceAgent* agent = Agent();
    if (!agent)
        return CL_INVALID_PROGRAM;
    const cl_dev_program handle = m_deviceProgramHandle.load();
    size_t deviceSize = 0;
    cl_dev_err_code error = agent->clDevGetBuildLog(handle, 0, nullptr, &deviceSize);
    if (CL_DEV_FAILED(error))
        return ProgramQueryError(error);
    // Held through the copy, so the framework's part cannot change between measuring and copying
    // it. A framework log "abc" stored as 4 bytes counts as 3; with a device log "xy" of 3 bytes
    // the total is 6, and the result reads "abcxy" with one NUL.
    std::lock_guard<std::mutex> lock(m_logMutex);
    const size_t frameworkLength = m_buildLog.empty() ? 0 : m_buildLog.size() - 1;
    const size_t total = deviceSize + frameworkLength;
    if (value && valueSize < total)
        return CL_INVALID_VALUE;
    if (sizeOut)
        *sizeOut = total;
    if (value)
    {
        char* text = static_cast<char*>(value);
        if (frameworkLength != 0)
            std::memcpy(text, m_buildLog.data(), frameworkLength);
        // The device's text starts where the NUL of the framework's log would have been, which
        // joins the two into one string.
        error = agent->clDevGetBuildLog(handle, deviceSize, text + frameworkLength, nullptr);
        if (CL_DEV_FAILED(error))
            return ProgramQueryError(error);
    }
    return CL_SUCCESS;
}

cl_int DeviceProgram::GetNumKernels(cl_uint* count) const
{
    IOCLDeviceAgent* agent = Agent();
    if (!agent)
        return CL_INVALID_PROGRAM_EXECUTABLE;
    return agent->clDevGetProgramKernels(m_deviceProgramHandle.load(), 0, nullptr, count);
}

// Works in two rounds. With null names it fills sizes with the length each name needs; with names
// it takes those sizes as the room in each buffer. A failure partway leaves the earlier entries
// filled in.
cl_int DeviceProgram::GetKernelNames(char** names, size_t* sizes, size_t count) const
{
    if (!sizes)
        return CL_INVALID_VALUE;
    IOCLDeviceAgent* agent = Agent();
    if (!agent)
        return CL_INVALID_PROGRAM_EXECUTABLE;
    std::vector<cl_dev_kernel> ids(count);
    cl_uint listed = 0;
    cl_dev_err_code error = agent->clDevGetProgramKernels(
        m_deviceProgramHandle.load(), static_cast<cl_uint>(count), ids.data(), &listed);
    if (CL_DEV_FAILED(error))
        return error;
    // The agent may know more kernels than the caller made room for.
    const size_t written = listed < count ? listed : count;
    // If the caller made room for 2 and the agent lists 5, two are written. If it lists fewer than
    // the count, the entries past them are left untouched.
    for (size_t i = 0; i < written; ++i)
    {
        error = names ? agent->clDevGetKernelInfo(ids[i], CL_DEV_KERNEL_NAME, 0, nullptr, sizes[i],
                                                  names[i], nullptr)
                      : agent->clDevGetKernelInfo(ids[i], CL_DEV_KERNEL_NAME, 0, nullptr, 0,
                                                  nullptr, &sizes[i]);
        if (CL_DEV_FAILED(error))
            return error;
    }
    return CL_SUCCESS;
}

cl_int DeviceProgram::GetFunctionPointer(const char* name, cl_ulong* address) const
{
    const cl_dev_program handle = m_deviceProgramHandle.load();
    IOCLDeviceAgent* agent = Agent();
    if (!handle || !agent)
        return CL_INVALID_PROGRAM_EXECUTABLE;
    const cl_dev_err_code result = agent->clDevGetFunctionPointerFor(handle, name, address);
    if (CL_DEV_SUCCEEDED(result))
        return CL_SUCCESS;
    // A kernel's name, which has no address a work-item can call; any other
    // device failure is a program the device cannot answer for.
    return result == CL_DEV_INVALID_VALUE ? CL_INVALID_VALUE : CL_INVALID_PROGRAM_EXECUTABLE;
}

void DeviceProgram::CollectGlobalVariablePointers()
{
    IOCLDeviceAgent* agent = Agent();
    if (!agent)
        return;
    const cl_prog_gv* records = nullptr;
    size_t count = 0;
    if (CL_DEV_FAILED(agent->clDevGetGlobalVariablePointers(m_deviceProgramHandle.load(), &records,
                                                            &count)) ||
        !records)
        return;
    // The same record goes in under its name and, if it has one, its host access name, so a lookup
    // by either finds it. Nothing is cleared first: a repeated name overwrites its old record and
    // other entries stay. The record's name pointers are copied, not the text behind them.
    std::lock_guard<std::mutex> lock(m_globalsMutex);
    for (size_t i = 0; i < count; ++i)
    {
        const cl_prog_gv& record = records[i];
        if (record.name)
            m_globalVariables[record.name] = record;
        if (record.host_access_name && record.host_access_name[0] != '\0')
            m_globalVariables[record.host_access_name] = record;
    }
}

bool DeviceProgram::FindGlobalVariable(const char* name, cl_prog_gv* out) const
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(m_globalsMutex);
    auto it = m_globalVariables.find(name);
    if (it == m_globalVariables.end())
        return false;
    // The record is copied out under the lock, so the caller holds no reference into the map. A
    // null out makes this a plain test for existence.
    if (out)
        *out = it->second;
    return true;
}

// A variable with two different names appears twice, once under each.
std::vector<std::pair<std::string, cl_prog_gv>> DeviceProgram::GetGlobalVariables() const
{
    std::lock_guard<std::mutex> lock(m_globalsMutex);
    return {m_globalVariables.begin(), m_globalVariables.end()};
}

cl_int DeviceProgram::queryKernelArgsInfo(const std::string& kernelName,
                                          std::vector<SKernelArgumentInfo>& out)
{
    // The lock spans the parse and the lookup, so no new binary can replace the bytes while they
    // are read. The mutex is not recursive: the helper must not call a function that locks it,
    // such as GetBinaryInternal.
    std::lock_guard<std::mutex> lock(m_binaryMutex);
    if (!m_argInfoReady)
        initializeAllKernelArgsInfoFromIRData();
    auto it = m_kernelArgInfo.find(kernelName);
    // The same answer covers an unknown kernel and a binary that gave no argument information.
    if (it == m_kernelArgInfo.end())
        return CL_KERNEL_ARG_INFO_NOT_AVAILABLE;
    out = it->second;
    return CL_SUCCESS;
}

// The caller must hold the binary mutex. Returning early leaves the cache empty, and
// queryKernelArgsInfo then finds nothing.
void DeviceProgram::initializeAllKernelArgsInfoFromIRData()
{
    // Set first: a binary that does not read is not read again until a new
    // one is stored.
    m_argInfoReady = true;
    cl_prog_binary_type kind = CL_PROG_BIN_NONE;
    // The kind is worked out again because the stored type does not settle it: a compiled object
    // may be a container or raw SPIR bitcode, and the two keep their IR in different places.
    if (!m_binary || !CheckProgramBinary(m_binarySize, m_binary.get(), &kind))
        return;
    const char* ir = nullptr;
    size_t irSize = 0;
    switch (kind)
    {
    case CL_PROG_BIN_COMPILED_CONTAINER:
    case CL_PROG_BIN_LIBRARY_CONTAINER:
    case CL_PROG_BIN_EXECUTABLE_CONTAINER:
    {
        CLElfLib::CElfReader* reader = CLElfLib::CElfReader::Create(m_binary.get(), m_binarySize);
        if (!reader)
            return;
        const int missing = reader->GetSectionData(".ocl.ir", ir, irSize);
        // The section pointer is used after the reader is gone, so it must lead into m_binary,
        // which the lock keeps alive until the parse ends.
        CLElfLib::CElfReader::Delete(reader);
        if (missing)
            return;
        break;
    }
    // Raw bitcode is itself the IR, so the whole binary is read.
    case CL_PROG_BIN_LLVM:
    case CL_PROG_BIN_SPIR_X86_64:
        ir = m_binary.get();
        irSize = m_binarySize;
        break;
    default:
        return;
    }
    if (irSize == 0)
        return;
    ProgramIR::ReadKernelArgumentInfo(ir, irSize, m_kernelArgInfo);
}

} // namespace Zemyx::OpenCL::Framework
