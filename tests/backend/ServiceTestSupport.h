#pragma once

// What the tests of the back end's services share: programs built through a
// compile service of the factory, as the device agent builds them, kernels of
// the build-road fixture, and cached executables taken apart and put together.

#include "BackendTestSupport.h"
#include "cl_dev_backend_api.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace BackendTest {

/// The text of a kernel function in the runner's entry ABI that writes
/// gid + 1 to its one pointer argument (as @k of fixtures/build_road.ll),
/// with `attachments` (metadata, attribute groups) after its parameters.
std::string FillFunction(const std::string& name, const std::string& attachments);

/// A spir64 module: `body`, then "!sycl.kernels" naming `kernels`, and the
/// argument record !900 (one global pointer at offset 0) that fill functions
/// attach as "!kernel_arg_properties !900".
std::string SpirModule(const std::string& body, const std::vector<std::string>& kernels);

/// 1, 2, ..., count: what a fill kernel writes over `count` work-items.
std::vector<int32_t> OneUpTo(size_t count);

/// A program made, built and finalised (or not) by one compile service.
struct BuiltProgram {
  Zemyx::OpenCL::DeviceBackend::ICLDevBackendProgram_* program = nullptr;
  cl_dev_err_code created = CL_DEV_SUCCESS;
  cl_dev_err_code built = CL_DEV_SUCCESS;
  std::string log;
};

/// A compile service of the back end's factory (the back end started once
/// for the process) and the programs a test makes with it; everything is
/// released at the end.
class ServiceSession {
public:
  explicit ServiceSession(const TestOptions& options = TestOptions());
  ~ServiceSession();
  ServiceSession(const ServiceSession&) = delete;
  ServiceSession& operator=(const ServiceSession&) = delete;

  Zemyx::OpenCL::DeviceBackend::ICLDevBackendCompilationService* operator->() {
    return m_service;
  }
  Zemyx::OpenCL::DeviceBackend::ICLDevBackendCompilationService* Get() { return m_service; }

  /// CreateProgram and, when it succeeds, BuildProgram.
  BuiltProgram Build(const std::string& bytes, const char* buildOptions = "");
  /// The program's cached executable; empty when it has none.
  static std::string Binary(const Zemyx::OpenCL::DeviceBackend::ICLDevBackendProgram_* program);
  /// Runs kernel `name` of a finalised program over `global` work-items in
  /// groups of `local` and returns its output (one int per work-item).
  static std::vector<int32_t> RunFill(
      const Zemyx::OpenCL::DeviceBackend::ICLDevBackendProgram_* program, const char* name,
      size_t global = 100, size_t local = 8);

private:
  Zemyx::OpenCL::DeviceBackend::ICLDevBackendCompilationService* m_service = nullptr;
  std::vector<Zemyx::OpenCL::DeviceBackend::ICLDevBackendProgram_*> m_programs;
};

/// The header values and sections (in order) of a container.
struct Container {
  uint16_t type = 0;
  uint16_t machine = 0;
  uint32_t flags = 0;
  std::vector<std::pair<std::string, std::string>> sections;
  /// The named section's bytes, or null.
  const std::string* Section(const std::string& name) const;
};
/// The container read back; nothing for bytes that are no container.
std::optional<Container> ReadContainer(const std::string& bytes);
/// A cached executable (checksummed like the back end's) with the given
/// header values and sections, in the order given.
std::string WriteContainer(uint32_t machine, uint32_t flags,
                           const std::vector<std::pair<std::string, std::string>>& sections);
/// `sections` rewritten with `changes`: an empty optional drops a section.
std::string RewriteContainer(const std::string& bytes,
                             const std::map<std::string, std::optional<std::string>>& changes);

} // namespace BackendTest
