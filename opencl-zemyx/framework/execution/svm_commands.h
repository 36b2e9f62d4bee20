#pragma once

// The commands of SVM and USM operations on memory the runtime does not know
// (system memory): the host does the work while executing them. Operations on
// memory inside an allocation use the buffer commands under these types.

#include "memory_commands.h"

#include <vector>

namespace Zemyx::OpenCL::Framework
{

class SharedBuffer;

/// The command of a copy between pointers: a buffer copy, read or write where
/// an end lies in a shared allocation (null when it does not), else a plain
/// memcpy on the host; the command reports the given type. The buffer write
/// reads the source when it runs.
Command* NewPointerCopyCommand(ocl_entry_points* entryPoints, SharedBuffer* srcAlloc,
                               SharedBuffer* dstAlloc, void* dst, const void* src, size_t size,
                               bool dependsOnEvents, cl_command_type type);

/// The command of a fill at a pointer: a buffer fill inside a shared
/// allocation (null when the pointer lies in none), else a plain fill on the
/// host; the command reports the given type.
Command* NewPointerFillCommand(ocl_entry_points* entryPoints, SharedBuffer* alloc, void* ptr,
                               const void* pattern, size_t patternSize, size_t size,
                               bool dependsOnEvents, cl_command_type type);

/// Frees a list of SVM pointers, or hands the command's own copy of the list
/// to the application's callback.
class SVMFreeCommand : public RuntimeCommand
{
public:
    using Callback = void(CL_CALLBACK*)(cl_command_queue, cl_uint, void**, void*);

    SVMFreeCommand(std::vector<void*> pointers, Callback callback, void* userData,
                   bool dependsOnEvents)
        : RuntimeCommand(dependsOnEvents), m_pointers(std::move(pointers)), m_callback(callback),
          m_userData(userData)
    {
    }

    cl_int Execute() override;
    cl_command_type GetCommandType() const override { return CL_COMMAND_SVM_FREE; }
    const char* GetCommandName() const override { return "CL_COMMAND_SVM_FREE"; }

private:
    std::vector<void*> m_pointers;
    Callback m_callback;
    void* m_userData;
};

/// A host copy between two pointers outside every allocation of the queue's
/// context; reports `type`.
class RuntimeSVMMemcpyCommand : public RuntimeCommand
{
public:
    RuntimeSVMMemcpyCommand(void* dst, const void* src, size_t size, bool dependsOnEvents,
                            cl_command_type type = CL_COMMAND_SVM_MEMCPY)
        : RuntimeCommand(dependsOnEvents), m_dst(dst), m_src(src), m_size(size), m_type(type)
    {
    }

    Command* clone() const override { return new RuntimeSVMMemcpyCommand(*this); }
    cl_int Execute() override;
    cl_command_type GetCommandType() const override { return m_type; }
    const char* GetCommandName() const override;

private:
    void* m_dst;
    const void* m_src;
    size_t m_size;
    cl_command_type m_type;
};

class Program;

/// The host copy of a read or write of a program's global variable. The
/// variable's storage is the program's: the command holds the program until
/// it goes, so the application may release the program once the copy is
/// enqueued.
class GlobalVariableCopyCommand : public RuntimeSVMMemcpyCommand
{
public:
    GlobalVariableCopyCommand(const SharedPtr<Program>& program, void* dst, const void* src,
                              size_t size, bool dependsOnEvents, cl_command_type type);
    ~GlobalVariableCopyCommand() override;

    Command* clone() const override;

private:
    SharedPtr<Program> m_program;
};

/// A host fill of memory outside every allocation of the queue's context
/// with a pattern of 1 to 128 bytes; reports `type`.
class RuntimeSVMMemFillCommand : public RuntimeCommand
{
public:
    RuntimeSVMMemFillCommand(void* dst, const void* pattern, size_t patternSize, size_t size,
                             bool dependsOnEvents, cl_command_type type = CL_COMMAND_SVM_MEMFILL);

    Command* clone() const override { return new RuntimeSVMMemFillCommand(*this); }
    cl_int Execute() override;
    cl_command_type GetCommandType() const override { return m_type; }
    const char* GetCommandName() const override;

private:
    void* m_dst;
    unsigned char m_pattern[128] = {};
    size_t m_patternSize;
    size_t m_size;
    cl_command_type m_type;
};

/// A command without work that reports `type` (SVM map and unmap of system
/// memory, USM migration and advice).
class RuntimeNoopCommand : public RuntimeCommand
{
public:
    RuntimeNoopCommand(cl_command_type type, bool dependsOnEvents) : RuntimeCommand(dependsOnEvents)
    {
        m_commandType = type;
    }
};

} // namespace Zemyx::OpenCL::Framework
