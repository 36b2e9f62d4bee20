#include "DispatchTables.h"

#include <cstring>
#include <tuple>
#include <type_traits>

// Both tables are made from the API entry layer's function table: its dispatch
// column says which slots a function fills; the order of the ICD slots is the
// member order of the loader's structure.
//
// The entry points are weak references here: the shared library links the API
// entry layer and gets its functions (bound inside the library), while a test
// that links the framework alone finds them null and gets the typed placeholders.

// A function of the second table that the Khronos headers do not declare.
extern "C" std::remove_pointer_t<clCreatePipeZEMYX_fn> clCreatePipeZEMYX;

// CRT(n) and ICD_CRT(n) paste to function-like names that expand to a macro
// taking the row's name.
#define ZEMYX_PRAGMA(text) _Pragma(#text)
#define ZEMYX_WEAK(name) ZEMYX_PRAGMA(weak name)
#define ZEMYX_WEAK_NONE(name)
#define ZEMYX_WEAK_ICD(name) ZEMYX_WEAK(name)
#define ZEMYX_WEAK_CRT(slot) ZEMYX_WEAK
#define ZEMYX_WEAK_ICD_CRT(slot) ZEMYX_WEAK
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_WEAK_##dispatch(name)
#include "../api/ApiFunctions.def"
#undef ZEMYX_API

namespace Zemyx::OpenCL::Framework
{

// The slots up to clSetContextDestructorCallback are those of the OpenCL 3.0
// headers: moved null ranges would hand the ICD loader functions in the wrong
// slots. Newer headers only add members after them, which stay null.
static_assert(sizeof(cl_icd_dispatch) >= ICD_DISPATCH_SLOTS * sizeof(void*));
static_assert(offsetof(PaddedIcdDispatch, table) == 0);
static_assert(offsetof(cl_icd_dispatch, clGetPlatformIDs) == 0);
static_assert(offsetof(cl_icd_dispatch, clCreateFromGLBuffer) == 66 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clEnqueueReleaseD3D10ObjectsKHR) == 80 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateSubDevicesEXT) == 89 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateEventFromGLsyncKHR) == 92 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateFromGLTexture) == 108 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clCreateEventFromEGLSyncKHR) == 122 * sizeof(void*));
static_assert(offsetof(cl_icd_dispatch, clSetContextDestructorCallback) == 148 * sizeof(void*));

namespace
{

/// The entry point, or the placeholder of its prototype when the entry layer
/// is not linked in.
template <class FunctionPointer> FunctionPointer EntryOrPlaceholder(FunctionPointer entry)
{
    return entry != nullptr ? entry : &ApiPlaceholder<FunctionPointer>::Call;
}

} // namespace

#define ZEMYX_FILL_NONE(name)
#define ZEMYX_FILL_ICD(name) icdTable.name = EntryOrPlaceholder<decltype(icdTable.name)>(&::name);
#define ZEMYX_FILL_CRT(slot) crtTable[slot] = ZEMYX_CRT_ENTRY
#define ZEMYX_FILL_ICD_CRT(slot) crtTable[slot] = ZEMYX_CRT_ENTRY_AND_ICD
#define ZEMYX_CRT_ENTRY(name)                                                                      \
    reinterpret_cast<void*>(EntryOrPlaceholder<decltype(&::name)>(&::name));
#define ZEMYX_CRT_ENTRY_AND_ICD(name) ZEMYX_CRT_ENTRY(name) ZEMYX_FILL_ICD(name)

void FillDispatchTables(PaddedIcdDispatch& padded, void* (&crtTable)[CRT_DISPATCH_TABLE_SIZE],
                        ocl_entry_points& entryPoints)
{
    // Members no row names (sharing with GL, D3D, DX9 media, EGL, the older
    // EXT sub-device entries and members of newer headers) and the spare
    // slots stay null.
    std::memset(&padded, 0, sizeof(padded));
    cl_icd_dispatch& icdTable = padded.table;
    for (void*& slot : crtTable)
        slot = nullptr;
    // The deprecated functions keep their slots.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_FILL_##dispatch(name)
#include "../api/ApiFunctions.def"
#undef ZEMYX_API
#pragma GCC diagnostic pop

    entryPoints.icdDispatch = &icdTable;
    entryPoints.crtDispatch = crtTable;
}

} // namespace Zemyx::OpenCL::Framework
