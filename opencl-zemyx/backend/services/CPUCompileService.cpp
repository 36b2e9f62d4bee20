#include "services/CPUCompileService.h"

#include "compiler/CPUCompiler.h"
#include "compiler/ObjectDump.h"
#include "elf/CElfReader.h"
#include "elf/CacheBinaryReader.h"
#include "entry/CPUDeviceBackendFactory.h"
#include "entry/LibraryProgramManager.h"
#include "exceptions/Exceptions.h"
#include "program/Program.h"
#include "services/DumpFile.h"

#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/TargetParser/Triple.h>

#include <atomic>
#include <cstring>
#include <new>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::DeviceBackendExceptionBase;

namespace {

std::atomic<unsigned> g_binaryDumpCount{0};
std::atomic<unsigned> g_disassemblyDumpCount{0};

LibraryProgramManager& libraryPrograms() {
  LibraryProgramManager* holder = LibraryProgramManager::getInstance();
  if (!holder)
    throw DeviceBackendExceptionBase("The back end is not initialised");
  return *holder;
}

} // namespace

CPUCompileService::CPUCompileService(std::unique_ptr<ICompilerConfig> config,
                                     std::string libraryDirectory, BuildRoad road)
    : m_programBuilder(CPUDeviceBackendFactory::GetInstance(), std::move(config),
                       std::move(libraryDirectory), road) {
  m_pBackendFactory = CPUDeviceBackendFactory::GetInstance();
  if (!m_pBackendFactory)
    throw DeviceBackendExceptionBase("The back end is not initialised");
  libraryPrograms().createProgram(m_pBackendFactory, &m_programBuilder);
}

CPUCompileService::~CPUCompileService() {
  if (LibraryProgramManager* holder = LibraryProgramManager::getInstance())
    holder->ReleaseProgramsOf(&m_programBuilder);
}

cl_dev_err_code CPUCompileService::CheckProgramBinary(const void* binary, size_t size) {
  if (!binary || size == 0)
    return CL_DEV_INVALID_VALUE;
  const char* bytes = static_cast<const char*>(binary);
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'C') {
    std::string triple;
    try {
      triple = m_programBuilder.GetCompiler()->GetBitcodeTargetTriple(binary, size);
    } catch (const DeviceBackendExceptionBase& error) {
      return error.GetErrorCode();
    }
    // This LLVM knows no x86-64 sub-architecture of SPIR: the spelling counts.
    const llvm::Triple parsed(triple);
    const llvm::StringRef arch = parsed.getArchName();
    return arch == "spir64" || arch == "spir64_x86_64" ? CL_DEV_SUCCESS : CL_DEV_INVALID_BINARY;
  }
  if (size < 4 || std::memcmp(bytes, "\x7f" "ELF", 4) != 0)
    return CL_DEV_SUCCESS;
  // A damaged or cut container is refused here already, whatever its kind.
  if (CLElfLib::CElfReader::CheckChecksum(bytes, size) == CLElfLib::EChecksumState::Mismatch)
    return CL_DEV_INVALID_BINARY;
  ELFUtils::CacheBinaryReader reader(binary, size);
  if (!reader.IsCachedObject())
    return CL_DEV_SUCCESS;
  return IsRunnableCachedExecutable(binary, size, *m_programBuilder.GetCompiler()->GetCPUDetect())
             ? CL_DEV_SUCCESS
             : CL_DEV_INVALID_BINARY;
}

cl_dev_err_code CPUCompileService::DumpJITCodeContainer(ICLDevBackendProgram_* program,
                                                        const ICLDevBackendOptions* options,
                                                        bool binary) const {
  try {
    auto* backendProgram = static_cast<Program*>(program);
    const ICLDevBackendCodeContainer* container =
        backendProgram ? backendProgram->GetProgramCodeContainer() : nullptr;
    if (!container)
      return CL_DEV_PROGRAM_NOT_BUILT;
    ELFUtils::CacheBinaryReader reader(container->GetCode(), container->GetCodeSize());
    if (!reader.IsCachedObject())
      return CL_DEV_PROGRAM_NOT_BUILT;
    std::unique_ptr<llvm::MemoryBuffer> object = llvm::MemoryBuffer::getMemBufferCopy(
        llvm::StringRef(static_cast<const char*>(reader.GetSectionData(".ocl.obj")),
                        reader.GetSectionSize(".ocl.obj")),
        "ocl.obj");

    std::string name;
    if (options) {
      const char* given = options->GetStringValue(CL_DEV_BACKEND_OPTION_DUMPFILE, "");
      name = given ? given : "";
    } else {
      std::atomic<unsigned>& counter = binary ? g_binaryDumpCount : g_disassemblyDumpCount;
      name = m_programBuilder.generateDumpFilename(backendProgram->GenerateHash(), ++counter,
                                                   binary ? ".bin" : ".asm");
    }
    std::error_code error;
    std::unique_ptr<llvm::raw_fd_ostream> out = OpenDumpFile(name, error);
    if (!out) {
      llvm::errs() << "Failed to open file for dump: " << error.message() << "\n";
      return CL_DEV_ERROR_FAIL;
    }
    if (binary) {
      out->write(object->getBufferStart(), object->getBufferSize());
      return CL_DEV_SUCCESS;
    }
    static ObjectDump dumper;
    if (llvm::Error failure = dumper.dumpObject(object.get(), *out)) {
      llvm::logAllUnhandledErrors(std::move(failure), llvm::errs(), "");
      llvm::errs() << "Failed to dump object buffer\n";
      return CL_DEV_ERROR_FAIL;
    }
    return CL_DEV_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CL_DEV_OUT_OF_MEMORY;
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
