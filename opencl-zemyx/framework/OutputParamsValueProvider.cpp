#include "OutputParamsValueProvider.h"

#include "ApiLogger.h"

namespace Zemyx::OpenCL::Framework
{

void OutputParamsValueProvider::AddParamInfo(const std::string& name, cl_uint key,
                                             const void* address, size_t size, bool isPointer,
                                             bool isUnsigned)
{
    m_params.push_back(ParamInfo{name, key, address, size, isPointer, isUnsigned});
}

void OutputParamsValueProvider::Print2Logger() const
{
    if (m_apiLogger == nullptr || m_apiLogger->GetStatus() != CL_SUCCESS)
        return;
    for (const ParamInfo& param : m_params)
        m_apiLogger->PrintOutputParam(param.name, param.key, param.address, param.size,
                                      param.isPointer, param.isUnsigned);
    if (m_listPrinter == nullptr)
        return;
    const std::string list = m_listPrinter->GetStringToPrint();
    if (!list.empty())
        m_apiLogger->AppendToLine(", " + list);
}

} // namespace Zemyx::OpenCL::Framework
