#pragma once

// What the tests of the back end's services share: programs built through a
// compile service of the factory, as the device agent builds them, kernels of
// the build-road fixture, and cached executables taken apart and put together.

#include "BackendTestSupport.h"
#include "builder/ProgramBuilder.h"
#include "cl_dev_backend_api.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace BackendTest {

/// The text of an OpenCL C kernel, as the front end emits it, that writes
/// gid + 1 to its one global pointer argument (as @k of
/// fixtures/build_road.ll), with `attachments` (metadata, attribute groups)
/// after its parameters.
std::string FillKernel(const std::string& name, const std::string& attachments);

/// The fill kernel as the pipeline leaves a finished vector variant: a
/// function in the runner's entry ABI (argument buffer, work-group record,
/// run-time handle) that reads its one pointer at offset 0 of the argument
/// buffer and the uniform arguments at byte 8. Nothing in the module calls it,
/// so it is marked "referenced-indirectly": it keeps its name through the
/// pipeline's internalisation, as the variants the vectoriser makes do.
std::string FillVariant(const std::string& name, const std::string& attachments);

/// A spir64 module of OpenCL C 3.0 (ranges need not be uniform): `body`, the
/// declaration of get_global_id, then "!sycl.kernels" naming `kernels`.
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
  /// A compile service made directly, whose builds from bitcode take `road`.
  ServiceSession(const TestOptions& options, Zemyx::OpenCL::DeviceBackend::BuildRoad road);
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
