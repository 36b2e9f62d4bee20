#pragma once

#include "kernel_abi/KernelArgument.h"
#include "SharedPointerArg.h"
#include "SharedPtr.h"
#include "kernel_abi/TypeAlignment.h"

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

/// One explicit argument of a kernel: its layout, taken from the device's
/// argument record, and its value slot in the kernel's argument buffer.
///
/// What the slot holds once set, by kind (llvm::KernelArgumentKind):
/// - KARG_GLOBAL_PTR, KARG_CONSTANT_PTR: the cl_mem handle (0 for none), or,
///   when GetPointerArg() is not null, the address of that SharedPointerArg
///   (an SVM or USM pointer wrapped as a memory object);
/// - images and KARG_PIPE: the cl_mem handle;
/// - KARG_LOCAL_PTR: the requested local-memory size in bytes;
/// - KARG_SAMPLER_INT, KARG_SAMPLER_OBJECT: the packed sampler value;
/// - KARG_QUEUE: the queue's device command list;
/// - every other kind: the bytes the application gave.
/// Handles in slots are checked against the kernel's context when set; a
/// launch resolves them again, since the application may have released them.
class KernelArg
{
public:
    uint32_t GetKind() const { return m_kind; }
    /// Bytes of the slot (vectors unpacked).
    uint32_t GetSize() const { return m_size; }
    /// Offset of the slot in the kernel's argument buffer.
    uint32_t GetOffset() const { return m_offset; }
    /// Set at least once.
    bool IsSet() const { return m_set; }
    /// The slot, inside the kernel's argument buffer.
    const void* GetValuePtr() const { return m_value; }
    /// Copies the slot out: min(size, GetSize()) bytes, the rest of `out`
    /// (up to `size`) zeroed.
    void GetValue(size_t size, void* out) const;

    bool IsBuffer() const
    {
        return m_kind == llvm::KARG_GLOBAL_PTR || m_kind == llvm::KARG_CONSTANT_PTR;
    }
    bool IsImage() const
    {
        return m_kind >= llvm::KARG_IMAGE_2D && m_kind <= llvm::KARG_IMAGE_1D_BUFFER;
    }
    bool IsSampler() const
    {
        return m_kind == llvm::KARG_SAMPLER_INT || m_kind == llvm::KARG_SAMPLER_OBJECT;
    }
    bool IsLocalPtr() const { return m_kind == llvm::KARG_LOCAL_PTR; }
    bool IsQueue() const { return m_kind == llvm::KARG_QUEUE; }
    bool IsPipe() const { return m_kind == llvm::KARG_PIPE; }

    /// The object wrapping the SVM or USM pointer this argument was set with;
    /// null when it holds a handle or a value.
    SharedPointerArg* GetPointerArg() const;
    const SharedPtr<SharedPointerArg>& GetSvmObject() const { return m_svmObject; }
    const SharedPtr<SharedPointerArg>& GetUsmObject() const { return m_usmObject; }

private:
    friend class Kernel;

    /// Lays the argument out over its record; `slot` is its place in the
    /// argument buffer.
    void Init(const llvm::KernelArgument& record, uint32_t size, char* slot);
    /// The first min(8, GetSize()) bytes of the slot as a little-endian
    /// number, and the opposite store.
    uint64_t ReadScalar() const;
    void StoreScalar(uint64_t value);

    uint32_t m_kind = 0;
    uint32_t m_size = 0;
    uint32_t m_offset = 0;
    char* m_value = nullptr;
    bool m_set = false;
    SharedPtr<SharedPointerArg> m_svmObject;
    SharedPtr<SharedPointerArg> m_usmObject;
};

} // namespace Zemyx::OpenCL::Framework
