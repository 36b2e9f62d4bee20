/* Separate compilation, links, kernel clones and kernel queries through the
 * ICD loader alone, with the library's real back end: two sources compiled
 * apart (one including a header handed in as a program) and linked, a
 * library linked with an object, a clone running with the copied arguments,
 * argument reflection and the two sub-group query forms; given the SPIR-V of
 * kVectorAdd (argv[1]), its program against the source's, and the same
 * module marked SPIR-V 1.5; given the fe_compiler fixture folder (argv[2]),
 * a function of one program called through its address from a kernel of
 * another, with and without debug information at either end. Exit status 0
 * when every check holds. */

#include <CL/cl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "CBuild.h"

/* Checks an OpenCL implementation from a host program: each test builds small programs, runs them
   over a buffer of known values and counts the elements that differ from a formula worked out on
   the host. The device, context and queue at file scope are shared by the tests, so main has to
   set them up before it calls the first one. Small helpers create, compile and link programs and
   hand ownership to the caller, which releases them. A failed check is counted and mostly does not
   end the run; main turns the count into the exit status after the final releases. */
static const char* kHeader = "int scaled(int x);\n#define OFFSET 5\n";
/* Both `scaled` and `OFFSET` reach this source only through util.h, so it cannot compile unless
   the header program is found under that name. The body of `scaled` is still absent after the
   compile and has to come from a link. For c[1] = 1 and k = 2 the kernel stores 3 * 1 + 5 * 2 =
   13. */
static const char* kUser = "#include \"util.h\"\n"
                           "kernel void apply(global int* c, int k) {\n"
                           "  size_t i = get_global_id(0);\n"
                           "  c[i] = scaled(c[i]) + OFFSET * k;\n"
                           "}\n";
/* The definition has to agree with the prototype in kHeader, since the two units meet only when
   they are linked. */
static const char* kUtil = "int scaled(int x) { return 3 * x; }\n";

/* RunVectorAdd drives this program and the SPIR-V module alike, so the kernel name and the order
   of the three buffers must stay the same in both. */
static const char* kVectorAdd =
    "kernel void vector_add(global const float* a, global const float* b, global float* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  c[i] = a[i] + b[i];\n"
    "}\n";

/* Set once by main and used by the helpers below without a null test. The context holds this one
   device, so a build query for `device` covers the whole program. */
static cl_device_id device = NULL;
static cl_context context = NULL;
static cl_command_queue queue = NULL;

enum
{
    /* 257 is prime, so the only even group sizes for a launch of this many items are 1 and 257. An
       enum constant also keeps `int data[COUNT]` an ordinary array in C, not one of variable
       length. */
    COUNT = 257
};

/* A null length array makes the library take the single string up to its terminating zero. The
   caller owns the returned program and releases it. */
static cl_program FromSource(const char* source)
{
    /* Starts at 1 because CL_SUCCESS is 0: a call that never writes its error code then fails the
       check instead of passing by accident. The same start value is used for the other error and
       status variables in the tests. */
    cl_int error = 1;
    cl_program program = clCreateProgramWithSource(context, 1, &source, NULL, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    return program;
}

/* Asks for the length first and then for the text. The block is zeroed and one byte longer than
   the log, so the string is terminated in any case; if the first query fails, size stays 0 and the
   result is an empty string. The caller frees it. */
static char* BuildLog(cl_program program)
{
    size_t size = 0;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, NULL, &size);
    char* log = calloc(1, size + 1);
    if (size > 0)
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log, NULL);
    return log;
}

/* Starts from 0, which is CL_PROGRAM_BINARY_TYPE_NONE, so a query that fails cannot look like the
   object, library or executable the callers compare with. */
static cl_program_binary_type BinaryType(cl_program program)
{
    cl_program_binary_type type = 0;
    CHECK_CALL(clGetProgramBuildInfo(program, device, CL_PROGRAM_BINARY_TYPE, sizeof(type), &type,
                                     NULL));
    return type;
}

/* The user source compiled with util.h from a header program. */
static cl_program CompiledUser(void)
{
    cl_program user = FromSource(kUser);
    cl_program header = FromSource(kHeader);
    /* The entry pairs with the header program at the same index and must match the text between
       the quotes of the #include in kUser. */
    const char* names[] = {"util.h"};
    const cl_int compiled = clCompileProgram(user, 1, &device, "", 1, &header, names, NULL, NULL);
    CHECK(compiled == CL_SUCCESS, "compile with an input header: %d", compiled);
    /* A failed compile prints its log but does not end the function: the program is still
       returned, and the caller releases it as usual. */
    if (compiled != CL_SUCCESS)
    {
        char* log = BuildLog(user);
        fprintf(stderr, "%s\n", log);
        free(log);
    }
    CHECK(BinaryType(user) == CL_PROGRAM_BINARY_TYPE_COMPILED_OBJECT, "user binary type %u",
          (unsigned)BinaryType(user));
    /* The header can go now because the compile was called without a callback, which means it had
       finished when the call returned. */
    CHECK_CALL(clReleaseProgram(header));
    return user;
}

/* Passes no device list and null options, the shortest legal form of the call: it compiles for the
   devices of the program, here the single one of the context. CompiledUser names the device
   explicitly, so both forms are covered. */
static cl_program CompiledUtil(void)
{
    cl_program util = FromSource(kUtil);
    CHECK_CALL(clCompileProgram(util, 0, NULL, NULL, 0, NULL, NULL, NULL, NULL));
    return util;
}

/* Runs apply(c, k) over COUNT elements c[i] = i; checks c[i] = 3i + 5k. */
static void RunApply(cl_kernel kernel, int k, int setArguments, const char* what)
{
    int data[COUNT];
    for (int i = 0; i < COUNT; ++i)
        data[i] = i;
    cl_int error = 1;
    /* The host values are copied into the buffer when it is created, which leaves `data` free to
       serve as the destination of the read below. */
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(data),
                                   data, &error);
    CHECK(buffer != NULL, "%s: clCreateBuffer: %d", what, error);
    if (buffer == NULL)
        return;
    if (setArguments)
    {
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(int), &k));
    }
    const size_t global = COUNT;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 0, NULL, NULL));
    /* The blocking read is what waits for the kernel. The launch is not waited for on its own; the
       queue was created without properties and is therefore in order, so the read starts after the
       kernel has ended. */
    CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(data), data, 0, NULL, NULL));
    int wrong = 0;
    /* The comparison yields 0 or 1, so the sum is the number of bad elements. With k = 2 element 1
       must be 3 + 10 = 13; with k = -1 it must be 3 - 5 = -2. */
    for (int i = 0; i < COUNT; ++i)
        wrong += data[i] != 3 * i + 5 * k;
    CHECK(wrong == 0, "%s: %d wrong elements (c[1] = %d)", what, wrong, data[1]);
    CHECK_CALL(clReleaseMemObject(buffer));
}

/* Needs a linked or built program, since a kernel cannot be created from a compiled object. A
   failure is recorded and gives NULL, which the callers test before they run the kernel; otherwise
   they own it. */
static cl_kernel ApplyKernel(cl_program program)
{
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, "apply", &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "clCreateKernel(apply): %d", error);
    return kernel;
}

/* The same two compiled objects feed both halves: first linked directly, then with util turned
   into a library. They are inputs to several links and so are released only at the very end. */
static void CompileApartAndLink(void)
{
    cl_program inputs[2] = {CompiledUser(), CompiledUtil()};
    cl_int error = 1;
    cl_program linked = clLinkProgram(context, 1, &device, NULL, 2, inputs, NULL, NULL, &error);
    CHECK(linked != NULL && error == CL_SUCCESS, "clLinkProgram: %d", error);
    /* Tests the pointer and not the error code, because a link that fails can still return a
       program object that carries the log and has to be released. */
    if (linked != NULL)
    {
        CHECK(BinaryType(linked) == CL_PROGRAM_BINARY_TYPE_EXECUTABLE, "linked binary type %u",
              (unsigned)BinaryType(linked));
        cl_kernel kernel = ApplyKernel(linked);
        if (kernel != NULL)
        {
            RunApply(kernel, 2, 1, "two objects linked");
            CHECK_CALL(clReleaseKernel(kernel));
        }
        CHECK_CALL(clReleaseProgram(linked));
    }

    /* The util object as a library, then linked with the user object. */
    cl_program library =
        clLinkProgram(context, 1, &device, "-create-library", 1, &inputs[1], NULL, NULL, &error);
    /* `error` still holds the result of the first link if this one were not to write it, so the
       pointer is checked as well. */
    CHECK(library != NULL && error == CL_SUCCESS, "-create-library: %d", error);
    if (library != NULL)
    {
        CHECK(BinaryType(library) == CL_PROGRAM_BINARY_TYPE_LIBRARY, "library binary type %u",
              (unsigned)BinaryType(library));
        /* The user object is reused and the library takes the place of the util object. The link
           that follows passes no device list and an empty option string, where the first one named
           the device and passed null options. */
        cl_program withLibrary[2] = {inputs[0], library};
        cl_program program =
            clLinkProgram(context, 0, NULL, "", 2, withLibrary, NULL, NULL, &error);
        CHECK(program != NULL && error == CL_SUCCESS, "object + library: %d", error);
        if (program != NULL)
        {
            cl_kernel kernel = ApplyKernel(program);
            if (kernel != NULL)
            {
                /* A negative k shows that the argument arrives as a signed int: element 0 must be
                   3 * 0 - 5 = -5. */
                RunApply(kernel, -1, 1, "object and library linked");
                CHECK_CALL(clReleaseKernel(kernel));
            }
            CHECK_CALL(clReleaseProgram(program));
        }
        CHECK_CALL(clReleaseProgram(library));
    }
    CHECK_CALL(clReleaseProgram(inputs[0]));
    CHECK_CALL(clReleaseProgram(inputs[1]));
}

/* May run on a thread of the library, hence the atomic add. Its release order pairs with the
   acquire loads in RefusedRequests. `data` must point to an int that is still alive when the
   callback comes. */
static void CL_CALLBACK Notified(cl_program program, void* data)
{
    (void)program;
    __atomic_add_fetch((int*)data, 1, __ATOMIC_RELEASE);
}

/* Each request before the last breaks one rule about its arguments and must be answered with the
   matching error code. The same `user` program then goes through a valid compile, which also shows
   that the refusals left it usable. */
static void RefusedRequests(void)
{
    cl_program user = FromSource(kUser);
    cl_program header = FromSource(kHeader);
    const char* names[] = {"util.h"};
    int notified = 0;
    cl_int result = clCompileProgram(user, 1, &device, NULL, 1, NULL, names, NULL, NULL);
    CHECK(result == CL_INVALID_VALUE, "headers null with a count: %d", result);
    result = clCompileProgram(user, 1, &device, NULL, 1, &header, NULL, NULL, NULL);
    CHECK(result == CL_INVALID_VALUE, "header names null with a count: %d", result);
    result = clCompileProgram(user, 1, &device, NULL, 0, &header, names, NULL, NULL);
    CHECK(result == CL_INVALID_VALUE, "headers without a count: %d", result);
    result = clCompileProgram(user, 1, &device, NULL, 0, NULL, NULL, NULL, &notified);
    CHECK(result == CL_INVALID_VALUE, "user data without a callback: %d", result);
    /* A live handle of the wrong kind. Every ICD object begins with a pointer to its dispatch
       table, so the loader can forward the call, and it is left to the library to see that the
       object is no program. */
    result = clCompileProgram((cl_program)context, 1, &device, NULL, 0, NULL, NULL, NULL, NULL);
    CHECK(result == CL_INVALID_PROGRAM, "compile of a context: %d", result);
    cl_int error = 1;
    CHECK(clLinkProgram(context, 1, &device, NULL, 0, NULL, NULL, NULL, &error) == NULL &&
              error == CL_INVALID_VALUE,
          "link of nothing: %d", error);
    /* Set back to 1 before each link, because the previous refusal left CL_INVALID_VALUE here and
       a call that wrote nothing would otherwise pass on the old value. */
    error = 1;
    /* `user` has not been compiled yet at this point. The expected code is nevertheless
       CL_INVALID_VALUE, the one for bad arguments, and not the CL_INVALID_OPERATION that stands
       for inputs without a compiled binary. */
    CHECK(clLinkProgram(context, 1, &device, NULL, 1, &user, NULL, &notified, &error) == NULL &&
              error == CL_INVALID_VALUE,
          "link with user data but no callback: %d", error);
    error = 1;
    CHECK(clLinkProgram(context, 1, NULL, NULL, 1, &user, NULL, NULL, &error) == NULL &&
              error == CL_INVALID_VALUE,
          "link with a device count but no list: %d", error);
    error = 1;
    CHECK(clLinkProgram(NULL, 1, &device, NULL, 1, &user, NULL, NULL, &error) == NULL &&
              error == CL_INVALID_CONTEXT,
          "link without context: %d", error);
    CHECK(notified == 0, "a refused request called its callback");

    /* With a callback the compile still completes, and calls it once (the
       call may return before the compile ends: wait up to ten seconds). */
    CHECK_CALL(clCompileProgram(user, 1, &device, NULL, 1, &header, names, Notified, &notified));
    /* Polls in steps of 1000000 ns, one millisecond, so 10000 rounds make the ten seconds. The
       loop ends at the first callback. `notified` is a local variable the callback writes to,
       which is one more reason to wait before leaving the function. */
    for (int spin = 0; spin < 10000 && __atomic_load_n(&notified, __ATOMIC_ACQUIRE) == 0; ++spin)
    {
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, NULL);
    }
    CHECK(__atomic_load_n(&notified, __ATOMIC_ACQUIRE) == 1, "compile callback ran %d times",
          notified);
    /* Released only after the wait, since a compile with a callback may still be reading both
       programs when the call returns. */
    CHECK_CALL(clReleaseProgram(header));
    CHECK_CALL(clReleaseProgram(user));
}

/* Compiles and links the kUser and kUtil pair itself, sets both arguments on the source kernel,
   clones it, and then changes and releases the source before the clone runs. A clone that merely
   referred to the source would show up in the results. */
static void CloneRunsWithCopiedArguments(void)
{
    cl_program program = FromSource(kUser);
    cl_program header = FromSource(kHeader);
    const char* names[] = {"util.h"};
    CHECK_CALL(clCompileProgram(program, 1, &device, NULL, 1, &header, names, NULL, NULL));
    cl_program util = CompiledUtil();
    cl_program inputs[2] = {program, util};
    cl_int error = 1;
    cl_program linked = clLinkProgram(context, 1, &device, NULL, 2, inputs, NULL, NULL, &error);
    CHECK(linked != NULL, "clLinkProgram: %d", error);
    /* After a failed link the kernel is NULL and the middle part is skipped, while the check on a
       null kernel and the releases still take place. */
    cl_kernel kernel = linked != NULL ? ApplyKernel(linked) : NULL;
    if (kernel != NULL)
    {
        int data[COUNT];
        for (int i = 0; i < COUNT; ++i)
            data[i] = i;
        cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                       sizeof(data), data, &error);
        const int k = 4;
        CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer));
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(int), &k));
        cl_kernel clone = clCloneKernel(kernel, &error);
        CHECK(clone != NULL && error == CL_SUCCESS, "clCloneKernel: %d", error);
        /* The source changes afterwards; the clone keeps what it copied. */
        const int other = 100;
        /* If the clone saw this change, element 1 would become 3 + 5 * 100 = 503; with the copied
           k = 4 it is 3 + 20 = 23. */
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(int), &other));
        /* The source kernel is given up before the clone is launched, so the clone has to hold its
           arguments on its own. The buffer itself stays alive until both kernels are done with it. */
        CHECK_CALL(clReleaseKernel(kernel));
        if (clone != NULL)
        {
            const size_t global = COUNT;
            CHECK_CALL(
                clEnqueueNDRangeKernel(queue, clone, 1, NULL, &global, NULL, 0, NULL, NULL));
            CHECK_CALL(
                clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(data), data, 0, NULL, NULL));
            int wrong = 0;
            for (int i = 0; i < COUNT; ++i)
                wrong += data[i] != 3 * i + 5 * k;
            CHECK(wrong == 0, "clone: %d wrong elements (c[1] = %d)", wrong, data[1]);
            /* Room for "apply" and its terminating zero, six bytes; the zero fill keeps the string
               terminated if the query fails. */
            char name[16] = {0};
            CHECK_CALL(clGetKernelInfo(clone, CL_KERNEL_FUNCTION_NAME, sizeof(name), name, NULL));
            CHECK(strcmp(name, "apply") == 0, "clone name %s", name);
            CHECK_CALL(clReleaseKernel(clone));
        }
        CHECK_CALL(clReleaseMemObject(buffer));
    }
    error = 1;
    /* A null kernel must give both a null result and the error code, so `error` is reset just
       before. */
    CHECK(clCloneKernel(NULL, &error) == NULL && error == CL_INVALID_KERNEL, "clone of null: %d",
          error);
    if (linked != NULL)
        CHECK_CALL(clReleaseProgram(linked));
    CHECK_CALL(clReleaseProgram(util));
    CHECK_CALL(clReleaseProgram(header));
    CHECK_CALL(clReleaseProgram(program));
}

/* The body is empty because only the signature is queried. The four parameters give one each of
   global, local, pipe and sampler; the pipe is why the build below asks for CL2.0. */
static const char* kReflected =
    "kernel void reflected(global const float* in, local int* scratch,\n"
    "                      read_only pipe int packets, sampler_t smp) {}\n";

/* The expected answers for one argument, one field for each of the five queries in ArgumentInfo.
   The row index is the argument index. */
struct ArgExpect
{
    /* The type name comes without spaces and without qualifiers: `global const float* in` is
       expected as "float*", with the const reported through `qualifiers` and the global through
       `address`. */
    const char* type;
    const char* name;
    cl_kernel_arg_address_qualifier address;
    cl_kernel_arg_access_qualifier access;
    cl_kernel_arg_type_qualifier qualifiers;
};

static void ArgumentInfo(void)
{
    cl_program program = FromSource(kReflected);
    /* Argument names and types of a program built from source are only guaranteed to be available
       with -cl-kernel-arg-info; without it the queries below may answer that there is no
       information. */
    const cl_int built =
        clBuildProgram(program, 1, &device, "-cl-std=CL2.0 -cl-kernel-arg-info", NULL, NULL);
    CHECK(built == CL_SUCCESS, "build with -cl-kernel-arg-info: %d", built);
    if (built != CL_SUCCESS)
    {
        char* log = BuildLog(program);
        fprintf(stderr, "%s\n", log);
        free(log);
        CHECK_CALL(clReleaseProgram(program));
        return;
    }
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, "reflected", &error);
    CHECK(kernel != NULL, "clCreateKernel(reflected): %d", error);
    /* Two rows are less obvious. A pipe reports the type of its packets, "int", with the pipe
       qualifier and a global address space; a sampler is passed by value and therefore reports the
       private one. */
    const struct ArgExpect expected[] = {
        {"float*", "in", CL_KERNEL_ARG_ADDRESS_GLOBAL, CL_KERNEL_ARG_ACCESS_NONE,
         CL_KERNEL_ARG_TYPE_CONST},
        {"int*", "scratch", CL_KERNEL_ARG_ADDRESS_LOCAL, CL_KERNEL_ARG_ACCESS_NONE,
         CL_KERNEL_ARG_TYPE_NONE},
        {"int", "packets", CL_KERNEL_ARG_ADDRESS_GLOBAL, CL_KERNEL_ARG_ACCESS_READ_ONLY,
         CL_KERNEL_ARG_TYPE_PIPE},
        {"sampler_t", "smp", CL_KERNEL_ARG_ADDRESS_PRIVATE, CL_KERNEL_ARG_ACCESS_NONE,
         CL_KERNEL_ARG_TYPE_NONE},
    };
    /* The bound 4 is the number of parameters of `reflected` and of rows in `expected`; all three
       have to change together. A null kernel skips the loop through its condition. */
    for (cl_uint i = 0; kernel != NULL && i < 4; ++i)
    {
        char type[64] = {0}, name[64] = {0};
        cl_kernel_arg_address_qualifier address = 0;
        cl_kernel_arg_access_qualifier access = 0;
        cl_kernel_arg_type_qualifier qualifiers = 0;
        size_t size = 0;
        CHECK_CALL(clGetKernelArgInfo(kernel, i, CL_KERNEL_ARG_TYPE_NAME, sizeof(type), type,
                                      &size));
        /* The reported size counts the terminating zero: "float*" has six characters, so the
           answer is 7. */
        CHECK(size == strlen(type) + 1, "argument %u: type size %zu", i, size);
        CHECK_CALL(clGetKernelArgInfo(kernel, i, CL_KERNEL_ARG_NAME, sizeof(name), name, NULL));
        CHECK_CALL(clGetKernelArgInfo(kernel, i, CL_KERNEL_ARG_ADDRESS_QUALIFIER, sizeof(address),
                                      &address, NULL));
        CHECK_CALL(clGetKernelArgInfo(kernel, i, CL_KERNEL_ARG_ACCESS_QUALIFIER, sizeof(access),
                                      &access, NULL));
        CHECK_CALL(clGetKernelArgInfo(kernel, i, CL_KERNEL_ARG_TYPE_QUALIFIER, sizeof(qualifiers),
                                      &qualifiers, NULL));
        const struct ArgExpect* e = &expected[i];
        CHECK(strcmp(type, e->type) == 0 && strcmp(name, e->name) == 0 && address == e->address &&
                  access == e->access && qualifiers == e->qualifiers,
              "argument %u: \"%s\" \"%s\" address 0x%x access 0x%x qualifiers 0x%llx", i, type,
              name, (unsigned)address, (unsigned)access, (unsigned long long)qualifiers);
    }
    if (kernel != NULL)
    {
        char type[64];
        /* Valid indices are 0 to 3, so 4 is the first one past the end. */
        CHECK(clGetKernelArgInfo(kernel, 4, CL_KERNEL_ARG_TYPE_NAME, sizeof(type), type, NULL) ==
                  CL_INVALID_ARG_INDEX,
              "argument 4 answered");
        /* "float*" needs 7 bytes, and a size of 2 must be refused rather than answered with a cut
           string. */
        CHECK(clGetKernelArgInfo(kernel, 0, CL_KERNEL_ARG_TYPE_NAME, 2, type, NULL) ==
                  CL_INVALID_VALUE,
              "a short buffer answered");
        CHECK_CALL(clReleaseKernel(kernel));
    }
    CHECK_CALL(clReleaseProgram(program));
}

/* The extension lookup returns an untyped pointer, so the full signature has to be spelled out,
   with the calling convention. It is the same parameter list as that of the core
   clGetKernelSubGroupInfo, which lets both be called with equal arguments. */
typedef cl_int(CL_API_CALL* SubGroupInfoFn)(cl_kernel, cl_device_id, cl_kernel_sub_group_info,
                                            size_t, const void*, size_t, void*, size_t*);

/* Puts the same questions to the core function and to the KHR entry found through the platform,
   and requires equal values, equal sizes and the same refusal. */
static void SubGroupQueries(cl_platform_id platform)
{
    SubGroupInfoFn khr = (SubGroupInfoFn)clGetExtensionFunctionAddressForPlatform(
        platform, "clGetKernelSubGroupInfoKHR");
    CHECK(khr != NULL, "no clGetKernelSubGroupInfoKHR");
    cl_program program = FromSource("kernel void k(global int* c) { c[get_global_id(0)] = 1; }");
    CHECK_CALL(clBuildProgram(program, 1, &device, "-cl-std=CL3.0", NULL, NULL));
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, "k", &error);
    CHECK(kernel != NULL, "clCreateKernel(k): %d", error);
    if (kernel != NULL && khr != NULL)
    {
        /* A two-dimensional local size of 64 by 1. The input size passed with it, sizeof(local),
           is how the query learns the number of dimensions. */
        const size_t local[2] = {64, 1};
        const cl_kernel_sub_group_info names[] = {CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                                                  CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE};
        for (int i = 0; i < 2; ++i)
        {
            /* The two pairs start from different values, 0 and 1, so calls that succeed without
               writing anything cannot compare equal. */
            size_t plain = 0, viaKhr = 1, plainSize = 0, khrSize = 1;
            CHECK_CALL(clGetKernelSubGroupInfo(kernel, device, names[i], sizeof(local), local,
                                               sizeof(plain), &plain, &plainSize));
            CHECK_CALL(khr(kernel, device, names[i], sizeof(local), local, sizeof(viaKhr),
                           &viaKhr, &khrSize));
            CHECK(plain == viaKhr && plainSize == khrSize && plain > 0,
                  "query 0x%x: %zu (%zu bytes) and %zu (%zu bytes)", (unsigned)names[i], plain,
                  plainSize, viaKhr, khrSize);
        }
        size_t value = 0;
        /* The number of sub-groups depends on the work-group size, so the query has nothing to
           compute from when no local size is given and must be refused, through either entry. */
        const cl_int refused =
            clGetKernelSubGroupInfo(kernel, device, CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, 0, NULL,
                                    sizeof(value), &value, NULL);
        CHECK(refused == CL_INVALID_VALUE &&
                  refused == khr(kernel, device, CL_KERNEL_SUB_GROUP_COUNT_FOR_NDRANGE, 0, NULL,
                                 sizeof(value), &value, NULL),
              "count without a local size: %d", refused);
        CHECK_CALL(clReleaseKernel(kernel));
    }
    CHECK_CALL(clReleaseProgram(program));
}

/* vector_add of `program` over COUNT elements into `c`. */
static void RunVectorAdd(cl_program program, float* c)
{
    float a[COUNT], b[COUNT];
    /* Most of these values have no exact binary form, for example 0.1f * 2 and 1 / 3 at i = 2, so
       the sums involve rounding and a difference in the arithmetic can show in the bits. */
    for (int i = 0; i < COUNT; ++i)
        a[i] = 0.1f * (float)i, b[i] = 1.0f / (float)(i + 1);
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, "vector_add", &error);
    CHECK(kernel != NULL, "clCreateKernel(vector_add): %d", error);
    /* The order follows the kernel's parameters a, b, c, because the loop below binds buffers[i]
       to argument i. */
    cl_mem buffers[3] = {
        clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(a), a, &error),
        clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(b), b, &error),
        clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(a), NULL, &error)};
    if (kernel == NULL || !buffers[0] || !buffers[1] || !buffers[2])
        return;
    for (cl_uint i = 0; i < 3; ++i)
        CHECK_CALL(clSetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]));
    const size_t global = COUNT;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 0, NULL, NULL));
    /* Copies sizeof(a) bytes, 257 floats or 1028 bytes, so `c` must have room for COUNT elements.
       It is written only when the kernel and all three buffers exist. */
    CHECK_CALL(clEnqueueReadBuffer(queue, buffers[2], CL_TRUE, 0, sizeof(a), c, 0, NULL, NULL));
    for (int i = 0; i < 3; ++i)
        CHECK_CALL(clReleaseMemObject(buffers[i]));
    CHECK_CALL(clReleaseKernel(kernel));
}

/* The vector add from SPIR-V gives the bits the source build gives; the same
   module marked SPIR-V 1.5, above what the reader takes, fails its build with
   a log. */
static void VectorAddFromIL(const char* path)
{
    /* Static to keep 64 KiB off the stack. It is writable because the version in its header is
       patched further down. A read that yields 0 bytes ends the test at once. */
    static unsigned char il[1 << 16];
    const size_t size = ReadFileBytes(path, il, sizeof(il));
    if (size == 0)
        return;
    cl_program fromIL = BuildFromIL(context, device, il, size, "");
    cl_program fromSource = BuildFromSource(context, device, kVectorAdd, "");
    if (fromIL == NULL || fromSource == NULL)
        return;
    float c[2][COUNT];
    RunVectorAdd(fromIL, c[0]);
    RunVectorAdd(fromSource, c[1]);
    /* Compares bytes and not float values, so even a differing sign of zero would count. */
    CHECK(memcmp(c[0], c[1], sizeof(c[0])) == 0, "the SPIR-V vector add differs from the source's");
    CHECK_CALL(clReleaseProgram(fromIL));
    CHECK_CALL(clReleaseProgram(fromSource));

    /* The second word of a SPIR-V module, at byte 4, is its version, with the major number in bits
       16 to 23 and the minor in bits 8 to 15. Version 1.5 is 0x00010500, which is 00 05 01 00 in
       little-endian order. The patch comes last because the unmodified module is needed above. */
    const unsigned char version15[4] = {0x00, 0x05, 0x01, 0x00};
    memcpy(il + 4, version15, sizeof(version15));
    cl_int error = 1;
    cl_program newer = clCreateProgramWithIL(context, il, size, &error);
    /* Creating the program must still succeed; the version is expected to be refused only by the
       build, where a log can explain it. */
    CHECK(newer != NULL && error == CL_SUCCESS, "clCreateProgramWithIL of SPIR-V 1.5: %d", error);
    if (newer == NULL)
        return;
    error = clBuildProgram(newer, 1, &device, "", NULL, NULL);
    /* The array is zero filled and the query is told one byte less than its size, so the text
       stays terminated for strlen. */
    char log[4096] = "";
    CHECK_CALL(clGetProgramBuildInfo(newer, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log,
                                     NULL));
    cl_build_status status = CL_BUILD_NONE;
    CHECK_CALL(clGetProgramBuildInfo(newer, device, CL_PROGRAM_BUILD_STATUS, sizeof(status),
                                     &status, NULL));
    /* The return code of the build, the stored build status and the log must all tell of the
       failure; an error code without an explanation does not pass. */
    CHECK(error == CL_BUILD_PROGRAM_FAILURE && status == CL_BUILD_ERROR && strlen(log) > 0,
          "SPIR-V 1.5: build %d, status %d, log \"%s\"", error, status, log);
    CHECK_CALL(clReleaseProgram(newer));
}

/* A kernel that calls a kernel of another unit: Clang calls the callee's
 * implementation function, which the unit that defines the kernel does not
 * keep. Linked as two objects, through a library, and from a reloaded
 * binary, both kernels run and the program lists each kernel once. */
static const char* kCopyBuffer = "kernel void CopyBuffer(global const int* src, global int* dst) {\n"
                                 "  size_t i = get_global_id(0);\n"
                                 "  dst[i] = src[i];\n"
                                 "}\n";
/* The added 1 tells the two kernels apart: for an equal source, AnotherCopyBuffer leaves a value
   one higher than CopyBuffer. A call that did nothing would leave just 1 in a zeroed element. */
static const char* kAnotherCopyBuffer =
    "extern kernel void CopyBuffer(global const int* src, global int* dst);\n"
    "kernel void AnotherCopyBuffer(global const int* src, global int* dst) {\n"
    "  CopyBuffer(src, dst);\n"
    "  dst[get_global_id(0)] += 1;\n"
    "}\n";

/* `added` is what the kernel puts on top of the copied value: 0 for CopyBuffer and 1 for
   AnotherCopyBuffer. `what` names the way the program was linked and only serves the messages. */
static void RunCopy(cl_program program, const char* name, int added, const char* what)
{
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL && error == CL_SUCCESS, "%s: clCreateKernel(%s): %d", what, name, error);
    if (kernel == NULL)
        return;
    int src[COUNT], dst[COUNT];
    for (int i = 0; i < COUNT; ++i)
    {
        /* 7 * i - 3 is never 0 for a whole i, and neither is 7 * i - 2, so an element the kernel
           skipped keeps its 0 and is counted as wrong in both cases. For i = 1 the results are 4
           and 5. */
        src[i] = 7 * i - 3;
        dst[i] = 0;
    }
    cl_mem in = clCreateBuffer(context, CL_MEM_COPY_HOST_PTR, sizeof(src), src, &error);
    cl_mem out = clCreateBuffer(context, CL_MEM_COPY_HOST_PTR, sizeof(dst), dst, &error);
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &in));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(cl_mem), &out));
    const size_t global = COUNT;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 0, NULL, NULL));
    CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(dst), dst, 0, NULL, NULL));
    int wrong = 0;
    for (int i = 0; i < COUNT; ++i)
        wrong += dst[i] != src[i] + added;
    CHECK(wrong == 0, "%s: %s: %d wrong elements (dst[1] = %d)", what, name, wrong, dst[1]);
    clReleaseMemObject(in);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
}

/* Takes a linked program, checks its list of kernels and then runs both. It does not release the
   program; that stays with the caller. */
static void CheckBothCopies(cl_program program, const char* what)
{
    CHECK(program != NULL, "%s: no program", what);
    if (program == NULL)
        return;
    size_t kernels = 0;
    CHECK_CALL(clGetProgramInfo(program, CL_PROGRAM_NUM_KERNELS, sizeof(kernels), &kernels, NULL));
    char names[256] = "";
    CHECK_CALL(clGetProgramInfo(program, CL_PROGRAM_KERNEL_NAMES, sizeof(names), names, NULL));
    /* Exactly two: the extern declaration of CopyBuffer in the calling unit must not add a second
       entry beside its definition. */
    CHECK(kernels == 2, "%s: %zu kernels (%s)", what, kernels, names);
    /* The names come as one string separated by semicolons. Their order is not fixed, so both are
       accepted, whichever unit was linked first. */
    CHECK(strcmp(names, "AnotherCopyBuffer;CopyBuffer") == 0 ||
              strcmp(names, "CopyBuffer;AnotherCopyBuffer") == 0,
          "%s: kernel names \"%s\"", what, names);
    RunCopy(program, "CopyBuffer", 0, what);
    RunCopy(program, "AnotherCopyBuffer", 1, what);
}

/* For sources that include no header. Like CompiledUser it returns the program even when the
   compile failed, and the caller releases it. */
static cl_program Compiled(const char* source)
{
    cl_program program = FromSource(source);
    const cl_int compiled = clCompileProgram(program, 1, &device, "", 0, NULL, NULL, NULL, NULL);
    CHECK(compiled == CL_SUCCESS, "clCompileProgram: %d", compiled);
    return program;
}

/* inputs[0] defines the kernel that is called and inputs[1] the one that calls it. Both are
   compiled once and reused in the links below, with the callee replaced first by a library and
   then by a copy made from its binary. */
static void KernelsCallKernelsOfOtherUnits(void)
{
    cl_int error = 1;
    cl_program inputs[2] = {Compiled(kCopyBuffer), Compiled(kAnotherCopyBuffer)};
    for (int order = 0; order < 2; ++order)
    {
        /* Order 0 gives callee then caller, order 1 gives caller then callee. The symbol must be
           resolved whether its definition comes before or after its use. */
        cl_program ordered[2] = {inputs[order], inputs[1 - order]};
        cl_program linked = clLinkProgram(context, 1, &device, "", 2, ordered, NULL, NULL, &error);
        CHECK(error == CL_SUCCESS, "kernel calling a kernel, order %d: clLinkProgram %d", order, error);
        /* The log can only be read when a failed link still returned a program object, so both
           conditions are needed. */
        if (linked != NULL && error != CL_SUCCESS)
        {
            char* log = BuildLog(linked);
            fprintf(stderr, "%s\n", log);
            free(log);
        }
        if (error == CL_SUCCESS)
            CheckBothCopies(linked, order ? "caller first" : "callee first");
        if (linked != NULL)
            clReleaseProgram(linked);
    }

    /* The callee's unit as a library. */
    cl_program library =
        clLinkProgram(context, 1, &device, "-create-library", 1, &inputs[0], NULL, NULL, &error);
    CHECK(library != NULL && error == CL_SUCCESS, "-create-library: %d", error);
    if (library != NULL)
    {
        cl_program withLibrary[2] = {inputs[1], library};
        cl_program linked = clLinkProgram(context, 1, &device, "", 2, withLibrary, NULL, NULL, &error);
        CHECK(error == CL_SUCCESS, "caller and library: clLinkProgram %d", error);
        if (error == CL_SUCCESS)
            CheckBothCopies(linked, "caller and library");
        if (linked != NULL)
            clReleaseProgram(linked);
        clReleaseProgram(library);
    }

    /* The callee's object reloaded from its binary. */
    size_t size = 0;
    /* The query answers with one size_t per device. The program has a single device, so one
       variable is the entire array. */
    CHECK_CALL(clGetProgramInfo(inputs[0], CL_PROGRAM_BINARY_SIZES, sizeof(size), &size, NULL));
    /* malloc(0) may return NULL, so at least one byte is requested and the pointer handed to the
       next query is real even for an empty binary. */
    unsigned char* binary = malloc(size ? size : 1);
    /* This query takes an array of pointers and writes each binary to where its entry points. The
       size passed is therefore that of the one-entry array, the size of a pointer, and not the
       number of bytes in the binary. */
    CHECK_CALL(clGetProgramInfo(inputs[0], CL_PROGRAM_BINARIES, sizeof(binary), &binary, NULL));
    const unsigned char* bytes = binary;
    cl_int status = 1;
    cl_program reloaded = clCreateProgramWithBinary(context, 1, &device, &size, &bytes, &status, &error);
    CHECK(reloaded != NULL && error == CL_SUCCESS, "reloaded callee: %d", error);
    if (reloaded != NULL)
    {
        cl_program withBinary[2] = {reloaded, inputs[1]};
        cl_program linked = clLinkProgram(context, 1, &device, "", 2, withBinary, NULL, NULL, &error);
        CHECK(error == CL_SUCCESS, "reloaded callee and caller: clLinkProgram %d", error);
        if (error == CL_SUCCESS)
            CheckBothCopies(linked, "reloaded callee and caller");
        if (linked != NULL)
            clReleaseProgram(linked);
        clReleaseProgram(reloaded);
    }
    /* Comes after the reloaded program has been linked, run and released, so nothing here still
       uses the bytes. */
    free(binary);
    clReleaseProgram(inputs[0]);
    clReleaseProgram(inputs[1]);
}

/* The pointer-callee fixture of `path`, built as SPIR with `options`. */
static cl_program PointerProgramWith(const char* path, const char* options)
{
    /* Shared by all calls: each one overwrites the bytes of the fixture read before. The function
       must therefore not run on two threads at once. */
    static unsigned char bytes[1 << 16];
    const size_t size = ReadFileBytes(path, bytes, sizeof(bytes));
    if (size == 0)
        return NULL;
    /* The API takes an array of pointers, one per device, so it needs the address of a pointer
       variable and not the array itself. */
    const unsigned char* binary = bytes;
    cl_int status = 1, error = 1;
    cl_program program =
        clCreateProgramWithBinary(context, 1, &device, &size, &binary, &status, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "%s: clCreateProgramWithBinary %d", path, error);
    return program != NULL ? BuildWithLog(program, device, options) : NULL;
}

/* The pointer-callee fixture of `path`, built as SPIR. */
static cl_program PointerProgram(const char* path)
{
    /* Callers must expect NULL, which stands for an unreadable file or a program that could not be
       created. */
    return PointerProgramWith(path, "-x spir");
}

/* The address comes back as a cl_ulong and not as a host pointer, because the tests pass it on to
   kernels as an ordinary 64-bit argument. */
typedef cl_int(CL_API_CALL* FunctionPointerQuery)(cl_device_id, cl_program, const char*,
                                                   cl_ulong*);
/* Gives the size and the location of a program-scope variable. The tests read that location
   directly with memcpy, which relies on the CPU device that main selects. */
typedef cl_int(CL_API_CALL* VariablePointerQuery)(cl_device_id, cl_program, const char*,
                                                   size_t*, void**);

/* A function of one program called through its address by a kernel of
   another, with and without debug information at either end (the callee
   reads the caller's ids, group and local size): each program's code must
   pass and expect the work-item's values the same way. */
static void FunctionPointersAcrossPrograms(cl_platform_id platform, const char* folder)
{
    FunctionPointerQuery query = (FunctionPointerQuery)clGetExtensionFunctionAddressForPlatform(
        platform, "clGetDeviceFunctionPointerZEMYX");
    CHECK(query != NULL, "clGetDeviceFunctionPointerZEMYX is not found");
    if (query == NULL)
        return;
    /* Two programs of each kind: plain, plain, debug, debug; then a caller
       alone, plain and debug, with no function of the pointer's type, and a
       program whose kernels need the private heap (its `heap_mix` computes
       what `ids_mix` does): what a caller passes must not depend on what
       else either program holds. Last, a program whose `deep_mix` has a
       private array larger than a worker's stack, called through pointers
       by its own kernels, one of them with local memory: each caller's heap
       block must hold what the call may reach. Then a function with a
       barrier, called through pointers by its own program's kernels: each
       work-item's argument must reach it. A kernel of another program cannot
       run that function, whether it has no barriers, barriers of its own, or
       a barrier function of the same type that it calls once per group in
       its own layout: the launch fails and writes nothing, and the
       function's own program then runs it right; so also for a barrier
       function that keeps nothing across its barrier and that only other
       programs call. A barrier-free function still runs from a caller with
       barriers. Last, the barrier function's program again, also built
       without optimization: it runs the function from a kernel that calls
       the kernel making the call, and from a kernel whose helper makes it;
       the compiler copies such a call into the calling kernel, and must
       still see the barrier it may reach. */
    static const char* const files[] = {"callee",      "callee",       "callee_debug",
                                        "callee_debug", "caller",      "caller_debug",
                                        "heap_callee",  "heap_deep",    "barrier_callee",
                                        "barrier_caller", "barrier_other", "barrier_alone",
                                        "barrier_callee"};
    /* PROGRAMS follows the length of `files`, but NOT_OPTIMIZED and the numbers in `rows` are
       positions in that list. A new file belongs at the end; inserted earlier, it would shift
       them. */
    enum
    {
        PROGRAMS = sizeof(files) / sizeof(files[0]),
        /* The barrier function's program, built with -cl-opt-disable. */
        NOT_OPTIMIZED = 12
    };
    /* An entry may be NULL when its fixture could not be loaded. Rows that refer to it are skipped
       and the others still run. */
    cl_program programs[PROGRAMS];
    for (int i = 0; i < PROGRAMS; ++i)
    {
        char path[4096];
        /* The list holds only the varying part of the name: "heap_deep" becomes
           spir12_pointer_heap_deep.bc in the given folder. */
        snprintf(path, sizeof(path), "%s/spir12_pointer_%s.bc", folder, files[i]);
        programs[i] = i == NOT_OPTIMIZED ? PointerProgramWith(path, "-x spir -cl-opt-disable")
                                         : PointerProgram(path);
    }
    const struct
    {
        /* Positions in `files`. The row {8, 9, ..., 1}, for example, takes a function from
           barrier_callee, calls it from a kernel of barrier_caller and expects the launch to fail.
           Equal numbers mean a program that calls its own function. */
        int callee, caller;
        const char* what;
        const char* kernel; /* "call_through" when null */
        int fails;          /* the launch must fail, and write nothing */
    } rows[] = {{0, 1, "plain to plain", NULL, 0},
                {0, 2, "plain to debug", NULL, 0},
                {2, 0, "debug to plain", NULL, 0},
                {2, 3, "debug to debug", NULL, 0},
                {2, 2, "debug to its own program", NULL, 0},
                {0, 4, "plain to a plain caller alone", NULL, 0},
                {0, 5, "plain to a debug caller alone", NULL, 0},
                {2, 4, "debug to a plain caller alone", NULL, 0},
                {2, 5, "debug to a debug caller alone", NULL, 0},
                {6, 4, "heap to a plain caller alone", NULL, 0},
                {6, 0, "heap to plain", NULL, 0},
                {0, 6, "plain to heap", NULL, 0},
                {6, 6, "heap to its own program", NULL, 0},
                {7, 7, "deep heap to its own program", NULL, 0},
                {7, 7, "deep heap to its own program's kernel with local memory",
                 "call_through_local", 0},
                {8, 4, "barrier to a plain caller alone", NULL, 1},
                {8, 5, "barrier to a debug caller alone", NULL, 1},
                {8, 9, "barrier to a caller with barriers", NULL, 1},
                {8, 10, "barrier to a caller of another barrier function", NULL, 1},
                {11, 4, "barrier keeping nothing to a plain caller alone", NULL, 1},
                {0, 9, "plain to a caller with barriers", NULL, 0},
                {8, 8, "barrier to its own program's table", "call_table", 0},
                {8, 8, "barrier to its own program", NULL, 0},
                {8, 8, "barrier to its own program's kernel called by a kernel", "call_outer", 0},
                {8, 8, "barrier to its own program's kernel through a helper", "call_helper", 0},
                {12, 12, "barrier to its own program, not optimized", NULL, 0},
                {12, 12, "barrier to its own program's kernel called by a kernel, not optimized",
                 "call_outer", 0},
                {12, 12, "barrier to its own program's kernel through a helper, not optimized",
                 "call_helper", 0}};
    enum
    {
        /* 24 items in groups of 4 make six groups. Starting the ids at 100 keeps the global id
           apart from the position in the buffer, so a callee that got the wrong one of them gives
           a wrong sum. */
        ITEMS = 24,
        LOCAL = 4,
        OFFSET = 100
    };
    for (size_t r = 0; r < sizeof(rows) / sizeof(rows[0]); ++r)
    {
        cl_program callee = programs[rows[r].callee], caller = programs[rows[r].caller];
        if (callee == NULL || caller == NULL)
            continue;
        /* The function's name depends on the callee program alone. Positions 8 and 12 are the same
           fixture in two builds and share a name; programs 0 and 2 fall through to ids_mix. */
        const char* function = rows[r].callee == 11  ? "barrier_alone"
                               : rows[r].callee == 8 || rows[r].callee == NOT_OPTIMIZED
                                   ? "barrier_mix"
                               : rows[r].callee == 7 ? "deep_mix"
                               : rows[r].callee == 6 ? "heap_mix"
                                                     : "ids_mix";
        cl_ulong address = 0;
        const cl_int found = query(device, callee, function, &address);
        CHECK(found == CL_SUCCESS && address != 0, "%s: the address of %s: %d", rows[r].what,
              function, found);
        /* Without an address there is nothing to call, so the row ends before the kernel could be
           handed a zero. */
        if (found != CL_SUCCESS || address == 0)
            continue;
        int out[ITEMS];
        /* Sets every int to 0x7f7f7f7f, the mark of an element nobody wrote. The buffer is created
           from this array, so the mark is in device memory before the launch. */
        memset(out, 0x7f, sizeof(out));
        cl_int error = 1;
        cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                       sizeof(out), out, &error);
        cl_kernel kernel = clCreateKernel(
            caller, rows[r].kernel ? rows[r].kernel : "call_through", &error);
        CHECK(kernel != NULL && buffer != NULL, "%s: kernel and buffer: %d", rows[r].what, error);
        if (kernel != NULL && buffer != NULL)
        {
            CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer));
            CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(address), &address));
            const size_t offset = OFFSET, global = ITEMS, local = LOCAL;
            cl_event launch = NULL;
            /* The enqueue must succeed even in rows that are meant to fail: the failure is
               expected on the event, when the kernel runs. */
            CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, &offset, &global, &local, 0, NULL,
                                              &launch));
            /* For a command that ended with an error the wait reports only that some event in the
               list failed. The event's own status, negative for an error, is read separately,
               before the event is released. */
            const cl_int waited = clWaitForEvents(1, &launch);
            cl_int status = 1;
            CHECK_CALL(clGetEventInfo(launch, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status),
                                      &status, NULL));
            clReleaseEvent(launch);
            if (rows[r].fails)
                CHECK(waited == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST && status < 0,
                      "%s: the launch ended with %d (wait %d), not failed", rows[r].what, status,
                      waited);
            else
                CHECK(waited == CL_SUCCESS && status == CL_COMPLETE,
                      "%s: the launch ended with %d (wait %d)", rows[r].what, status, waited);
            /* Also done after a failed launch, to see that the marks are intact. It doubles as a
               check that the queue still accepts and completes work. */
            CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(out), out, 0, NULL,
                                           NULL));
            int wrong = 0, first = -1;
            for (int j = 0; j < ITEMS; ++j)
            {
                const int id = OFFSET + j;
                /* For j = 5 the id is 105 and the group 1, giving 315 + 105 + 1000 + 400000 =
                   401420. The terms stand for ids, group number and local size. The largest value,
                   at j = 23, is 405492, far from the mark 0x7f7f7f7f, so an unwritten element
                   cannot pass for a result. */
                const int expected = rows[r].fails
                                         ? 0x7f7f7f7f
                                         : 3 * id + id + 1000 * (j / LOCAL) + 100000 * LOCAL;
                /* The increment runs only on a mismatch, and the old value 0 singles out the first
                   one. `first` stays -1 when all is right, which is why the message tests it
                   before indexing `out`. */
                if (out[j] != expected && wrong++ == 0)
                    first = j;
            }
            CHECK(wrong == 0, "%s: %d wrong items, item %d holds %d", rows[r].what, wrong, first,
                  first >= 0 ? out[first] : 0);
        }
        if (kernel != NULL)
            clReleaseKernel(kernel);
        if (buffer != NULL)
            clReleaseMemObject(buffer);
    }
    /* Released only after the last row, because the rows share the programs. */
    for (int i = 0; i < PROGRAMS; ++i)
        if (programs[i] != NULL)
            clReleaseProgram(programs[i]);
}

/* The same layout of items, groups and first id as in the test above, at file scope because
   several of the following functions use it. */
enum
{
    KERNEL_ITEMS = 24,
    KERNEL_LOCAL = 4,
    KERNEL_OFFSET = 100
};

/* Launches `kernel` (a buffer, then `value` as its second argument when
   `with_value`) over 24 items in groups of 4 from id 100, into `out`. */
static cl_int LaunchOnBuffer(cl_kernel kernel, int with_value, cl_ulong value, int* out)
{
    /* `out` serves twice: filled with the mark it initializes the buffer, and it then receives the
       buffer's final contents. It must hold KERNEL_ITEMS ints. */
    memset(out, 0x7f, KERNEL_ITEMS * sizeof(int));
    cl_int error = 1;
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                   KERNEL_ITEMS * sizeof(int), out, &error);
    CHECK(buffer != NULL, "buffer: %d", error);
    if (buffer == NULL)
        return error;
    CHECK_CALL(clSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer));
    /* Kernels that take only the buffer are launched with `with_value` 0, since setting an
       argument they do not have would be an error. */
    if (with_value)
        CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(value), &value));
    const size_t offset = KERNEL_OFFSET, global = KERNEL_ITEMS, local = KERNEL_LOCAL;
    cl_event launch = NULL;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, kernel, 1, &offset, &global, &local, 0, NULL, &launch));
    /* Does not judge the result: the wait's code is returned, so that one caller can demand
       success and another failure. The contents are read back in either case. */
    const cl_int waited = clWaitForEvents(1, &launch);
    clReleaseEvent(launch);
    CHECK_CALL(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, KERNEL_ITEMS * sizeof(int), out, 0,
                                   NULL, NULL));
    clReleaseMemObject(buffer);
    return waited;
}

/* `name` of `program` calling through `value` (a kernel's address) fails
   its launch and writes nothing. */
static void CallOfKernelFails(cl_program program, const char* name, cl_ulong value,
                              const char* what)
{
    cl_int error = 1;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL, "%s: clCreateKernel %s: %d", what, name, error);
    if (kernel == NULL)
        return;
    int out[KERNEL_ITEMS];
    const cl_int waited = LaunchOnBuffer(kernel, 1, value, out);
    int written = 0;
    /* An element counts as written when it lost the mark, whatever value it holds. Together with
       the failed wait this shows that no work-item got as far as storing a result. */
    for (int j = 0; j < KERNEL_ITEMS; ++j)
        written += out[j] != 0x7f7f7f7f;
    CHECK(waited == CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST && written == 0,
          "%s: %s ended with %d, %d items written", what, name, waited, written);
    clReleaseKernel(kernel);
}

/* A kernel's address that a kernel makes at run time is no launch entry
   either, in `own` (the kernel fixture) or in `other` (the caller fixture),
   built with `build`: written to a buffer and read back by the host, assigned
   to a program-scope variable, or kept in a private array and called with
   the kernel's type or another, at an index the compiler sees or not, a
   call through it fails its launch and writes nothing. */
static void StoredKernelAddressesFail(cl_program own, cl_program other,
                                      VariablePointerQuery variable, const char* build)
{
    char what[96];
    /* Zero means no address was stored, so the loop below can tell a slot that store_kernels left
       alone. */
    cl_ulong stored[3] = {0, 0, 0};
    cl_int error = 1;
    cl_mem slots = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                  sizeof(stored), stored, &error);
    cl_kernel store = clCreateKernel(own, "store_kernels", &error);
    CHECK(slots != NULL && store != NULL, "%s: store_kernels: %d", build, error);
    if (slots != NULL && store != NULL)
    {
        CHECK_CALL(clSetKernelArg(store, 0, sizeof(cl_mem), &slots));
        const size_t one = 1;
        /* A single work-item in a group of one is enough, as the kernel is run for the addresses
           it leaves in the three slots and not for a result per item. */
        CHECK_CALL(clEnqueueNDRangeKernel(queue, store, 1, NULL, &one, &one, 0, NULL, NULL));
        CHECK_CALL(clEnqueueReadBuffer(queue, slots, CL_TRUE, 0, sizeof(stored), stored, 0, NULL,
                                       NULL));
    }
    if (store != NULL)
        clReleaseKernel(store);
    if (slots != NULL)
        clReleaseMemObject(slots);

    size_t size = 0;
    void* slot = NULL;
    /* Located once, before the kernels that change it run; the pointer is then used to read the
       variable again after each assignment. */
    const cl_int located = variable(device, own, "kernel_slot", &size, &slot);
    CHECK(located == CL_SUCCESS && slot != NULL && size == sizeof(cl_ulong),
          "%s: kernel_slot: %d, %zu bytes", build, located, size);
    cl_kernel assign = clCreateKernel(own, "assign_kernel", &error);
    CHECK(assign != NULL, "%s: assign_kernel: %d", build, error);
    for (int k = 0; k < 3; ++k)
    {
        CHECK(stored[k] != 0, "%s: store_kernels wrote no address %d", build, k);
        snprintf(what, sizeof(what), "%s: address %d stored to a buffer", build, k);
        CallOfKernelFails(own, "call_kernel", stored[k], what);
        CallOfKernelFails(other, "call_kernel", stored[k], what);
        CallOfKernelFails(other, "call_kernel_synced", stored[k], what);

        if (assign == NULL)
            continue;
        int out[KERNEL_ITEMS];
        /* The value here is the number of the kernel to assign, 0 to 2, and not an address. The
           launch has to succeed, because making and storing the address is allowed; only calling
           through it must fail. */
        const cl_int assigned = LaunchOnBuffer(assign, 1, (cl_ulong)k, out);
        CHECK(assigned == CL_SUCCESS, "%s: assign_kernel %d: %d", build, k, assigned);
        snprintf(what, sizeof(what), "%s: address %d assigned to a variable", build, k);
        /* The address comes from the variable just assigned, so this must follow assign_kernel.
           The 0 merely fills the second argument, which CallOfKernelFails sets for every kernel. */
        CallOfKernelFails(own, "call_slot", 0, what);
        if (located != CL_SUCCESS || slot == NULL || size != sizeof(cl_ulong))
            continue;
        /* LaunchOnBuffer has waited for the assignment, so the host reads the new value. memcpy
           takes the bytes without assuming the type or alignment behind the untyped pointer. */
        cl_ulong kept = 0;
        memcpy(&kept, slot, sizeof(kept));
        /* One address per kernel, wherever the program makes it. */
        CHECK(kept == stored[k], "%s: kernel_slot holds %llx, the buffer %llx", what,
              (unsigned long long)kept, (unsigned long long)stored[k]);
        CallOfKernelFails(own, "call_kernel", kept, what);
        CallOfKernelFails(other, "call_kernel", kept, what);
        CallOfKernelFails(other, "call_kernel_synced", kept, what);
    }
    if (assign != NULL)
        clReleaseKernel(assign);

    /* Here too the value passed is a kernel's number; the address itself never passes through the
       host. */
    for (int k = 0; k < 3; ++k)
    {
        snprintf(what, sizeof(what), "%s: private array, kernel %d", build, k);
        CallOfKernelFails(own, "call_private", (cl_ulong)k, what);
        CallOfKernelFails(own, "call_private_other", (cl_ulong)k, what);
        CallOfKernelFails(own, "call_private_known", (cl_ulong)k, what);
    }
    /* The optimizer sees which kernel the array holds there: still no
       kernel body runs. */
    snprintf(what, sizeof(what), "%s: private array at an index the compiler sees", build);
    CallOfKernelFails(own, "call_private_known", 3, what);
}

/* A kernel's symbol is its launch entry: it takes the launch's argument
   block and group, not the kernel's parameters, and a work-item calling it
   through a pointer ran it on garbage (a crash from its own program; from
   another, nothing written and success reported, or a crash for a kernel
   with barriers or local memory). The query refuses a kernel's name, in a
   program with barriers or not; should it hand an address out, a launch of
   the kernel's own program calling it must fail and write nothing. A
   kernel's address the program keeps in memory cannot be refused: a call
   through it, from the table or from the value the host read there and
   handed to a kernel of either program, fails its launch and writes
   nothing. The kernels themselves still launch and compute right. */
static void KernelPointersAreRefused(cl_platform_id platform, const char* folder)
{
    FunctionPointerQuery query = (FunctionPointerQuery)clGetExtensionFunctionAddressForPlatform(
        platform, "clGetDeviceFunctionPointerZEMYX");
    VariablePointerQuery variable = (VariablePointerQuery)clGetExtensionFunctionAddressForPlatform(
        platform, "clGetDeviceGlobalVariablePointerZEMYX");
    CHECK(query != NULL && variable != NULL, "the pointer queries are not found");
    if (query == NULL || variable == NULL)
        return;
    /* programs[0] defines the kernels whose addresses are taken, programs[1] the kernels that call
       from outside. The numbers in `rows` refer to this order. */
    static const char* const files[] = {"kernel_callee", "kernel_caller"};
    cl_program programs[2];
    for (int i = 0; i < 2; ++i)
    {
        char path[4096];
        snprintf(path, sizeof(path), "%s/spir12_pointer_%s.bc", folder, files[i]);
        programs[i] = PointerProgram(path);
    }
    /* The checks need both programs, so one that did load is released before leaving. */
    if (programs[0] == NULL || programs[1] == NULL)
    {
        for (int i = 0; i < 2; ++i)
            if (programs[i] != NULL)
                clReleaseProgram(programs[i]);
        return;
    }
    const struct
    {
        int callee, caller;
        const char *function, *kernel;
    } rows[] = {{0, 1, "kernel_plain", "call_kernel"},
                {0, 1, "kernel_barrier", "call_kernel"},
                {0, 1, "kernel_local", "call_kernel"},
                {0, 1, "kernel_barrier", "call_kernel_synced"},
                {0, 1, "kernel_local", "call_kernel_synced"},
                {0, 0, "kernel_plain", "call_kernel"},
                {0, 0, "kernel_barrier", "call_kernel"},
                {0, 0, "kernel_local", "call_kernel"},
                {1, 0, "call_kernel_synced", "call_kernel"}};
    for (size_t r = 0; r < sizeof(rows) / sizeof(rows[0]); ++r)
    {
        /* A value the query must leave alone: a refusal counts only if the output still holds it
           afterwards. */
        cl_ulong address = 0x5a5a5a5a;
        const cl_int found = query(device, programs[rows[r].callee], rows[r].function, &address);
        CHECK(found == CL_INVALID_VALUE && address == 0x5a5a5a5a,
              "the address of kernel %s: %d, %llx", rows[r].function, found,
              (unsigned long long)address);
        /* Reached only if the query does hand out an address, which has already been counted as a
           failed check. The call is then tried just for rows where caller and callee are the same
           program. */
        if (found == CL_SUCCESS && rows[r].caller == rows[r].callee)
            CallOfKernelFails(programs[rows[r].caller], rows[r].kernel, address,
                              rows[r].function);
    }

    /* The order has to match that of kernel_table, since k is used both as an index into the table
       and to name the kernel in the messages. */
    static const char* const launched[] = {"kernel_plain", "kernel_barrier", "kernel_local"};
    size_t size = 0;
    void* table = NULL;
    const cl_int located = variable(device, programs[0], "kernel_table", &size, &table);
    CHECK(located == CL_SUCCESS && table != NULL && size == 3 * sizeof(cl_ulong),
          "kernel_table: %d, %zu bytes", located, size);
    for (size_t k = 0; k < sizeof(launched) / sizeof(launched[0]); ++k)
    {
        char what[64];
        snprintf(what, sizeof(what), "the table's %s", launched[k]);
        /* The kernel receives the index k and fetches the address from the table itself; the calls
           further down pass the address the host read. */
        CallOfKernelFails(programs[0], "call_table", k, what);
        if (located == CL_SUCCESS && table != NULL && size == 3 * sizeof(cl_ulong))
        {
            cl_ulong kept = 0;
            /* Entry k lies k * 8 bytes into the table, so the third starts at byte 16. The size
               test above makes sure that there are three. */
            memcpy(&kept, (const char*)table + k * sizeof(kept), sizeof(kept));
            snprintf(what, sizeof(what), "%s read from the table", launched[k]);
            CallOfKernelFails(programs[0], "call_kernel", kept, what);
            CallOfKernelFails(programs[1], "call_kernel", kept, what);
            CallOfKernelFails(programs[1], "call_kernel_synced", kept, what);
        }

        cl_int error = 1;
        cl_kernel kernel = clCreateKernel(programs[0], launched[k], &error);
        CHECK(kernel != NULL, "%s: clCreateKernel %d", launched[k], error);
        if (kernel == NULL)
            continue;
        int out[KERNEL_ITEMS];
        /* Launched the regular way with the buffer alone. This shows that refusing calls through
           an address did not disturb ordinary launches of the same kernel. */
        const cl_int waited = LaunchOnBuffer(kernel, 0, 0, out);
        int wrong = 0, first = -1;
        for (int j = 0; j < KERNEL_ITEMS; ++j)
        {
            const int id = KERNEL_OFFSET + j;
            /* The formula matches the one for the functions in the test before: for j = 0 the id
               is 100 and the group 0, giving 300 + 100 + 0 + 400000 = 400400. */
            const int expected = 3 * id + id + 1000 * (j / KERNEL_LOCAL) + 100000 * KERNEL_LOCAL;
            if (out[j] != expected && wrong++ == 0)
                first = j;
        }
        CHECK(waited == CL_SUCCESS && wrong == 0,
              "%s launched: wait %d, %d wrong items, item %d holds %d", launched[k], waited,
              wrong, first, first >= 0 ? out[first] : 0);
        clReleaseKernel(kernel);
    }
    /* Needs both programs alive, so it comes before the releases that free the array for the
       second build. */
    StoredKernelAddressesFail(programs[0], programs[1], variable, "optimized");
    for (int i = 0; i < 2; ++i)
        clReleaseProgram(programs[i]);

    /* The optimizer may see through a stored address or not: so also
       without it. */
    for (int i = 0; i < 2; ++i)
    {
        char path[4096];
        snprintf(path, sizeof(path), "%s/spir12_pointer_%s.bc", folder, files[i]);
        programs[i] = PointerProgramWith(path, "-x spir -cl-opt-disable");
    }
    /* Runs only if both rebuilt programs exist; the loop after it releases whichever did get
       built. */
    if (programs[0] != NULL && programs[1] != NULL)
        StoredKernelAddressesFail(programs[0], programs[1], variable, "not optimized");
    for (int i = 0; i < 2; ++i)
        if (programs[i] != NULL)
            clReleaseProgram(programs[i]);
}

int main(int argc, char** argv)
{
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    /* A CPU device is required and not just preferred: the pointer tests read program variables
       straight from host memory. */
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = 1;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    if (context == NULL)
        return 1;
    /* No properties means an in-order queue. The tests depend on it, since they enqueue a kernel
       and then a blocking read without linking the two by an event. */
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL, "clCreateCommandQueueWithProperties: %d", error);
    if (queue == NULL)
        return 1;

    CompileApartAndLink();
    KernelsCallKernelsOfOtherUnits();
    RefusedRequests();
    CloneRunsWithCopiedArguments();
    ArgumentInfo();
    SubGroupQueries(platform);
    /* The arguments are positional, so the fixture folder can be given only after a SPIR-V path.
       Without arguments the tests that build from source still run. */
    if (argc > 1)
        VectorAddFromIL(argv[1]);
    if (argc > 2)
    {
        FunctionPointersAcrossPrograms(platform, argv[2]);
        KernelPointersAreRefused(platform, argv[2]);
    }

    CHECK_CALL(clReleaseCommandQueue(queue));
    CHECK_CALL(clReleaseContext(context));
    /* Read after the queue and the context are released, so a failure in those calls also changes
       the exit status. */
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("separate compilation through the loader: passed\n");
    return 0;
}
