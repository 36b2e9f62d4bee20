#pragma once

#include "ICLDevBackendOptions.h"

#include <stdexcept>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend::Exceptions {

/// Every back-end failure: a message and the code that a service boundary
/// turns it into.
class DeviceBackendExceptionBase : public std::runtime_error {
public:
  explicit DeviceBackendExceptionBase(const std::string& message,
                                      cl_dev_err_code code = CL_DEV_ERROR_FAIL)
      : std::runtime_error(message), m_errorCode(code) {}
  cl_dev_err_code GetErrorCode() const { return m_errorCode; }

private:
  cl_dev_err_code m_errorCode;
};

/// A compile failure; its text starts with "CompilerException ".
class CompilerException : public DeviceBackendExceptionBase {
public:
  explicit CompilerException(const std::string& message,
                             cl_dev_err_code code = CL_DEV_ERROR_FAIL)
      : DeviceBackendExceptionBase("CompilerException " + message, code) {}
};

/// A serialized program that cannot be read back.
class SerializationException : public DeviceBackendExceptionBase {
public:
  explicit SerializationException(const std::string& message,
                                  cl_dev_err_code code = CL_DEV_ERROR_FAIL)
      : DeviceBackendExceptionBase(message, code) {}
};

} // namespace Zemyx::OpenCL::DeviceBackend::Exceptions
