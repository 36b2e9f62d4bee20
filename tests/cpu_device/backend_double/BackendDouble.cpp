#include "BackendDouble.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace BackendDouble
{
using namespace Zemyx::OpenCL::DeviceBackend;

State g_state;

namespace
{

class Properties : public ICLDevBackendKernelProporties
{
public:
    explicit Properties(const PropertiesValues& values) : v(values) {}
    unsigned int GetKernelPackCount() const override { return v.packCount; }
    const size_t* GetRequiredWorkGroupSize() const override
    {
        return v.requiredWG[0] ? v.requiredWG : nullptr;
    }
    size_t GetBarrierBufferSize() const override { return 0; }
    size_t GetPrivateMemorySize() const override { return v.privateMemory; }
    size_t GetMaxSubGroupSize() const override { return v.maxSubGroupSize; }
    size_t GetNumberOfSubGroups(size_t dims, const size_t* localSize) const override
    {
        size_t items = 1;
        for (size_t i = 0; i < dims; ++i)
            items *= localSize[i];
        return (items + v.maxSubGroupSize - 1) / v.maxSubGroupSize;
    }
    size_t GetMaxNumSubGroups(size_t maxWG) const override { return maxWG / v.maxSubGroupSize; }
    void GetLocalSizeForSubGroupCount(size_t count, size_t, size_t, size_t* out,
                                      size_t dims) const override
    {
        for (size_t i = 0; i < dims; ++i)
            out[i] = i == 0 ? count * v.maxSubGroupSize : 1;
    }
    size_t GetRequiredNumSubGroups() const override { return v.requiredNumSubGroups; }
    size_t GetMaxWorkGroupSize(size_t upperBound, size_t) const override
    {
        return std::min(upperBound, v.maxWorkGroupSize);
    }
    size_t GetDeviceMaxWGSize() const override { return 8192; }
    size_t GetImplicitLocalMemoryBufferSize() const override { return v.implicitLocal; }
    size_t GetKernelExecutionLength() const override { return 0; }
    const char* GetKernelAttributes() const override { return v.attributes.c_str(); }
    bool HasPrintOperation() const override { return false; }
    bool HasNoBarrierPath() const override { return true; }
    bool HasMatrixCall() const override { return false; }
    bool HasDebugInfo() const override { return false; }
    bool HasKernelCallOperation() const override { return false; }
    unsigned int GetMinGroupSizeFactorial() const override { return 1; }
    bool IsBlock() const override { return v.isBlock; }
    bool IsTask() const override { return v.isTask; }
    bool CanUseGlobalWorkOffset() const override { return v.canUseGlobalWorkOffset; }
    bool NeedSerializeWGs() const override { return v.needSerializeWGs; }
    bool IsNonUniformWGSizeSupported() const override { return v.nonUniform; }
    size_t GetRequiredSubGroupSize() const override { return v.requiredSubGroupSize; }
    bool HasRootGroupBarrier() const override { return false; }
    void Print() const override {}
    size_t GetMaxPrivateMemorySize() const override { return 0x740000; }
    bool HasGlobalSyncOperation() const override { return false; }
    void Serialize(IOutputStream&, SerializationStatus*) const override {}
    void Deserialize(IInputStream&, SerializationStatus*) override {}

    PropertiesValues v;
};

class Kernel : public ICLDevBackendKernel_, public ICLDevBackendKernelRunner
{
public:
    Kernel(std::string name, const PropertiesValues& values, size_t explicitSize)
        : m_name(std::move(name)), m_props(values), m_explicitSize(explicitSize)
    {
    }
    explicit Kernel(const ScriptedKernel& script)
        : m_name(script.name), m_props(script.properties), m_explicitSize(script.explicitArgSize),
          m_arguments(script.arguments), m_argumentInfo(script.argumentInfo),
          m_memoryObjectIndexes(script.memoryObjectIndexes), m_onRunGroup(script.onRunGroup)
    {
        if (m_explicitSize == 0)
            for (const llvm::KernelArgument& argument : m_arguments)
                m_explicitSize = std::max<size_t>(m_explicitSize, argument.Offset + argument.Size);
        // The device answers as many reflection records as arguments.
        if (!m_argumentInfo.empty())
            m_argumentInfo.resize(m_arguments.size(), cl_kernel_argument_info{});
    }
    unsigned long long GetKernelID() const override { return 0; }
    const char* GetKernelName() const override { return m_name.c_str(); }
    int GetKernelParamsCount() const override { return static_cast<int>(m_arguments.size()); }
    const llvm::KernelArgument* GetKernelParams() const override
    {
        return m_arguments.empty() ? nullptr : m_arguments.data();
    }
    const cl_kernel_argument_info* GetKernelArgInfo() const override
    {
        return m_argumentInfo.empty() ? nullptr : m_argumentInfo.data();
    }
    const ICLDevBackendKernelProporties* GetKernelProporties() const override { return &m_props; }
    int GetLineNumber(void*) const override { return -1; }
    size_t GetExplicitArgumentBufferSize() const override { return m_explicitSize; }
    size_t GetArgumentBufferRequiredAlignment() const override { return 8; }
    unsigned int GetMemoryObjectArgumentCount() const override
    {
        return static_cast<unsigned int>(m_memoryObjectIndexes.size());
    }
    const unsigned int* GetMemoryObjectArgumentIndexes() const override
    {
        return m_memoryObjectIndexes.empty() ? nullptr : m_memoryObjectIndexes.data();
    }
    const ICLDevBackendKernelRunner* GetKernelRunner() const override { return this; }
    void SetKernelArgInfo(std::vector<cl_kernel_argument_info>) override {}
    const void* CreateEntryPointHandle(const void* entry) const override { return entry; }
    const void* ResolveEntryPointHandle(const void* handle) const override { return handle; }

    const ICLDevBackendKernel_* GetKernel() const override { return this; }
    cl_dev_err_code InitRunner(void*) const override { return CL_DEV_SUCCESS; }
    /// Chooses a local size of min(global, 4) per used dimension when none was
    /// given and records it as the application's, then fills the internal
    /// sizes and group counts (slots 21 to 29) as mode 0 does.
    cl_dev_err_code PrepareKernelArguments(void* buffer, const _cl_mem_obj_descriptor**, unsigned,
                                           size_t, bool createWorkDescription) const override
    {
        auto* args = reinterpret_cast<UniformKernelArgs*>(static_cast<char*>(buffer) + m_explicitSize);
        for (int i = 0; i < 3; ++i)
        {
            const size_t global = args->GlobalSize_[i];
            size_t local = args->LocalSize_[0][i];
            if (createWorkDescription || local == 0)
                local = global < 4 ? global : 4;
            if (local == 0)
                local = 1;
            args->LocalSize_[0][i] = local;
            args->InternalLocalSize_[0][i] = local;
            args->InternalLocalSize_[1][i] = global % local ? global % local : local;
            args->InternalNumGroups_[i] = (global + local - 1) / local;
        }
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code PrepareThreadState(ICLDevExecutionState&) const override { return CL_DEV_SUCCESS; }
    cl_dev_err_code RunGroup(const void* arguments, const size_t* groupId, void*,
                             const ICLDevExecutionState*) const override
    {
        g_state.runGroups.fetch_add(1);
        if (m_onRunGroup)
            m_onRunGroup(arguments, groupId);
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code RestoreThreadState(ICLDevExecutionState&) const override { return CL_DEV_SUCCESS; }

private:
    std::string m_name;
    Properties m_props;
    size_t m_explicitSize;
    std::vector<llvm::KernelArgument> m_arguments;
    std::vector<cl_kernel_argument_info> m_argumentInfo;
    std::vector<unsigned int> m_memoryObjectIndexes;
    std::function<void(const void*, const size_t*)> m_onRunGroup;
};

class CodeContainer : public ICLDevBackendCodeContainer
{
public:
    explicit CodeContainer(std::string code = "ZEMYXBIN") : m_code(std::move(code)) {}
    const void* GetCode() const override { return m_code.data(); }
    size_t GetCodeSize() const override { return m_code.size(); }

private:
    std::string m_code;
};

class Program : public ICLDevBackendProgram_
{
public:
    explicit Program(bool buildFails) : m_buildFails(buildFails)
    {
        PropertiesValues block = g_state.properties;
        block.isBlock = true;
        m_kernels.emplace_back(new Kernel("alpha", g_state.properties, g_state.explicitArgSize));
        m_kernels.emplace_back(new Kernel("beta", g_state.properties, g_state.explicitArgSize));
        m_kernels.emplace_back(new Kernel("block_invoke", block, g_state.explicitArgSize));
        g_state.livePrograms.fetch_add(1);
    }
    explicit Program(const ScriptedProgram& script)
        : m_buildFails(script.buildFails), m_scriptLog(script.buildLog), m_code(script.binary),
          m_globals(script.globals), m_globalsTotalSize(script.globalsTotalSize),
          m_finalizeResult(script.finalizeResult)
    {
        for (const ScriptedKernel& kernel : script.kernels)
            m_kernels.emplace_back(new Kernel(kernel));
        g_state.livePrograms.fetch_add(1);
    }
    ~Program() override { g_state.livePrograms.fetch_sub(1); }
    unsigned long long GetProgramID() const override { return 0; }
    const char* GetBuildLog() const override { return m_log.empty() ? nullptr : m_log.c_str(); }
    cl_dev_err_code Finalize() override
    {
        g_state.finalizeCalls.fetch_add(1);
        return m_finalizeResult;
    }
    const ICLDevBackendCodeContainer* GetProgramCodeContainer() const override
    {
        return m_built ? &m_code : nullptr;
    }
    const ICLDevBackendCodeContainer* GetProgramIRCodeContainer() const override { return nullptr; }
    cl_dev_err_code GetKernelByName(const char* name, const ICLDevBackendKernel_** out) const override
    {
        for (const auto& kernel : m_kernels)
            if (name && std::strcmp(kernel->GetKernelName(), name) == 0)
            {
                *out = kernel.get();
                return CL_DEV_SUCCESS;
            }
        return CL_DEV_INVALID_KERNEL_NAME;
    }
    int GetNonBlockKernelsCount() const override
    {
        int count = 0;
        for (const auto& kernel : m_kernels)
            if (!kernel->GetKernelProporties()->IsBlock())
                ++count;
        return count;
    }
    int GetKernelsCount() const override { return static_cast<int>(m_kernels.size()); }
    cl_dev_err_code GetKernel(int index, const ICLDevBackendKernel_** out) const override
    {
        if (index < 0 || index >= GetKernelsCount())
            return CL_DEV_INVALID_OPERATION;
        *out = m_kernels[index].get();
        return CL_DEV_SUCCESS;
    }
    const void* GetProgramJITCodeProperties() const override { return nullptr; }
    size_t GetGlobalVariableTotalSize() const override { return m_globalsTotalSize; }
    cl_ulong GetFunctionPointerFor(const char*) const override { return 0x1000; }
    void GetGlobalVariablePointers(const cl_prog_gv** records, size_t* count) const override
    {
        if (records && !m_globals.empty())
            *records = m_globals.data();
        if (count)
            *count = m_globals.size();
    }

    bool Build()
    {
        if (m_buildFails)
        {
            m_log = m_scriptLog.empty() ? "scripted build failure" : m_scriptLog;
            return false;
        }
        m_log = m_scriptLog;
        m_built = true;
        return true;
    }

private:
    bool m_buildFails;
    bool m_built = false;
    std::string m_log;
    std::string m_scriptLog;
    CodeContainer m_code;
    std::vector<cl_prog_gv> m_globals;
    size_t m_globalsTotalSize = 96;
    cl_dev_err_code m_finalizeResult = CL_DEV_SUCCESS;
    std::vector<std::unique_ptr<Kernel>> m_kernels;
};

enum class BinaryKind { Ok, Fail, Script, Reject };
constexpr char kScriptPrefix[] = "script:";

BinaryKind Classify(const void* binary, size_t size)
{
    const std::string text(static_cast<const char*>(binary), size);
    if (text == "fail")
        return BinaryKind::Fail;
    if (text == "ok")
        return BinaryKind::Ok;
    if (text.rfind(kScriptPrefix, 0) == 0)
        return BinaryKind::Script;
    return BinaryKind::Reject;
}

bool IsAcceptedByPrefix(const void* binary, size_t size)
{
    std::lock_guard<std::mutex> lock(g_state.scriptsMutex);
    const std::string text(static_cast<const char*>(binary), size);
    for (const std::string& prefix : g_state.acceptedBinaryPrefixes)
        if (text.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class CompilationService : public ICLDevBackendCompilationService
{
public:
    CompilationService() { g_state.liveServices.fetch_add(1); }
    cl_dev_err_code CheckProgramBinary(const void* binary, size_t size) override
    {
        if (Classify(binary, size) != BinaryKind::Reject || IsAcceptedByPrefix(binary, size))
            return CL_DEV_SUCCESS;
        return CL_DEV_INVALID_BINARY;
    }
    cl_dev_err_code CreateProgram(const void* binary, size_t size, ICLDevBackendProgram_** out) override
    {
        const BinaryKind kind = Classify(binary, size);
        if (kind == BinaryKind::Reject)
            return CL_DEV_ERROR_FAIL;
        if (kind == BinaryKind::Script)
        {
            const std::string name =
                std::string(static_cast<const char*>(binary), size).substr(sizeof(kScriptPrefix) - 1);
            std::lock_guard<std::mutex> lock(g_state.scriptsMutex);
            auto it = g_state.scripts.find(name);
            if (it == g_state.scripts.end())
                return CL_DEV_ERROR_FAIL;
            *out = new Program(it->second);
            return CL_DEV_SUCCESS;
        }
        *out = new Program(kind == BinaryKind::Fail);
        return CL_DEV_SUCCESS;
    }
    void ReleaseProgram(ICLDevBackendProgram_* program) const override { delete program; }
    cl_dev_err_code BuildProgram(ICLDevBackendProgram_* program, const ICLDevBackendOptions*,
                                 const char*) override
    {
        g_state.buildCalls.fetch_add(1);
        return static_cast<Program*>(program)->Build() ? CL_DEV_SUCCESS : CL_DEV_ERROR_FAIL;
    }
    cl_dev_err_code FinalizeProgram(ICLDevBackendProgram_* program) override { return program->Finalize(); }
    cl_dev_err_code GetLibraryProgram(ICLDevBackendProgram_** program, const char** names) override
    {
        *program = new Program(false);
        static_cast<Program*>(*program)->Build();
        if (names)
            *names = "alpha;beta";
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code DumpCodeContainer(const ICLDevBackendCodeContainer*, const ICLDevBackendOptions*) const override
    {
        return CL_DEV_SUCCESS;
    }
    void Release() override
    {
        g_state.liveServices.fetch_sub(1);
        delete this;
    }
    cl_dev_err_code DumpJITCodeContainer(ICLDevBackendProgram_*, const ICLDevBackendOptions*,
                                         bool asAssembly) const override
    {
        (asAssembly ? g_state.dumpAsmCalls : g_state.dumpDisasmCalls).fetch_add(1);
        return CL_DEV_SUCCESS;
    }
};

class ImageService : public ICLDevBackendImageService
{
public:
    ImageService() { g_state.liveServices.fetch_add(1); }
    size_t GetAuxilarySize() const override { return 96; }
    cl_dev_err_code CreateImageObject(_cl_mem_obj_descriptor* descriptor, void* block) const override
    {
        if (descriptor->memObjType == CL_MEM_OBJECT_BUFFER)
            return CL_DEV_ERROR_FAIL;
        // As the real service: a channel type it has no callbacks for throws,
        // after the record was partly written.
        std::memset(block, 0xA5, 96);
        const cl_uint type = descriptor->format.image_channel_data_type;
        if (type < CL_SNORM_INT8 || type > CL_UNORM_INT_101010_2)
        {
            descriptor->imageAuxData = block;
            throw std::runtime_error("Unknown channel type");
        }
        descriptor->imageAuxData = block;
        g_state.imageObjects.fetch_add(1);
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code DeleteImageObject(_cl_mem_obj_descriptor* descriptor, void** block) const override
    {
        *block = descriptor->imageAuxData;
        descriptor->imageAuxData = nullptr;
        g_state.imageObjects.fetch_sub(1);
        return CL_DEV_SUCCESS;
    }
    const cl_image_format* GetSupportedImageFormats(unsigned int* count, unsigned int, size_t) override
    {
        static const cl_image_format formats[3] = {{CL_RGBA, CL_UNORM_INT8},
                                                   {CL_RGBA, CL_FLOAT},
                                                   {CL_R, CL_UNSIGNED_INT32}};
        *count = 3;
        return formats;
    }
    void Release() override
    {
        g_state.liveServices.fetch_sub(1);
        delete this;
    }
};

class Factory : public ICLDevBackendServiceFactory
{
public:
    cl_dev_err_code GetCompilationService(const ICLDevBackendOptions*,
                                          ICLDevBackendCompilationService** out) override
    {
        if (!out)
            return CL_DEV_INVALID_VALUE;
        if (CL_DEV_FAILED(g_state.compilationServiceResult))
            return g_state.compilationServiceResult;
        *out = new CompilationService();
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code GetSerializationService(const ICLDevBackendOptions*,
                                            ICLDevBackendSerializationService**) override
    {
        return (cl_dev_err_code)0x8000001Bu;
    }
    cl_dev_err_code GetImageService(const ICLDevBackendOptions*, ICLDevBackendImageService** out) override
    {
        if (CL_DEV_FAILED(g_state.imageServiceResult))
            return g_state.imageServiceResult;
        *out = new ImageService();
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code GetDebuggingService(ICLDebuggingService**) override { return CL_DEV_ERROR_FAIL; }
};

std::mutex g_initLock;
int g_initCount = 0;
Factory* g_factory = nullptr;

} // namespace
} // namespace BackendDouble

using namespace BackendDouble;

extern "C" __attribute__((visibility("default"))) State* BackendDoubleGetState() { return &g_state; }

extern "C" __attribute__((visibility("default"))) cl_dev_err_code
InitDeviceBackend(const Zemyx::OpenCL::DeviceBackend::ICLDevBackendOptions* options)
{
    std::lock_guard<std::mutex> lock(g_initLock);
    g_state.initCalls.fetch_add(1);
    if (options)
    {
        g_state.lastUnrollFactor = options->GetIntValue(3, -1);
        g_state.lastTransposeSize = options->GetIntValue(2, -1);
        g_state.lastPassManager = options->GetIntValue(22, -1);
    }
    if (g_initCount++ == 0)
        g_factory = new Factory();
    return g_state.initResult;
}

extern "C" __attribute__((visibility("default"))) Zemyx::OpenCL::DeviceBackend::ICLDevBackendServiceFactory*
GetDeviceBackendFactory()
{
    return g_factory;
}

extern "C" __attribute__((visibility("default"))) void TerminateDeviceBackend()
{
    std::lock_guard<std::mutex> lock(g_initLock);
    g_state.terminateCalls.fetch_add(1);
    if (--g_initCount <= 0)
    {
        delete g_factory;
        g_factory = nullptr;
        g_initCount = 0;
    }
}
