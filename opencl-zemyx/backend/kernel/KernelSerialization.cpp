// A kernel as a serialized program carries it: the kernel's part of the
// ".ocl.meta" stream goes through KernelSerialState, which holds the layout.

#include "kernel/CPUJITContainer.h"
#include "kernel/Kernel.h"
#include "serialization/KernelSerialState.h"

namespace Zemyx::OpenCL::DeviceBackend {

std::unique_ptr<KernelSerialState> Kernel::GetSerialState() const {
  auto state = std::make_unique<KernelSerialState>();
  state->Name = m_name;
  state->FPControlMask = m_CSRMask;
  state->FPControlValue = m_CSRFlags;
  state->ExplicitArguments.assign(m_explicitArgs.begin(), m_explicitArgs.end());
  state->ExplicitArgumentBufferSize = m_explicitArgumentBufferSize;
  state->ArgumentBufferAlignment = m_argumentBufferAlignment;
  state->MemoryObjectArgumentIndexes.assign(m_memoryObjectIndexes.begin(),
                                            m_memoryObjectIndexes.end());
  if (m_pProps)
    state->Properties = std::make_unique<KernelProperties>(*m_pProps);
  for (const std::unique_ptr<IKernelJITContainer>& container : m_JITs) {
    if (!container) {
      state->JITContainers.push_back(nullptr);
      continue;
    }
    const auto* cpu = dynamic_cast<const CPUJITContainer*>(container.get());
    KernelJITProperties* props =
        container->GetProps() ? new KernelJITProperties(*container->GetProps()) : nullptr;
    state->JITContainers.push_back(std::make_unique<CPUJITContainer>(
        container->GetJITCode(), cpu ? cpu->GetFunction() : nullptr,
        cpu ? cpu->GetModule() : nullptr, props));
  }
  return state;
}

void Kernel::SetSerialState(KernelSerialState&& state) {
  m_name = std::move(state.Name);
  m_CSRMask = state.FPControlMask;
  m_CSRFlags = state.FPControlValue;
  m_explicitArgs.assign(state.ExplicitArguments.begin(), state.ExplicitArguments.end());
  m_explicitArgumentBufferSize = state.ExplicitArgumentBufferSize;
  m_argumentBufferAlignment = state.ArgumentBufferAlignment;
  m_memoryObjectIndexes.assign(state.MemoryObjectArgumentIndexes.begin(),
                               state.MemoryObjectArgumentIndexes.end());
  // The stream keeps the memory-object arguments as indexes only.
  for (unsigned index : m_memoryObjectIndexes)
    m_explicitArgs[index].IsMemoryObject = true;
  m_pProps = state.Properties ? std::move(state.Properties) : std::make_unique<KernelProperties>();
  m_JITs = std::move(state.JITContainers);
  readStackConfig();
  computeBudget();
}

void Kernel::Serialize(IOutputStream& stream, SerializationStatus* status) const {
  GetSerialState()->Serialize(stream, status);
}

void Kernel::Deserialize(IInputStream& stream, SerializationStatus* status) {
  KernelSerialState state;
  state.Deserialize(stream, status);
  SetSerialState(std::move(state));
}

} // namespace Zemyx::OpenCL::DeviceBackend
