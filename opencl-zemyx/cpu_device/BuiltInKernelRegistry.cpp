/*
 * Turns a list of kernel names into a program by calling the factory registered for each name. The
 * registry creates the program, the program parses the list and asks the registry back for each
 * kernel, and from then on the program owns the kernels. The registry's own name list is joined
 * with the same separator that the parser splits on.
 */
#include "BuiltInKernelRegistry.h"

#include <cstring>
#include <mutex>

namespace Zemyx::OpenCL::BuiltInKernels
{

BuiltInKernelRegistry* BuiltInKernelRegistry::g_pQBLRegistery = nullptr;

BuiltInProgram::~BuiltInProgram()
{
    // The map holds the same pointers, so only the vector deletes them.
    for (IBuiltInKernel* kernel : m_kernels)
        delete kernel;
}

cl_dev_err_code BuiltInProgram::GetKernelByName(
    const char* name, const DeviceBackend::ICLDevBackendKernel_** kernel) const
{
    if (!kernel)
        return CL_DEV_INVALID_OPERATION;
    auto it = name ? m_kernelMap.find(name) : m_kernelMap.end();
    if (it == m_kernelMap.end())
        return CL_DEV_INVALID_KERNEL_NAME;
    *kernel = it->second;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code BuiltInProgram::GetKernel(int index,
                                          const DeviceBackend::ICLDevBackendKernel_** kernel) const
{
    if (!kernel || index < 0 || static_cast<size_t>(index) >= m_kernels.size())
        return CL_DEV_INVALID_OPERATION;
    *kernel = m_kernels[index];
    return CL_DEV_SUCCESS;
}

cl_dev_err_code BuiltInProgram::ParseFunctionList(const char* list)
{
    if (!list || !*list)
        return CL_DEV_INVALID_OPERATION;
    const std::string text(list);
    size_t start = 0;
    // The bound includes size(), so "a;" yields a final empty name that is looked up like any
    // other. "a;b;a" makes two kernels, as a repeated name is skipped.
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(start, end - start);
        start = end + 1;
        if (m_kernelMap.count(name))
            continue;
        IBuiltInKernel* kernel = nullptr;
        cl_dev_err_code err = BuiltInKernelRegistry::GetInstance()->CreateBuiltInKernel(name, &kernel);
        // Kernels made so far stay in the program, whose destructor frees them when
        // CreateBuiltInProgram deletes it.
        if (CL_DEV_FAILED(err))
            return err;
        m_kernelMap[name] = kernel;
        m_kernels.push_back(kernel);
    }
    return m_kernels.empty() ? CL_DEV_INVALID_KERNEL_NAME : CL_DEV_SUCCESS;
}

BuiltInKernelRegistry* BuiltInKernelRegistry::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] { g_pQBLRegistery = new BuiltInKernelRegistry(); });
    return g_pQBLRegistery;
}

cl_dev_err_code BuiltInKernelRegistry::CreateBuiltInKernel(const std::string& name,
                                                           IBuiltInKernel** kernel) const
{
    auto it = m_factories.find(name);
    if (it == m_factories.end())
        return CL_DEV_INVALID_KERNEL_NAME;
    return it->second(kernel);
}

cl_dev_err_code BuiltInKernelRegistry::CreateBuiltInProgram(
    const char* list, DeviceBackend::ICLDevBackendProgram_** program) const
{
    auto* created = new BuiltInProgram();
    cl_dev_err_code err = created->ParseFunctionList(list);
    if (CL_DEV_FAILED(err))
    {
        delete created;
        return err;
    }
    *program = created;
    return CL_DEV_SUCCESS;
}

void BuiltInKernelRegistry::GetBuiltInKernelList(char* buffer, size_t size) const
{
    if (size == 0 || !buffer)
        return;
    buffer[0] = '\0';
    size_t length = 0;
    for (const auto& entry : m_factories)
    {
        const std::string& name = entry.first;
        const size_t separator = length ? 1 : 0;
        // The 1 is the terminator. With names abc and defg and size 8, abc needs 4 bytes and fits;
        // defg would need 3 + 1 + 4 + 1 = 9, so the list stays at abc.
        if (length + separator + name.size() + 1 > size)
            break;
        if (separator)
            buffer[length++] = ';';
        std::memcpy(buffer + length, name.c_str(), name.size() + 1);
        length += name.size();
    }
}

// For abc and defg this gives 3 + 1 + 4 = 8; a buffer for the whole list needs one byte more.
size_t BuiltInKernelRegistry::GetBuiltInKernelListLength() const
{
    size_t length = 0;
    for (const auto& entry : m_factories)
        length += entry.first.size() + (length ? 1 : 0);
    return length;
}

} // namespace Zemyx::OpenCL::BuiltInKernels
