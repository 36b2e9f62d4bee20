// A program as the ".ocl.meta" stream of its cached executable carries it.
// The layout is ProgramSerialState's; a program copies itself into one to
// write it and fills itself from one it has read.

#include "entry/IAbstractBackendFactory.h"
#include "kernel/Kernel.h"
#include "program/CPUProgram.h"
#include "serialization/ProgramSerialState.h"
#include "serialization/SerializationStatus.h"

#include <llvm/ExecutionEngine/Orc/LLJIT.h>

#include <cstdlib>
#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

// The copy comes from malloc through strdup, so its owner must release it with free, not delete. A
// failed allocation becomes std::bad_alloc, which sends Program::Deserialize into its clean-up
// path instead of storing a null name.
char* duplicate(const std::string& text) {
  char* copy = strdup(text.c_str());
  if (!copy)
    throw std::bad_alloc();
  return copy;
}

/// The entry of a JIT container read back: the program's function of that
/// name.
const void* lookUpEntry(void* program, const std::string& name) {
  // The cast from void* is right only for a pointer stored as CPUProgram*, as
  // CPUProgram::Deserialize does with its own this; Program has two bases, so a pointer to one of
  // them may hold another address.
  return static_cast<CPUProgram*>(program)->GetPointerToFunction(name);
}

} // namespace

void Program::Serialize(IOutputStream& stream, SerializationStatus* status) const {
  ProgramSerialState state;
  state.BuildLog = m_buildLog;
  state.ProfilingKind = m_profilingKind;
  // A program without a kernel set writes an empty kernel list.
  for (size_t i = 0; m_pKernels && i < m_pKernels->GetKernelCount(); ++i)
    state.Kernels.push_back(m_pKernels->GetKernel(static_cast<int>(i))->GetSerialState());
  state.GlobalVariableTotalSize = m_globalVariableTotalSize;
  for (const cl_prog_gv& variable : m_globalVariables) {
    GlobalVariableRecord record;
    // A null name is written as an empty string and so comes back as an allocated empty string,
    // not as null.
    record.Name = variable.name ? variable.name : "";
    record.SecondName = variable.host_access_name ? variable.host_access_name : "";
    record.AccessKind = variable.host_access_mode;
    record.Flag = variable.flags;
    record.Size = variable.size;
    state.GlobalVariables.push_back(std::move(record));
  }
  state.GlobalCtors = m_globalCtors;
  state.GlobalDtors = m_globalDtors;
  state.Serialize(stream, status);
}

void Program::Deserialize(IInputStream& stream, SerializationStatus* status) {
  ProgramSerialState state;
  state.LoadProfileLib = [this] { LoadProfileLib(); };
  // Reading goes into the local state, so an exception here leaves before the assignments below
  // touch the program.
  state.Deserialize(stream, status);

  m_buildLog = std::move(state.BuildLog);
  m_profilingKind = state.ProfilingKind;
  IAbstractBackendFactory* factory = status->GetBackendFactory();
  auto kernels = std::make_unique<KernelSet>();
  for (std::unique_ptr<KernelSerialState>& serialized : state.Kernels) {
    // Without a factory in the status, each kernel is a plain CPUKernel.
    std::unique_ptr<Kernel> kernel(factory ? factory->CreateKernel() : new CPUKernel());
    kernel->SetSerialState(std::move(*serialized));
    kernels->AddKernel(std::move(kernel));
  }
  SetKernelSet(std::move(kernels));

  std::vector<cl_prog_gv> variables;
  // With the room reserved, push_back cannot reallocate and throw while a fresh name is still held
  // only by the local variable.
  variables.reserve(state.GlobalVariables.size());
  try {
    for (const GlobalVariableRecord& record : state.GlobalVariables) {
      // Zeroed first, so host_access_name is null until its copy succeeds. If the third record
      // fails there, the handler frees three names, two access names and one null, which free
      // ignores.
      cl_prog_gv variable{};
      variable.name = duplicate(record.Name);
      variables.push_back(variable);
      variables.back().host_access_name = duplicate(record.SecondName);
      variables.back().host_access_mode = record.AccessKind;
      variables.back().flags = record.Flag;
      variables.back().size = record.Size;
    }
  } catch (...) {
    for (cl_prog_gv& variable : variables) {
      free(const_cast<char*>(variable.name));
      free(const_cast<char*>(variable.host_access_name));
    }
    throw;
  }
  // The vector does not own the strings its records point to, so the old ones are freed before the
  // move drops their pointers.
  for (cl_prog_gv& variable : m_globalVariables) {
    free(const_cast<char*>(variable.name));
    free(const_cast<char*>(variable.host_access_name));
  }
  m_globalVariables = std::move(variables);
  m_globalVariableTotalSize = state.GlobalVariableTotalSize;
  m_globalCtors = std::move(state.GlobalCtors);
  m_globalDtors = std::move(state.GlobalDtors);
}

void CPUProgram::Deserialize(IInputStream& stream, SerializationStatus* status) {
  // The marks and the look-up go into the status before the base class starts reading with it;
  // without an IR container the module mark is null.
  status->SetPointerMark("pModule", m_pIRCodeContainer ? GetModule() : nullptr);
  status->SetPointerMark("pProgram", this);
  status->SetFunctionLookup(&lookUpEntry);
  Program::Deserialize(stream, status);
}

// Empties the pointer without destroying the LLJIT, so the program's destructor no longer deletes
// it.
void CPUProgram::AbandonLLJIT() { (void)m_pLLJIT.release(); }

} // namespace Zemyx::OpenCL::DeviceBackend
