#include "services/CompileService.h"

#include "builder/ProgramBuilder.h"
#include "elf/CElfReader.h"
#include "elf/CacheBinaryReader.h"
#include "elf/OCLElfBinaryReader.h"
#include "entry/IAbstractBackendFactory.h"
#include "entry/LibraryProgramManager.h"
#include "exceptions/Exceptions.h"
#include "program/CodeContainers.h"
#include "program/Program.h"
#include "services/DumpFile.h"

#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <new>
#include <stdexcept>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::DeviceBackendExceptionBase;

CompileService::CompileService() = default;
CompileService::~CompileService() = default;

cl_dev_err_code CompileService::CreateProgram(const void* binary, size_t size,
                                              ICLDevBackendProgram_** program) {
  if (!binary || size == 0 || !program)
    return CL_DEV_INVALID_VALUE;
  // Parsing fills the calling thread's LLVM context, where the modules of
  // programs built on this thread live, and another thread may be releasing
  // one of those programs: the service lock, which ReleaseProgram and
  // BuildProgram hold too, keeps one thread at a time in the contexts.
  std::lock_guard<std::recursive_mutex> lock(m_serviceLock);
  try {
    std::unique_ptr<Program> created(m_pBackendFactory->CreateProgram());
    const char* bytes = static_cast<const char*>(binary);
    if (ELFUtils::OCLElfBinaryReader::IsValidOpenCLBinary(bytes, size)) {
      ELFUtils::OCLElfBinaryReader reader(bytes, size);
      if (reader.GetChecksumState() == CLElfLib::EChecksumState::Mismatch)
        throw DeviceBackendExceptionBase("The program binary is corrupt: its checksum does not "
                                         "match",
                                         CL_DEV_INVALID_BINARY);
      const char* ir = nullptr;
      size_t irSize = 0;
      try {
        reader.GetIR(ir, irSize);
      } catch (const std::runtime_error& missing) {
        throw DeviceBackendExceptionBase(missing.what(), CL_DEV_INVALID_BINARY);
      }
      created->SetBitCodeContainer(new BitCodeContainer(ir, irSize, "main"));
      GetProgramBuilder()->ParseProgram(created.get());
      // The plug-ins see the IR, not its container.
      bytes = ir;
      size = irSize;
    } else if (ELFUtils::CacheBinaryReader::IsValidCacheObject(binary, size)) {
      created->SetObjectCodeContainer(new ObjectCodeContainer(binary, size));
    } else if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'C') {
      created->SetBitCodeContainer(new BitCodeContainer(binary, size, "main"));
      GetProgramBuilder()->ParseProgram(created.get());
    } else {
      throw DeviceBackendExceptionBase("Unknown binary type", CL_DEV_INVALID_BINARY);
    }
    m_pluginManager.OnCreateProgram(bytes, size, created.get());
    *program = created.release();
    return CL_DEV_SUCCESS;
  } catch (const DeviceBackendExceptionBase& error) {
    return error.GetErrorCode();
  } catch (const std::bad_alloc&) {
    return CL_DEV_OUT_OF_MEMORY;
  }
}

void CompileService::ReleaseProgram(ICLDevBackendProgram_* program) const {
  std::lock_guard<std::recursive_mutex> lock(m_serviceLock);
  m_pluginManager.OnReleaseProgram(program);
  if (!program)
    return;
  LibraryProgramManager* holder = LibraryProgramManager::getInstance();
  if (holder && holder->IsLibraryProgram(program))
    return;
  delete program;
}

cl_dev_err_code CompileService::BuildProgram(ICLDevBackendProgram_* program,
                                             const ICLDevBackendOptions* options,
                                             const char* buildOptions) {
  if (!program)
    return CL_DEV_INVALID_VALUE;
  std::lock_guard<std::recursive_mutex> lock(m_serviceLock);
  try {
    return GetProgramBuilder()->BuildProgram(static_cast<Program*>(program), options,
                                             buildOptions);
  } catch (const DeviceBackendExceptionBase& error) {
    return error.GetErrorCode();
  } catch (const std::bad_alloc&) {
    return CL_DEV_OUT_OF_MEMORY;
  }
}

cl_dev_err_code CompileService::FinalizeProgram(ICLDevBackendProgram_* program) {
  if (!program)
    return CL_DEV_INVALID_VALUE;
  try {
    return GetProgramBuilder()->FinalizeProgram(static_cast<Program*>(program));
  } catch (const DeviceBackendExceptionBase& error) {
    return error.GetErrorCode();
  } catch (const std::bad_alloc&) {
    return CL_DEV_OUT_OF_MEMORY;
  }
}

cl_dev_err_code CompileService::GetLibraryProgram(ICLDevBackendProgram_** program,
                                                  const char** names) {
  if (!program || !names)
    return CL_DEV_INVALID_VALUE;
  LibraryProgramManager* holder = LibraryProgramManager::getInstance();
  const char* held = nullptr;
  *program = holder ? holder->GetProgram(&held) : nullptr;
  if (!*program)
    return CL_DEV_OUT_OF_MEMORY;
  *names = held;
  return CL_DEV_SUCCESS;
}

cl_dev_err_code CompileService::DumpCodeContainer(const ICLDevBackendCodeContainer* container,
                                                  const ICLDevBackendOptions* options) const {
  const auto* bitcode = dynamic_cast<const BitCodeContainer*>(container);
  if (!bitcode || !bitcode->GetModule() || !options)
    return CL_DEV_INVALID_VALUE;
  const char* name = options->GetStringValue(CL_DEV_BACKEND_OPTION_DUMPFILE, "");
  if (!name || !*name) {
    bitcode->GetModule()->print(llvm::outs(), nullptr);
    llvm::outs().flush();
    return CL_DEV_SUCCESS;
  }
  std::error_code error;
  std::unique_ptr<llvm::raw_fd_ostream> out = OpenDumpFile(name, error);
  if (!out) {
    llvm::errs() << "Can't open the dump file " << name << ":" << error.message() << "\n";
    return CL_DEV_ERROR_FAIL;
  }
  bitcode->GetModule()->print(*out, nullptr);
  return CL_DEV_SUCCESS;
}

void CompileService::Release() {
  if (LibraryProgramManager* holder = LibraryProgramManager::getInstance())
    holder->Release();
  delete this;
}

cl_dev_err_code CompileService::DumpJITCodeContainer(ICLDevBackendProgram_*,
                                                     const ICLDevBackendOptions*, bool) const {
  return CL_DEV_NOT_POSSIBLE_IN_STATE;
}

} // namespace Zemyx::OpenCL::DeviceBackend
