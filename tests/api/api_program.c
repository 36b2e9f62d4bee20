/* A plain C application of the library. Linked with the library itself, with
 * the ICD loader preloaded, or linked with the loader: it finds one platform and
 * one CPU device, reads their names, checks that every slot of the platform's
 * dispatch table is the library's function of the slot's name, and looks up
 * extension functions. Exit status 0 when every check holds. */

#define _GNU_SOURCE
#include <CL/cl.h>
#include <CL/cl_icd.h>

#include <cpuid.h>
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "CChecks.h"

/* Ties a member's name to its byte offset in cl_icd_dispatch, so a position in the table can be
   turned back into the function name expected there. ZEMYX_SLOT_ICD derives both fields from the
   same token, so they cannot disagree. */
struct Slot
{
    const char* name;
    size_t offset;
};

/* The slots the library fills: the rows of its function table that name a
   member of the dispatch structure. */
static const struct Slot slots[] = {
#define ZEMYX_SLOT_NONE(name)
#define ZEMYX_SLOT_ICD(name) {#name, offsetof(cl_icd_dispatch, name)},
#define ZEMYX_SLOT_CRT(slot) ZEMYX_SLOT_NONE
#define ZEMYX_SLOT_ICD_CRT(slot) ZEMYX_SLOT_ICD
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_SLOT_##dispatch(name)
#include "ApiFunctions.def"
#undef ZEMYX_API
};

/* A linear search over the rows. NULL is a meaningful answer: no row names this offset, and
   CheckDispatchTable then requires the slot to be empty. */
static const struct Slot* SlotAt(size_t offset)
{
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        if (slots[i].offset == offset)
            return &slots[i];
    return NULL;
}

/* Walks the whole structure one pointer at a time instead of walking the rows, so it sees slots
   filled without a row as well as rows left unfilled. */
static void CheckDispatchTable(cl_platform_id platform)
{
    /* An ICD object starts with a pointer to its dispatch table, so the platform handle is read as
       a pointer to that pointer. */
    const cl_icd_dispatch* table = *(cl_icd_dispatch* const*)platform;
    size_t filled = 0;
    for (size_t offset = 0; offset < sizeof(cl_icd_dispatch); offset += sizeof(void*))
    {
        void* function = *(void* const*)((const char*)table + offset);
        const struct Slot* slot = SlotAt(offset);
        if (slot == NULL)
        {
            CHECK(function == NULL, "slot %zu is filled though no function of the table names it",
                  offset / sizeof(void*));
            continue;
        }
        CHECK(function != NULL, "slot %s is null", slot->name);
        if (function == NULL)
            continue;
        /* Counted before the symbol checks, so a slot filled from another library still adds to
           the total. */
        ++filled;
        Dl_info info;
        CHECK(dladdr(function, &info) != 0, "slot %s: no object", slot->name);
        if (info.dli_fname == NULL || strstr(info.dli_fname, "libzemyxocl.so") == NULL)
        {
            CHECK(0, "slot %s lies in %s", slot->name, info.dli_fname ? info.dli_fname : "?");
            continue;
        }
        /* dladdr reports the nearest symbol at or below the address, so a pointer into the middle
           of the function would also pass this name check; the comparison of dli_saddr below rules
           that out. */
        CHECK(info.dli_sname != NULL && strcmp(info.dli_sname, slot->name) == 0,
              "slot %s holds %s", slot->name, info.dli_sname ? info.dli_sname : "(no symbol)");
        CHECK(info.dli_saddr == function, "slot %s does not start a symbol", slot->name);
    }
    /* The loop accepts a slot that has lost both its row and its function; the fixed total catches
       that. */
    CHECK(filled == 115, "%zu filled slots", filled);
}

static void BrandString(char brand[49])
{
    /* Zeroed because __get_cpuid leaves its outputs alone when a leaf is unsupported; the brand
       then comes out empty. */
    unsigned int words[12] = {0};
    /* Each leaf yields 16 bytes in the order EAX, EBX, ECX, EDX: leaf 1 fills words 4 to 7, which
       are bytes 16 to 31 of the text. */
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
        __get_cpuid(0x80000002u + leaf, &words[leaf * 4], &words[leaf * 4 + 1],
                    &words[leaf * 4 + 2], &words[leaf * 4 + 3]);
    memcpy(brand, words, 48);
    brand[48] = '\0';
    /* The device names the processor without the blanks CPUID pads it with. */
    size_t length = strlen(brand);
    while (length > 0 && brand[length - 1] == ' ')
        brand[--length] = '\0';
    size_t first = 0;
    while (brand[first] == ' ')
        ++first;
    /* The ranges may overlap, hence memmove; the extra byte is the terminator. With "  CPU @ 2"
       left after the first loop, length is 9 and first is 2, so 8 bytes move. */
    memmove(brand, brand + first, length - first + 1);
}

int main(void)
{
    cl_uint count = 0;
    cl_platform_id platform = NULL;
    CHECK(clGetPlatformIDs(0, NULL, &count) == CL_SUCCESS && count == 1, "%u platforms", count);
    CHECK(clGetPlatformIDs(1, &platform, NULL) == CL_SUCCESS && platform != NULL, "no platform");
    if (platform == NULL)
        return 1;

    char text[256] = "";
    CHECK(clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(text), text, NULL) == CL_SUCCESS &&
              strcmp(text, "Zemyx(R) OpenCL") == 0,
          "platform name \"%s\"", text);

    cl_device_id device = NULL;
    /* Cleared so that the 1 left by the platform query cannot pass for a device count. */
    count = 0;
    CHECK(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, &count) == CL_SUCCESS &&
              count == 1,
          "%u devices", count);
    cl_device_type type = 0;
    CHECK(clGetDeviceInfo(device, CL_DEVICE_TYPE, sizeof(type), &type, NULL) == CL_SUCCESS &&
              type == CL_DEVICE_TYPE_CPU,
          "device type %llu", (unsigned long long)type);
    char brand[49];
    BrandString(brand);
    CHECK(clGetDeviceInfo(device, CL_DEVICE_NAME, sizeof(text), text, NULL) == CL_SUCCESS &&
              strcmp(text, brand) == 0,
          "device name \"%s\", brand \"%s\"", text, brand);
    /* Starts as NULL so the check also shows that a failed lookup writes no device. */
    cl_device_id none = NULL;
    CHECK(clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &none, NULL) == CL_DEVICE_NOT_FOUND &&
              none == NULL,
          "a GPU was found");

    CheckDispatchTable(platform);

    CHECK(clGetExtensionFunctionAddressForPlatform(platform, "clCreateCommandBufferKHR") != NULL,
          "no clCreateCommandBufferKHR");
    CHECK(clGetExtensionFunctionAddress("clHostMemAllocZEMYX") != NULL, "no clHostMemAllocZEMYX");
    CHECK(clGetExtensionFunctionAddress("clGetPlatformIDs") == NULL,
          "core function handed out by the extension lookup");
    CHECK(clGetExtensionFunctionAddressForPlatform(platform, "clNoSuchFunctionZEMYX") == NULL,
          "unknown name found");

    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
