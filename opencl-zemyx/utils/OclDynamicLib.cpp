#include "OclDynamicLib.h"

#include "SystemInfo.h"

#include <dlfcn.h>

namespace Zemyx::OpenCL::Utils
{

OclDynamicLib::AtExitNotification OclDynamicLib::m_atExitNotification = nullptr;

namespace
{
/// Any address inside this library; its file's directory is where versioned
/// libraries are looked for first.
void ModuleAnchor() {}

using RegisterAtExitFn = void (*)(OclDynamicLib::AtExitNotification);
} // namespace

OclDynamicLib::OclDynamicLib(bool bCloseOnDestruction)
    : m_bCloseOnDestruction(bCloseOnDestruction)
{
}

OclDynamicLib::~OclDynamicLib()
{
    if (m_bCloseOnDestruction)
        Close();
}

int OclDynamicLib::Load(const char* libName)
{
    if (m_hLibrary)
        return -1;

    char directory[4096] = {};
    GetModuleDirectoryImp(reinterpret_cast<const void*>(&ModuleAnchor), directory,
                          sizeof(directory));

    std::string versionedName = std::string(libName) + "." + VersionSuffix;
    // An empty directory (not found) would turn the first attempt into a
    // search-path lookup; only a real directory gives an explicit path.
    if (directory[0] != '\0')
        m_hLibrary = dlopen((std::string(directory) + versionedName).c_str(), RTLD_LAZY);
    if (!m_hLibrary)
        m_hLibrary = dlopen(versionedName.c_str(), RTLD_LAZY);
    if (!m_hLibrary)
    {
        const char* reason = dlerror();
        m_error = reason ? reason : "Unknown reason.";
        return 1;
    }
    m_error.clear();

    dlerror();
    void* registerFn = dlsym(m_hLibrary, "RegisterGlobalAtExitNotification");
    if (registerFn && !dlerror())
        reinterpret_cast<RegisterAtExitFn>(registerFn)(m_atExitNotification);
    return 0;
}

void* OclDynamicLib::GetFunctionPtrByName(const char* name) const
{
    if (!m_hLibrary)
        return nullptr;
    dlerror();
    void* address = dlsym(m_hLibrary, name);
    if (dlerror())
        return nullptr;
    return address;
}

void OclDynamicLib::Close()
{
    if (!m_hLibrary)
        return;
    dlclose(m_hLibrary);
    m_hLibrary = nullptr;
}

} // namespace Zemyx::OpenCL::Utils
