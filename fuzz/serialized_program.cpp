// The serialized program of a cached executable, and what its consumers do
// with the kernels it accepts.
#include "UniformKernelArgs.h"
#include "kernel/KernelProperties.h"
#include "kernel/WorkDescription.h"
#include "serialization/ProgramSerialState.h"
#include "serialization/SerializationService.h"
#include "serialization/SerializationStatus.h"

#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

// The smallest program the serializer can work on: State does the reading and writing, and this
// class only supplies what surrounds it. Module is borrowed, and has to be set before a reload
// because Deserialize hands it on.
class FuzzProgram : public ISerializableProgram {
public:
  ProgramSerialState State;
  llvm::Module* Module = nullptr;

  void Serialize(IOutputStream& stream, SerializationStatus* status) const override
  {
    State.Serialize(stream, status);
  }
  void Deserialize(IInputStream& stream, SerializationStatus* status) override
  {
    // The marks and the lookup are set before State.Deserialize, which receives them through
    // status. The lookup answers null for every name, so no function address comes from this
    // process.
    status->SetPointerMark("pModule", Module);
    status->SetPointerMark("pProgram", this);
    status->SetFunctionLookup([](void*, const std::string&) -> const void* { return nullptr; });
    State.Deserialize(stream, status);
  }
};

void UseKernel(const KernelSerialState& kernel)
{
  // A kernel without properties is passed over entirely, including the argument index check at the
  // end.
  if (!kernel.Properties)
    return;
  const KernelProperties& properties = *kernel.Properties;
  for (bool localGiven : {false, true}) {
    UniformKernelArgs args;
    std::memset(&args, 0, sizeof(args));
    args.WorkDim = 3;
    args.DeviceConcurrency = 8;
    for (size_t d = 0; d < 3; ++d) {
      // Gives global sizes of 48, 96 and 192. The local size is 2 in each dimension on the second
      // pass and 0, meaning not given, on the first; CreateWorkDescription must have replaced
      // every zero in the first row by the time it returns.
      args.GlobalSize_[d] = 48 << d;
      args.LocalSize_[0][d] = args.LocalSize_[1][d] = localGiven ? 2 : 0;
    }
    CreateWorkDescription(properties, &args, 8);
    for (size_t d = 0; d < 3; ++d)
      if (args.LocalSize_[0][d] == 0)
        __builtin_trap();
    properties.GetNumberOfSubGroups(3, args.LocalSize_[0]);
  }
  size_t local[3] = {};
  properties.GetLocalSizeForSubGroupCount(3, properties.GetDeviceMaxWGSize(), 1 << 20, local, 3);
  properties.GetMaxNumSubGroups(properties.GetMaxWorkGroupSize(properties.GetDeviceMaxWGSize(), 1 << 20));
  // Each index has to name an explicit argument: with three arguments, 2 passes and 3 traps.
  for (uint32_t index : kernel.MemoryObjectArgumentIndexes)
    if (index >= kernel.ExplicitArguments.size())
      __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 4)
    return 0;
  // The first word picks the binary version (10 to 22), as ".ocl.ver" does.
  uint32_t version;
  std::memcpy(&version, data, sizeof(version));
  // A first word of 25 leaves 12 and gives version 22; a word of 13 leaves 0 and gives 10.
  version = 10 + version % 13;
  static llvm::LLVMContext context;
  llvm::Module module("fuzz", context);
  // Declared after the module, so it is destroyed first and its kernels never outlive the module
  // they were loaded against.
  FuzzProgram program;
  program.Module = &module;
  try {
    if (SerializationService().ReloadProgram(program, data + 4, size - 4, version) != CL_DEV_SUCCESS)
      return 0;
  } catch (const std::exception&) {
    return 0;
  }
  for (const auto& kernel : program.State.Kernels)
    UseKernel(*kernel);
  return 0;
}
