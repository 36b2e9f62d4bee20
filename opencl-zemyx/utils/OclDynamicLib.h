#pragma once

#include <string>

namespace Zemyx::OpenCL::Utils
{

/// A shared library versioned with the driver's release number. Load("libx.so")
/// opens "libx.so.2025.20.12.0" from the directory of this library, else from
/// the system search path; the unversioned name is never tried. Not
/// synchronised: one owner loads and closes it.
class OclDynamicLib
{
public:
    /// Handed to a loaded library's RegisterGlobalAtExitNotification.
    using AtExitNotification = void (*)();

    explicit OclDynamicLib(bool bCloseOnDestruction = true);
    OclDynamicLib(const OclDynamicLib&) = delete;
    OclDynamicLib& operator=(const OclDynamicLib&) = delete;
    virtual ~OclDynamicLib();

    /// 0 on success; 1 when the library cannot be opened (GetError then says
    /// why); -1 when this object already holds a library.
    int Load(const char* libName);

    /// The address of symbol name, or null when nothing is loaded or the
    /// symbol is missing.
    void* GetFunctionPtrByName(const char* name) const;

    /// Closes the library, if any.
    void Close();

    bool IsLoaded() const { return m_hLibrary != nullptr; }

    /// Why the last Load failed.
    const std::string& GetError() const { return m_error; }

    /// The suffix appended to every requested name, after a ".".
    static constexpr const char* VersionSuffix = "2025.20.12.0";

protected:
    void* m_hLibrary = nullptr;
    bool m_bCloseOnDestruction;
    std::string m_error;

    /// Passed to every loaded library that asks for it; nothing sets it, so
    /// the libraries get a null pointer.
    static AtExitNotification m_atExitNotification;
};

} // namespace Zemyx::OpenCL::Utils
