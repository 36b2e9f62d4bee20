/*
 * Runs a program's own Serialize and Deserialize over streams on a caller's memory and reports the
 * outcome as a code or an exception. Saving takes two calls: GetSerializationBlobSize measures,
 * then SerializeProgram fills a buffer of exactly that size, so the program must not change in
 * between. Both put the version words ahead of the program, and ReloadProgram consumes them first.
 * DeSerializeProgram builds on ReloadProgram for a program that does not exist yet.
 */
#include "serialization/SerializationService.h"

#include "exceptions/Exceptions.h"
#include "serialization/CountingOutputStream.h"
#include "serialization/InputBufferStream.h"
#include "serialization/OutputBufferStream.h"
#include "serialization/SerializationStatus.h"

#include <new>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::DeviceBackendExceptionBase;
using Exceptions::SerializationException;

cl_dev_err_code SerializationService::GetSerializationBlobSize(
    const ISerializableProgram& program, size_t* size) const {
  SerializationStatus status;
  CountingOutputStream stream;
  status.SerializeVersion(stream);
  program.Serialize(stream, &status);
  *size = stream.GetCount();
  return CL_DEV_SUCCESS;
}

cl_dev_err_code SerializationService::SerializeProgram(const ISerializableProgram& program,
                                                       void* blob, size_t size) const {
  SerializationStatus status;
  OutputBufferStream stream(static_cast<char*>(blob), size);
  status.SerializeVersion(stream);
  program.Serialize(stream, &status);
  // Write already throws on overflow, so this catches a buffer that is too large, such as 100
  // bytes written into 120.
  if (stream.GetPosition() != size)
    throw DeviceBackendExceptionBase("Program serialization isn't complete.",
                                     CL_DEV_ERROR_FAIL);
  return CL_DEV_SUCCESS;
}

cl_dev_err_code SerializationService::ReloadProgram(ISerializableProgram& program,
                                                    const void* blob, size_t size,
                                                    unsigned binaryVersion,
                                                    std::string* why) const {
  try {
    SerializationStatus status;
    status.SetBackendFactory(m_pBackendFactory);
    InputBufferStream stream(static_cast<const char*>(blob), size);
    status.DeserialVersion(stream);
    // Must precede Deserialize, which may choose the layout by this version; it comes from the
    // caller, not from the version words just read.
    status.SetBinaryVersion(binaryVersion);
    program.Deserialize(stream, &status);
    if (stream.GetPosition() != size)
      throw DeviceBackendExceptionBase("Program deserialization isn't complete.",
                                       CL_DEV_ERROR_FAIL);
  } catch (const SerializationException& error) {
    // The program may be partly filled by now, and nothing here restores its earlier contents.
    if (why)
      *why = error.what();
    return CL_DEV_ERROR_FAIL;
  } catch (const std::bad_alloc&) {
    if (why)
      *why = "out of memory";
    return CL_DEV_OUT_OF_MEMORY;
  }
  return CL_DEV_SUCCESS;
}

cl_dev_err_code SerializationService::DeSerializeProgram(
    const std::function<std::unique_ptr<ISerializableProgram>()>& createProgram,
    std::unique_ptr<ISerializableProgram>* program, const void* blob, size_t size,
    unsigned binaryVersion) const {
  try {
    std::unique_ptr<ISerializableProgram> created = createProgram();
    // No `why` is passed, so the caller gets only the code.
    cl_dev_err_code result = ReloadProgram(*created, blob, size, binaryVersion);
    if (result == CL_DEV_SUCCESS)
      *program = std::move(created);
    return result;
  } catch (const std::bad_alloc&) {
    // Covers createProgram running out of memory; ReloadProgram turns its own std::bad_alloc into
    // a code.
    return CL_DEV_OUT_OF_MEMORY;
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
