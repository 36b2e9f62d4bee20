/*
 * Asks the device agent about one compiled kernel and keeps the answers, so later reads need no
 * further call to it. The constructor first finds the kernel id by name, ReadPrototype then uses
 * that id to collect the arguments, attributes and flags, and the work-group and local-memory
 * figures come last. Each stage runs only if the one before it succeeded, and the first failure
 * decides the single OpenCL error handed back. CheckKernelDefinition compares stored prototypes
 * and asks no agent.
 */
#include "DeviceKernel.h"

#include "Kernel.h"

#include <cstring>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{
// Only an unknown name keeps a meaning of its own; every other device failure becomes
// CL_OUT_OF_HOST_MEMORY.
cl_int PrototypeQueryError(cl_dev_err_code error)
{
    return error == CL_DEV_INVALID_KERNEL_NAME ? CL_INVALID_KERNEL_NAME : CL_OUT_OF_HOST_MEMORY;
}
} // namespace

DeviceKernel::DeviceKernel(Kernel* kernel, const SharedPtr<FissionableDevice>& device,
                           cl_dev_program deviceProgram,
                           const std::shared_ptr<Utils::LoggerClient>& logger, cl_int* error)
    : OCLObjectBase("DeviceKernel"), m_kernel(kernel), m_device(device), m_pLoggerClient(logger)
{
    cl_int result = CL_SUCCESS;
    IOCLDeviceAgent* agent = device ? device->GetDeviceAgent() : nullptr;
    // The order of the tests picks the error when several inputs are missing: without a device
    // program the answer is CL_INVALID_PROGRAM_EXECUTABLE, even if the device is null too.
    if (!deviceProgram)
        result = CL_INVALID_PROGRAM_EXECUTABLE;
    else if (!kernel || !device)
        result = CL_INVALID_VALUE;
    else if (!agent)
        result = CL_INVALID_DEVICE;

    if (result == CL_SUCCESS)
    {
        m_prototype.name = kernel->GetName();
        cl_dev_err_code status =
            agent->clDevGetKernelId(deviceProgram, m_prototype.name.c_str(), &m_id);
        if (CL_DEV_FAILED(status))
            result = PrototypeQueryError(status);
        else if (CL_DEV_FAILED(status = ReadPrototype(*agent)))
            result = PrototypeQueryError(status);
    }

    if (result == CL_SUCCESS)
    {
        // The chain stops at the first query that fails, so the members behind it keep their
        // initial values. Unlike a prototype failure, a failure here is reported as
        // CL_INVALID_DEVICE whatever the device status was.
        const bool answered =
            CL_DEV_SUCCEEDED(agent->clDevGetKernelInfo(m_id, CL_DEV_KERNEL_WG_SIZE_REQUIRED, 0,
                                                       nullptr, sizeof(m_requiredWorkGroupSize),
                                                       m_requiredWorkGroupSize, nullptr)) &&
            CL_DEV_SUCCEEDED(agent->clDevGetKernelInfo(m_id, CL_DEV_KERNEL_IMPLICIT_LOCAL_SIZE, 0,
                                                       nullptr, sizeof(m_implicitLocalMemorySize),
                                                       &m_implicitLocalMemorySize, nullptr)) &&
            CL_DEV_SUCCEEDED(agent->clDevGetKernelInfo(
                m_id, CL_DEV_KERNEL_NON_UNIFORM_WG_SIZE_SUPPORT, 0, nullptr,
                sizeof(m_nonUniformSupported), &m_nonUniformSupported, nullptr));
        if (!answered)
            result = CL_INVALID_DEVICE;
    }
    // A constructor returns nothing, so the object exists even after a failure and this pointer is
    // how the caller learns of it.
    if (error)
        *error = result;
}

cl_dev_err_code DeviceKernel::ReadPrototype(IOCLDeviceAgent& agent)
{
    // Answers of variable length take two calls: one without a buffer for the byte count, then one
    // with a buffer of that size.
    size_t argumentBytes = 0;
    size_t attributeBytes = 0;
    cl_dev_err_code status = agent.clDevGetKernelInfo(m_id, CL_DEV_KERNEL_PROTOTYPE, 0, nullptr, 0,
                                                      nullptr, &argumentBytes);
    if (CL_DEV_FAILED(status))
        return status;
    status = agent.clDevGetKernelInfo(m_id, CL_DEV_KERNEL_ATTRIBUTES, 0, nullptr, 0, nullptr,
                                      &attributeBytes);
    if (CL_DEV_FAILED(status))
        return status;
    if (attributeBytes != 0)
    {
        std::vector<char> attributes(attributeBytes, '\0');
        status = agent.clDevGetKernelInfo(m_id, CL_DEV_KERNEL_ATTRIBUTES, 0, nullptr,
                                          attributes.size(), attributes.data(), nullptr);
        if (CL_DEV_FAILED(status))
            return status;
        // The text ends at its first NUL, or at the end of what the device gave.
        size_t length = 0;
        while (length < attributes.size() && attributes[length] != '\0')
            ++length;
        m_prototype.attributes.assign(attributes.data(), length);
    }

    status = agent.clDevGetKernelInfo(m_id, CL_DEV_KERNEL_DISPATCH_BUFFER_PROPERTIES, 0, nullptr,
                                      sizeof(m_prototype.argumentBuffer),
                                      &m_prototype.argumentBuffer, nullptr);
    if (CL_DEV_FAILED(status))
        return status;

    constexpr size_t kRecordSize = sizeof(llvm::KernelArgument);
    static_assert(kRecordSize == 16, "the device hands out 16-byte argument records");
    // Only whole records are read. If the agent reports 40 bytes, 40 / 16 * 16 gives a 32-byte
    // buffer and two arguments; below 16 bytes the list stays empty.
    if (argumentBytes >= kRecordSize)
    {
        // Read as bytes: the flag byte becomes a bool only through a test.
        std::vector<unsigned char> records(argumentBytes / kRecordSize * kRecordSize);
        status = agent.clDevGetKernelInfo(m_id, CL_DEV_KERNEL_PROTOTYPE, 0, nullptr, records.size(),
                                          records.data(), nullptr);
        if (CL_DEV_FAILED(status))
            return status;
        m_prototype.arguments.resize(records.size() / kRecordSize);
        for (size_t i = 0; i < m_prototype.arguments.size(); ++i)
        {
            // Kind lies in bytes 0 to 3 of a record, Size in 4 to 7, Offset in 8 to 11 and the
            // flag in byte 12; the last three bytes are not read. For i = 2 the record starts at
            // byte 32.
            const unsigned char* record = records.data() + i * kRecordSize;
            llvm::KernelArgument& argument = m_prototype.arguments[i];
            std::memcpy(&argument.Kind, record, sizeof(uint32_t));
            std::memcpy(&argument.Size, record + 4, sizeof(uint32_t));
            std::memcpy(&argument.Offset, record + 8, sizeof(uint32_t));
            argument.IsMemoryObject = record[12] != 0;
        }
    }

    size_t indexBytes = 0;
    status = agent.clDevGetKernelInfo(m_id, CL_DEV_KERNEL_MEMORY_OBJECT_INDEXES, 0, nullptr, 0,
                                      nullptr, &indexBytes);
    if (CL_DEV_FAILED(status))
        return status;
    if (indexBytes >= sizeof(cl_uint))
    {
        std::vector<cl_uint> indices(indexBytes / sizeof(cl_uint));
        status =
            agent.clDevGetKernelInfo(m_id, CL_DEV_KERNEL_MEMORY_OBJECT_INDEXES, 0, nullptr,
                                     indices.size() * sizeof(cl_uint), indices.data(), nullptr);
        if (CL_DEV_FAILED(status))
            return status;
        m_prototype.memoryObjectArgumentIndices.assign(indices.begin(), indices.end());
    }

    // The agent writes each answer straight into the member, so these members must stay uint32_t
    // to match the size passed below. A failing query leaves the remaining flags at their initial
    // values.
    const struct
    {
        cl_dev_kernel_info info;
        uint32_t* value;
    } flags[] = {{CL_DEV_KERNEL_IS_TASK, &m_isTask},
                 {CL_DEV_KERNEL_CAN_USE_GLOBAL_WORK_OFFSET, &m_canUseGlobalWorkOffset},
                 {CL_DEV_KERNEL_NEED_SERIALIZE_WGS, &m_needsSerializedWorkGroups}};
    for (const auto& flag : flags)
    {
        status = agent.clDevGetKernelInfo(m_id, flag.info, 0, nullptr, sizeof(uint32_t), flag.value,
                                          nullptr);
        if (CL_DEV_FAILED(status))
            return status;
    }
    return CL_DEV_SUCCESS;
}

bool DeviceKernel::CheckKernelDefinition(const DeviceKernel* other) const
{
    if (!other)
        return false;
    const SKernelPrototype& mine = m_prototype;
    const SKernelPrototype& theirs = other->m_prototype;
    if (mine.name != theirs.name || mine.arguments.size() != theirs.arguments.size())
        return false;
    // Offset, the memory-object flag and the attributes text are not compared, so two devices that
    // place the same arguments at different offsets still agree. The equal counts tested above
    // keep the index within both lists.
    for (size_t i = 0; i < mine.arguments.size(); ++i)
        if (mine.arguments[i].Kind != theirs.arguments[i].Kind ||
            mine.arguments[i].Size != theirs.arguments[i].Size)
            return false;
    return true;
}

} // namespace Zemyx::OpenCL::Framework
