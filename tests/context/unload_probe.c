/* Loads the built library into a process of its own, starts its framework,
 * and checks that dlclose unloads it. The context tests run it: their own
 * process already holds the library's code (and its registered LLVM
 * options), which a second copy must not meet. Exit 0 on success. */
#include <CL/cl.h>

#include <dlfcn.h>
#include <stdio.h>

/* Under AddressSanitizer: the library keeps a few process-lifetime singletons
 * (its logger, the framework's shell, the topology, the device configuration,
 * the memory-object creator registry). Only the library's own data points at
 * them, and dlclose unmaps that data, so the leak check at exit would report
 * them, without symbols. This probe checks the unload; the other tests check
 * leaks with the library loaded. */
__attribute__((visibility("default"))) const char* __asan_default_options(void);
__attribute__((visibility("default"))) const char* __asan_default_options(void)
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
    {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    typedef cl_int (*GetPlatformIDs)(cl_uint, cl_platform_id*, cl_uint*);
    GetPlatformIDs getPlatformIDs = (GetPlatformIDs)dlsym(library, "clGetPlatformIDs");
    if (getPlatformIDs == NULL)
    {
        fprintf(stderr, "no clGetPlatformIDs\n");
        return 1;
    }
    cl_uint count = 0;
    /* The first call starts the library's framework, context module included. */
    if (getPlatformIDs(0, NULL, &count) != CL_SUCCESS || count != 1)
    {
        fprintf(stderr, "clGetPlatformIDs: %u platforms\n", count);
        return 1;
    }
    if (dlclose(library) != 0)
    {
        fprintf(stderr, "dlclose: %s\n", dlerror());
        return 1;
    }
    if (dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != NULL)
    {
        fprintf(stderr, "the library stayed loaded after dlclose\n");
        return 1;
    }
    return 0;
}
