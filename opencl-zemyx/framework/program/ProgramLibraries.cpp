/*
 * Keeps, for each context, a program of library kernels and, per application thread, that thread's
 * own kernel objects by name. Calls enter through ProgramLibraries, which takes its mutex, finds
 * the context's ProgramLibrary and passes the work on; ProgramLibrary locks nothing itself and
 * relies on that. A process-wide list of live ProgramLibraries lets an ending thread give back its
 * kernels in each of them. That path takes the list's mutex first and a ProgramLibraries mutex
 * second, so code holding the latter must not go for the list.
 */
#include "ProgramLibraries.h"

#include "ClUtils.h"
#include "Context.h"
#include "ProgramWithLibraryKernels.h"
#include "ThreadUtils.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{

/// Every live ProgramLibraries, for the threads that end. Never destroyed:
/// threads may end after static destruction began.
struct LiveLibraries
{
    std::mutex mutex;
    std::vector<ProgramLibraries*> all;
};

LiveLibraries& Live()
{
    static LiveLibraries* live = new LiveLibraries;
    return *live;
}

/// Armed on a thread when it gets its first library kernel; at the thread's
/// end it gives that thread's kernels back in every library.
struct ThreadKernelsOwner
{
    bool armed = false;
    ~ThreadKernelsOwner()
    {
        // A thread that never made a library kernel ends without touching the list or its mutex.
        if (!armed)
            return;
        const int32_t thread = clMyThreadId();
        LiveLibraries& live = Live();
        // Held for the whole walk: a ProgramLibraries being destroyed has to wait for this mutex
        // to take itself off the list, so no entry dies while it is in use.
        std::lock_guard<std::mutex> lock(live.mutex);
        for (ProgramLibraries* libraries : live.all)
            libraries->dropThread(thread);
    }
};

thread_local ThreadKernelsOwner t_kernelsOwner;

} // namespace

ProgramLibrary::~ProgramLibrary()
{
    bool complete = true;
    for (auto& [thread, kernels] : m_threadKernels)
        if (!(complete = releaseKernels(kernels)))
            break;
    // After a failed kernel release the program's own Release is left out, but the shared pointers
    // are dropped either way, the kernels before the program.
    if (complete && m_program)
        m_program->Release();
    m_threadKernels.clear();
    m_program.Reset();
}

bool ProgramLibrary::releaseKernels(KernelsByName& kernels)
{
    for (auto& [name, kernel] : kernels)
    {
        if (!kernel)
            continue;
        const long left = kernel->Release();
        if (left < 0)
            return false;
        if (left == 0 && m_program && m_program->RemoveKernel(kernel->GetHandle()) < 0)
            return false;
    }
    return true;
}

void ProgramLibrary::dropThread(int32_t threadId)
{
    auto found = m_threadKernels.find(threadId);
    if (found == m_threadKernels.end())
        return;
    // The entry goes even when a release fails; left behind, it would be found by a later thread
    // that got the same id.
    releaseKernels(found->second);
    m_threadKernels.erase(found);
}

cl_int ProgramLibrary::initialize(const SharedPtr<Context>& context, cl_uint count,
                                  const SharedPtr<FissionableDevice>* devices)
{
    std::string names;
    cl_int result = CL_SUCCESS;
    // The constructor reports through its last two arguments: the kernel names as one string
    // separated by ';', and the error code. On a failure here or below, the destructor gives back
    // what was made so far.
    m_program = new ProgramWithLibraryKernels(context, count, devices, &names, &result);
    if (result != CL_SUCCESS)
        return result;
    const int32_t thread = clMyThreadId();
    m_names = SplitString(names, ';');
    for (const std::string& name : m_names)
        if (!createKernelForThread(thread, name))
            return CL_OUT_OF_RESOURCES;
    return result;
}

SharedPtr<Kernel> ProgramLibrary::getLibraryKernel(const std::string& name)
{
    const int32_t thread = clMyThreadId();
    auto kernels = m_threadKernels.find(thread);
    if (kernels != m_threadKernels.end())
    {
        auto kernel = kernels->second.find(name);
        if (kernel != kernels->second.end())
            return kernel->second;
    }
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
        return SharedPtr<Kernel>();
    return createKernelForThread(thread, name);
}

SharedPtr<Kernel> ProgramLibrary::createKernelForThread(int32_t threadId, const std::string& name)
{
    if (!m_program)
        return SharedPtr<Kernel>();
    SharedPtr<Kernel> kernel;
    if (m_program->CreateKernel(name.c_str(), &kernel) < 0 || !kernel)
        return SharedPtr<Kernel>();
    m_threadKernels[threadId][name] = kernel;
    // t_kernelsOwner is the calling thread's own object, so arming it for another thread's id
    // would tie the cleanup to the wrong thread.
    if (threadId == clMyThreadId())
        t_kernelsOwner.armed = true;
    return kernel;
}

ProgramLibraries::ProgramLibraries()
{
    LiveLibraries& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.all.push_back(this);
}

ProgramLibraries::~ProgramLibraries()
{
    {
        // The inner block lets go of the list before clear() takes m_mutex. Once the entry is
        // gone, no ending thread can reach this object.
        LiveLibraries& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        auto self = std::find(live.all.begin(), live.all.end(), this);
        if (self != live.all.end())
            live.all.erase(self);
    }
    clear();
}

cl_int ProgramLibraries::create(const SharedPtr<Context>& context, cl_uint count,
                                const SharedPtr<FissionableDevice>* devices)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    try
    {
        auto library = std::make_unique<ProgramLibrary>();
        const cl_int result = library->initialize(context, count, devices);
        if (result != CL_SUCCESS)
            return result;
        // The creator holds the first reference: one retain makes it 2, and the second release
        // then brings it to 0.
        library->m_contextReferences = 1;
        // Assigning over an existing entry destroys the library it held. Only an initialized
        // library gets this far, so a failed create leaves an earlier one in place.
        m_libraries[context.GetPtr()] = std::move(library);
        return CL_SUCCESS;
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

cl_int ProgramLibraries::retain(Context* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_libraries.find(context);
    if (found == m_libraries.end())
        return CL_INVALID_OPERATION;
    ++found->second->m_contextReferences;
    return CL_SUCCESS;
}

cl_int ProgramLibraries::release(Context* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_libraries.find(context);
    if (found == m_libraries.end())
        return CL_INVALID_OPERATION;
    // The last reference destroys the library under the mutex, so no other
    // thread reaches its kernels meanwhile.
    if (--found->second->m_contextReferences == 0)
        m_libraries.erase(found);
    return CL_SUCCESS;
}

SharedPtr<Kernel> ProgramLibraries::getLibraryKernel(Context* context, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_libraries.find(context);
    if (found == m_libraries.end())
        return SharedPtr<Kernel>();
    try
    {
        return found->second->getLibraryKernel(name);
    }
    catch (const std::bad_alloc&)
    {
        return SharedPtr<Kernel>();
    }
}

void ProgramLibraries::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_libraries.clear();
}

void ProgramLibraries::dropThread(int32_t threadId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [context, library] : m_libraries)
        library->dropThread(threadId);
}

} // namespace Zemyx::OpenCL::Framework
