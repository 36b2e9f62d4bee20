#pragma once

#include "OutputListPrinter.h"

#include <CL/cl.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Utils
{
class ApiLogger;
}

namespace Zemyx::OpenCL::Framework
{

/// The output values of one API call, printed after its result when the call
/// succeeded. Made by the call frame only while API-call lines are on; it holds
/// the addresses of the caller's output variables, taken before the call.
class OutputParamsValueProvider
{
public:
    struct ParamInfo
    {
        /// Printed after "*", e.g. "param_value".
        std::string name;
        /// An info-query key whose values are strings, else 0.
        cl_uint key = 0;
        /// The caller's output variable.
        const void* address = nullptr;
        /// Bytes at the address that may be printed.
        size_t size = 0;
        /// The output variable holds a pointer.
        bool isPointer = false;
        bool isUnsigned = false;
    };

    explicit OutputParamsValueProvider(Utils::ApiLogger* apiLogger) : m_apiLogger(apiLogger) {}

    void AddParamInfo(ParamInfo info) { m_params.push_back(std::move(info)); }
    void AddParamInfo(const std::string& name, cl_uint key, const void* address, size_t size,
                      bool isPointer = false, bool isUnsigned = false);
    /// Takes ownership of the one output list of the call.
    void SetOutputListPrinter(std::unique_ptr<IOutputListPrinter> printer)
    {
        m_listPrinter = std::move(printer);
    }

    /// When the recorded status is 0: each output value in order, then ", " and
    /// the list when it is not empty. Otherwise nothing.
    void Print2Logger() const;

private:
    Utils::ApiLogger* m_apiLogger;
    std::vector<ParamInfo> m_params;
    std::unique_ptr<IOutputListPrinter> m_listPrinter;
};

} // namespace Zemyx::OpenCL::Framework
