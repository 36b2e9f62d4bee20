#include "DispatchTables.h"

#include <cstring>
#include <tuple>
#include <type_traits>

// The entry points are weak references here: the shared library links the API
// entry layer and gets its functions (bound inside the library), while a test
// that links the framework alone finds them null and gets the typed placeholders.
#define ZEMYX_PRAGMA(text) _Pragma(#text)
#define ZEMYX_WEAK_FILLED(name) ZEMYX_PRAGMA(weak name)
#define ZEMYX_WEAK_ABSENT(name)
#define ZEMYX_ICD_ENTRY(name, state) ZEMYX_WEAK_##state(name)
#include "IcdDispatchEntries.def"
#undef ZEMYX_ICD_ENTRY

// Entries of the second table that the Khronos headers do not declare.
extern "C" std::remove_pointer_t<clCreatePipeZEMYX_fn> clCreatePipeZEMYX;
#define ZEMYX_CRT_ENTRY(index, name, type, state) ZEMYX_WEAK_##state(name)
#include "CrtDispatchEntries.def"
#undef ZEMYX_CRT_ENTRY

namespace Zemyx::OpenCL::Framework
{

// The library is built against the headers of this table's revision: a
// different count of members or moved null ranges would hand the ICD loader
// functions in the wrong slots.
static_assert(sizeof(cl_icd_dispatch) == 149 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clGetPlatformIDs) == 0);
static_assert(offsetof(cl_icd_dispatch, clCreateFromGLBuffer) == 66 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clEnqueueReleaseD3D10ObjectsKHR) == 80 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateSubDevicesEXT) == 89 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateEventFromGLsyncKHR) == 92 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateFromGLTexture) == 108 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateEventFromEGLSyncKHR) == 122 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clSetContextDestructorCallback) == 148 * sizeof(void*));

// How one slot is filled, per state of the lists.
#define ZEMYX_ICD_SLOT_FILLED(table, name)                                                         \
    table.name = (&::name != nullptr) ? &::name : &ApiPlaceholder<cl_api_##name>::Call;
#define ZEMYX_ICD_SLOT_ABSENT(table, name) table.name = nullptr;
#define ZEMYX_CRT_SLOT_FILLED(name, type)                                                          \
    (&::name != nullptr ? reinterpret_cast<void*>(static_cast<type>(&::name))                     \
                        : reinterpret_cast<void*>(&ApiPlaceholder<type>::Call))
#define ZEMYX_CRT_SLOT_ABSENT(name, type) nullptr

void FillDispatchTables(cl_icd_dispatch& icdTable, void* (&crtTable)[CRT_DISPATCH_TABLE_SIZE],
                        ocl_entry_points& entryPoints)
{
    std::memset(&icdTable, 0, sizeof(icdTable));
#define ZEMYX_ICD_ENTRY(name, state) ZEMYX_ICD_SLOT_##state(icdTable, name)
#include "IcdDispatchEntries.def"
#undef ZEMYX_ICD_ENTRY

    for (void*& slot : crtTable)
        slot = nullptr;
#define ZEMYX_CRT_ENTRY(index, name, type, state) crtTable[index] = ZEMYX_CRT_SLOT_##state(name, type);
#include "CrtDispatchEntries.def"
#undef ZEMYX_CRT_ENTRY

    entryPoints.icdDispatch = &icdTable;
    entryPoints.crtDispatch = crtTable;
}

} // namespace Zemyx::OpenCL::Framework
