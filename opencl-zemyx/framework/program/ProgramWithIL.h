#pragma once

#include "Program.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// clCreateProgramWithIL: one device program per device of the context, each
/// in DEVICE_PROGRAM_SPIRV, the IL bytes and the specialization constants the
/// application set.
class ProgramWithIL : public Program
{
public:
    /// `errcode` receives 0, CL_INVALID_VALUE (the bytes are not a SPIR-V
    /// module) or CL_OUT_OF_HOST_MEMORY.
    ProgramWithIL(const SharedPtr<Context>& context, const void* il, size_t length,
                  cl_int* errcode);

    cl_int GetInfo(cl_int param, size_t valueSize, void* value, size_t* sizeOut) const override;
    const char* GetTypeName() const override { return "ProgramWithIL"; }
    const char* GetSourceInternal() const override { return m_il.data(); }
    /// The IL byte count.
    virtual uint32_t GetSize() const { return static_cast<uint32_t>(m_il.size()); }

    /// The module's constants as (id, size in bytes), from the front end's
    /// query; AddSpecConst accepts only these.
    void SetSpecConstDescriptors(std::vector<std::pair<uint32_t, uint32_t>> descriptors);
    bool AreSpecConstDescriptorsLoaded() const;
    /// clSetProgramSpecializationConstant: 0, CL_INVALID_SPEC_ID or
    /// CL_INVALID_VALUE (size differs from the constant's, or null value).
    cl_int AddSpecConst(cl_uint id, size_t size, const void* value);
    /// The ids set so far and their values widened to 64 bits, in the order
    /// first set.
    void GetSpecConsts(std::vector<uint32_t>& ids, std::vector<uint64_t>& values) const;

private:
    std::vector<char> m_il;
    mutable std::mutex m_specConstMutex;
    std::vector<std::pair<uint32_t, uint32_t>> m_specConstDescriptors;
    bool m_specConstDescriptorsLoaded = false;
    std::vector<uint32_t> m_specConstIds;
    std::vector<uint64_t> m_specConstValues;
};

} // namespace Zemyx::OpenCL::Framework
