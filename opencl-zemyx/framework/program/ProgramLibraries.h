#pragma once

#include "FissionableDevice.h"
#include "Kernel.h"
#include "Program.h"
#include "SharedPtr.h"

#include <CL/cl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

class Context;

/// One context's library kernels: a program over the devices' library-kernel
/// records and, per application thread, one kernel object per kernel name, so
/// that arguments set by one thread never meet another's.
class ProgramLibrary
{
public:
    ProgramLibrary() = default;
    /// Releases every thread's kernels, then the program.
    ~ProgramLibrary();
    ProgramLibrary(const ProgramLibrary&) = delete;
    ProgramLibrary& operator=(const ProgramLibrary&) = delete;

    /// Makes the library program and the calling thread's kernels: 0, the
    /// program's error, or CL_OUT_OF_RESOURCES when a listed kernel cannot be
    /// made.
    cl_int initialize(const SharedPtr<Context>& context, cl_uint count,
                      const SharedPtr<FissionableDevice>* devices);
    /// The calling thread's kernel of that name, made on first use; empty
    /// when it cannot be made or the program does not offer it (asked
    /// without trying, as copies ask on every call).
    SharedPtr<Kernel> getLibraryKernel(const std::string& name);

    /// Releases the kernels of a thread that ends.
    void dropThread(int32_t threadId);

    /// API references of the context; changed under the ProgramLibraries
    /// mutex only.
    int32_t m_contextReferences = 0;

private:
    using KernelsByName = std::map<std::string, SharedPtr<Kernel>>;
    /// Releases the kernels through the API and takes each whose count
    /// reaches 0 out of the program; false when a release fails (the walk
    /// stops there).
    bool releaseKernels(KernelsByName& kernels);

    /// Makes one kernel and records it for a thread that has none of that
    /// name; only non-empty kernels are recorded.
    SharedPtr<Kernel> createKernelForThread(int32_t threadId, const std::string& name);

    SharedPtr<Program> m_program;
    /// The kernels the program offers.
    std::vector<std::string> m_names;
    std::map<int32_t, KernelsByName> m_threadKernels;
};

/// The library kernels of every context, created with the context and
/// destroyed with its last API reference. One mutex guards everything,
/// kernel creation on first use included. A thread's kernels go when the
/// thread ends, so threads that come and go do not pile up kernels.
class ProgramLibraries
{
public:
    ProgramLibraries();
    ~ProgramLibraries();
    ProgramLibraries(const ProgramLibraries&) = delete;
    ProgramLibraries& operator=(const ProgramLibraries&) = delete;

    /// Creates the context's library (replacing an existing one): 0, the
    /// library's error (nothing registered), or CL_OUT_OF_HOST_MEMORY.
    cl_int create(const SharedPtr<Context>& context, cl_uint count,
                  const SharedPtr<FissionableDevice>* devices);
    /// One more context reference: 0, or CL_INVALID_OPERATION when the
    /// context has no library.
    cl_int retain(Context* context);
    /// One context reference less; the last destroys the library. 0, or
    /// CL_INVALID_OPERATION when the context has no library.
    cl_int release(Context* context);
    /// The calling thread's library kernel of the context; empty when the
    /// context has no library or the kernel cannot be made.
    SharedPtr<Kernel> getLibraryKernel(Context* context, const std::string& name);
    /// Destroys every library (library unload).
    void clear();
    /// Releases the kernels the thread has in every library.
    void dropThread(int32_t threadId);

private:
    std::mutex m_mutex;
    std::map<Context*, std::unique_ptr<ProgramLibrary>> m_libraries;
};

} // namespace Zemyx::OpenCL::Framework
