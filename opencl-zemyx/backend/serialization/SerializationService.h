#pragma once

#include "ICLDevBackendOptions.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

class IOutputStream;
class IInputStream;
class SerializationStatus;
class IAbstractBackendFactory;

/// What the serialization service needs of a program.
class ISerializableProgram {
public:
  virtual ~ISerializableProgram() = default;
  virtual void Serialize(IOutputStream& stream, SerializationStatus* status) const = 0;
  virtual void Deserialize(IInputStream& stream, SerializationStatus* status) = 0;
};

/// Turns a program into the ".ocl.meta" blob and back: one counting pass, one
/// writing pass into the caller's buffer, no intermediate buffers.
class SerializationService {
public:
  explicit SerializationService(IAbstractBackendFactory* factory = nullptr)
      : m_pBackendFactory(factory) {}

  /// Stores the blob size (version words and program) in `*size`; returns 0.
  cl_dev_err_code GetSerializationBlobSize(const ISerializableProgram& program,
                                           size_t* size) const;
  /// Serializes into `blob`; 0 when exactly `size` bytes were written.
  /// Throws "Program serializing count is out of range." when the buffer is
  /// too small and "Program serialization isn't complete." when it is larger.
  cl_dev_err_code SerializeProgram(const ISerializableProgram& program, void* blob,
                                   size_t size) const;
  /// Reads the blob into an existing program. A SerializationException gives
  /// 0x80000000 and std::bad_alloc 0x80000003, with the reason in `why` when
  /// given; other errors (a stream that runs out, "Program deserialization
  /// isn't complete.") propagate.
  cl_dev_err_code ReloadProgram(ISerializableProgram& program, const void* blob, size_t size,
                                unsigned binaryVersion, std::string* why = nullptr) const;
  /// Creates a program, reloads it and, on success only, stores it in
  /// `*program`; a failed reload deletes the new program. std::bad_alloc
  /// gives 0x80000003; other errors propagate.
  cl_dev_err_code DeSerializeProgram(
      const std::function<std::unique_ptr<ISerializableProgram>()>& createProgram,
      std::unique_ptr<ISerializableProgram>* program, const void* blob, size_t size,
      unsigned binaryVersion) const;

private:
  IAbstractBackendFactory* m_pBackendFactory;
};

} // namespace Zemyx::OpenCL::DeviceBackend
