/*
 * Holds what a back-end program is made of: its kernels, its global variables, and the containers
 * of its bitcode and cached executable. The program owns both containers through raw pointers,
 * which the setters replace and the destructor deletes. Module requests pass through to the
 * bitcode container and answer null without one. Kernel queries go to the kernel set, which
 * reports a failed search by throwing; only the search by name turns that into an error code.
 */
#include "program/Program.h"

#include "elf/CacheBinaryReader.h"
#include "exceptions/Exceptions.h"
#include "jit/BackendUtils.h"
#include "kernel/Kernel.h"
#include "program/CodeContainers.h"

#include <llvm/IR/Module.h>
#include <llvm/Support/MD5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::DeviceBackendExceptionBase;

KernelSet::KernelSet() = default;
KernelSet::~KernelSet() = default;

void KernelSet::AddKernel(std::unique_ptr<Kernel> kernel) {
  const KernelProperties* properties = kernel->GetKernelProperties();
  // Counted before the move below, which leaves `kernel` empty. GetNonBlockKernelsCount subtracts
  // this count: 5 kernels with 2 block kernels give 3.
  if (properties && properties->IsBlock())
    ++m_blockKernelsCount;
  m_kernels.push_back(std::move(kernel));
}

Kernel* KernelSet::GetKernel(int index) const {
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (index < 0 || static_cast<size_t>(index) >= m_kernels.size())
    throw DeviceBackendExceptionBase("Index OOB while accessing the kernel set");
  return m_kernels[index].get();
}

Kernel* KernelSet::GetKernel(const char* name) const {
  const size_t length = name ? std::strlen(name) : 0;
  // Lengths are compared before bytes, so "add" does not match "add2". The first of several equal
  // names wins, and a null name matches nothing and ends in the throw.
  for (const std::unique_ptr<Kernel>& kernel : m_kernels)
    if (name && kernel->GetName().size() == length &&
        std::memcmp(kernel->GetName().data(), name, length) == 0)
      return kernel.get();
  throw DeviceBackendExceptionBase("No kernel found for given name");
}

Program::Program() = default;

Program::~Program() {
  m_pKernels.reset();
  for (cl_prog_gv& variable : m_globalVariables) {
    // The names are released with free, so whoever fills the variables must allocate them with
    // malloc or a relative such as strdup.
    free(const_cast<char*>(variable.name));
    free(const_cast<char*>(variable.host_access_name));
  }
  delete m_pObjectCodeContainer;
  delete m_pIRCodeContainer;
  m_runtimeService.release();
}

const ICLDevBackendCodeContainer* Program::GetProgramCodeContainer() const {
  return m_pObjectCodeContainer;
}

const ICLDevBackendCodeContainer* Program::GetProgramIRCodeContainer() const {
  return m_pIRCodeContainer;
}

cl_dev_err_code Program::GetKernelByName(const char* name,
                                         const ICLDevBackendKernel_** kernel) const {
  if (!m_pKernels || m_pKernels->Empty())
    return CL_DEV_INVALID_KERNEL_NAME;
  try {
    *kernel = m_pKernels->GetKernel(name);
  } catch (const DeviceBackendExceptionBase&) {
    // `*kernel` keeps its old value on this path, as it does for an empty set.
    return CL_DEV_INVALID_KERNEL_NAME;
  }
  return CL_DEV_SUCCESS;
}

int Program::GetNonBlockKernelsCount() const {
  if (!m_pKernels)
    return 0;
  return static_cast<int>(m_pKernels->GetKernelCount() - m_pKernels->GetBlockKernelsCount());
}

int Program::GetKernelsCount() const {
  return m_pKernels ? static_cast<int>(m_pKernels->GetKernelCount()) : 0;
}

cl_dev_err_code Program::GetKernel(int index, const ICLDevBackendKernel_** kernel) const {
  // Only a missing or empty set gives an error code; an index out of range leaves as the kernel
  // set's exception.
  if (!m_pKernels || m_pKernels->Empty())
    return CL_DEV_INVALID_OPERATION;
  *kernel = m_pKernels->GetKernel(index);
  return CL_DEV_SUCCESS;
}

void Program::GetGlobalVariablePointers(const cl_prog_gv** gvs, size_t* count) const {
  *count = m_globalVariables.size();
  // With no variables `*gvs` is left unwritten, so callers must look at the count first. The
  // pointer lasts until the variables are replaced.
  if (!m_globalVariables.empty())
    *gvs = m_globalVariables.data();
}

void Program::SetKernelSet(std::unique_ptr<KernelSet> kernels) { m_pKernels = std::move(kernels); }

void Program::SetGlobalVariables(std::vector<cl_prog_gv> variables) {
  m_globalVariables = std::move(variables);
}

void Program::SetObjectCodeContainer(ObjectCodeContainer* container) {
  // Setting the container already held must not delete it, since the same pointer is stored again
  // below.
  if (container != m_pObjectCodeContainer)
    delete m_pObjectCodeContainer;
  m_pObjectCodeContainer = container;
}

void Program::SetBitCodeContainer(BitCodeContainer* container) {
  if (container != m_pIRCodeContainer)
    delete m_pIRCodeContainer;
  m_pIRCodeContainer = container;
}

void Program::SetModule(std::unique_ptr<llvm::Module> module) {
  if (m_pIRCodeContainer)
    m_pIRCodeContainer->SetModule(std::move(module));
}

void Program::SetModule(llvm::orc::ThreadSafeModule module) {
  if (m_pIRCodeContainer)
    m_pIRCodeContainer->SetModule(std::move(module));
}

llvm::Module* Program::GetModule() const {
  return m_pIRCodeContainer ? m_pIRCodeContainer->GetModule() : nullptr;
}

std::unique_ptr<llvm::Module> Program::GetModuleOwner() {
  // Gives up only a directly owned module; one held as a thread-safe module stays in the container
  // and null comes back.
  return m_pIRCodeContainer ? m_pIRCodeContainer->GetModuleOwner() : nullptr;
}

void Program::RecordCtorDtors(llvm::Module& module) {
  BackendUtils::recordGlobalCtorDtors(module, m_globalCtors, m_globalDtors);
}

bool Program::HasCachedExecutable() const {
  if (!m_pObjectCodeContainer)
    return false;
  ELFUtils::CacheBinaryReader reader(m_pObjectCodeContainer->GetCode(),
                                     m_pObjectCodeContainer->GetCodeSize());
  return reader.IsCachedObject();
}

std::string Program::GenerateHash() {
  // The first result is kept, so a bitcode container set later does not change the hash.
  if (!m_hash.empty())
    return m_hash;
  llvm::StringRef bytes;
  if (m_pIRCodeContainer && m_pIRCodeContainer->GetMemoryBuffer())
    bytes = m_pIRCodeContainer->GetMemoryBuffer()->getBuffer();
  const std::array<uint8_t, 16> digest =
      llvm::MD5::hash(llvm::ArrayRef<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              bytes.size()));
  // The two little-endian halves folded together, printed low byte first.
  char text[17];
  // Each byte is XORed with the one eight places on: 0x3a and 0x0f give "35". Every write ends in
  // a terminator that the next pair overwrites, hence 17 characters for 16 digits.
  for (int i = 0; i < 8; ++i)
    std::snprintf(text + 2 * i, 3, "%.2x", digest[i] ^ digest[i + 8]);
  m_hash.assign(text, 16);
  return m_hash;
}

} // namespace Zemyx::OpenCL::DeviceBackend
