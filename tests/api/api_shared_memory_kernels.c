/* Shared memory as OpenCL C kernels see it, through the ICD loader alone and
 * the library's real compiler: coarse- and fine-grain SVM, atomics shared
 * with host threads at the all-SVM-devices scope, system memory (malloc,
 * stack, static) as kernel arguments including a linked list a kernel walks,
 * USM vector adds over every kind of allocation, and a program-scope global
 * written and read by host and kernels. Exit status 0 when every check
 * holds. */

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "CChecks.h"

/* The extension functions by name: the application links the loader alone. */
#define FUNCTION(variable, name)                                                                   \
    variable = (name##_t)clGetExtensionFunctionAddressForPlatform(platform, #name);                \
    CHECK(variable != NULL, "no address for %s", #name);                                          \
    if (variable == NULL)                                                                          \
        return 1;

/* The FUNCTION macro derives these type names from the extension names by adding _t. Host
   allocations belong to no single device, so this signature has no cl_device_id. */
typedef void*(CL_API_CALL* clHostMemAllocZEMYX_t)(cl_context, const cl_mem_properties_zemyx*,
                                                  size_t, cl_uint, cl_int*);
typedef void*(CL_API_CALL* clDeviceMemAllocZEMYX_t)(cl_context, cl_device_id,
                                                    const cl_mem_properties_zemyx*, size_t,
                                                    cl_uint, cl_int*);
/* Shared and device allocation take the same parameters, but FUNCTION still needs a type under
   this name. */
typedef clDeviceMemAllocZEMYX_t clSharedMemAllocZEMYX_t;
typedef cl_int(CL_API_CALL* clMemBlockingFreeZEMYX_t)(cl_context, void*);
typedef cl_int(CL_API_CALL* clSetKernelArgMemPointerZEMYX_t)(cl_kernel, cl_uint, const void*);
typedef cl_int(CL_API_CALL* clGetDeviceGlobalVariablePointerZEMYX_t)(cl_device_id, cl_program,
                                                                     const char*, size_t*,
                                                                     void**);
typedef cl_int(CL_API_CALL* clEnqueueReadGlobalVariableZEMYX_t)(cl_command_queue, cl_program,
                                                                const char*, cl_bool, size_t,
                                                                size_t, void*, cl_uint,
                                                                const cl_event*, cl_event*);
typedef cl_int(CL_API_CALL* clEnqueueWriteGlobalVariableZEMYX_t)(cl_command_queue, cl_program,
                                                                 const char*, cl_bool, size_t,
                                                                 size_t, const void*, cl_uint,
                                                                 const cl_event*, cl_event*);

/* Filled in by main before the first test runs. A failed lookup ends main, so the tests call these
   pointers without checking them for NULL. */
static clHostMemAllocZEMYX_t HostMemAlloc;
static clDeviceMemAllocZEMYX_t DeviceMemAlloc;
static clDeviceMemAllocZEMYX_t SharedMemAlloc;
static clMemBlockingFreeZEMYX_t MemBlockingFree;
static clSetKernelArgMemPointerZEMYX_t SetKernelArgMemPointer;
static clGetDeviceGlobalVariablePointerZEMYX_t GetDeviceGlobalVariablePointer;
static clEnqueueReadGlobalVariableZEMYX_t EnqueueReadGlobalVariable;
static clEnqueueWriteGlobalVariableZEMYX_t EnqueueWriteGlobalVariable;

/* The int and pointer arguments are set by the host functions below, so a changed signature must
   be changed there too. In publish the plain writes come before the release store, which lets a
   reader that acquires the flag see all 256 values. struct node must keep the layout of the host's
   Node, because walk follows pointers the host stored. g lives as long as the program, so a value
   set by one launch can be read by a later one. */
static const char* kSource =
    "kernel void count(volatile global atomic_int* counter, int n) {\n"
    "  for (int i = 0; i < n; ++i)\n"
    "    atomic_fetch_add_explicit(counter, 1, memory_order_relaxed,\n"
    "                              memory_scope_all_svm_devices);\n"
    "}\n"
    "kernel void publish(global int* data, volatile global atomic_int* flag) {\n"
    "  for (int i = 0; i < 256; ++i) data[i] = i * 3 + 1;\n"
    "  atomic_store_explicit(flag, 1, memory_order_release, memory_scope_all_svm_devices);\n"
    "}\n"
    "kernel void await_flag(volatile global atomic_int* flag, global int* out) {\n"
    "  while (atomic_load_explicit(flag, memory_order_acquire,\n"
    "                              memory_scope_all_svm_devices) == 0) {}\n"
    "  out[0] = 42;\n"
    "}\n"
    "typedef struct node { global struct node* next; int value; } node;\n"
    "kernel void walk(global const node* head, global int* sum) {\n"
    "  int s = 0;\n"
    "  for (global const node* n = head; n; n = n->next) s += n->value;\n"
    "  *sum = s;\n"
    "}\n"
    "kernel void vadd(global const int* a, global const int* b, global int* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  c[i] = a[i] + b[i];\n"
    "}\n"
    "global int g[2];\n"
    "kernel void read_g(global int* out) { out[0] = g[0]; out[1] = g[1]; }\n"
    "kernel void write_g(int a, int b) { g[0] = a; g[1] = b; }\n";

/* ADDS is large so that the kernel's loop and the host's have time to overlap. Two rounds of it
   make 2000000, well inside an int. */
enum
{
    ITEMS = 1024,
    ADDS = 1000000
};

/* Set once in main and shared by the tests. The queue is created without properties and so runs in
   order; the tests rely on this in place of events and wait lists. */
static cl_context context;
static cl_device_id device;
static cl_command_queue queue;
static cl_program program;

/* Gives a new kernel object with no arguments set, which the caller must release. A failure is
   recorded here and the NULL handle is still returned. */
static cl_kernel Kernel(const char* name)
{
    cl_int error = CL_INVALID_VALUE;
    cl_kernel kernel = clCreateKernel(program, name, &error);
    CHECK(kernel != NULL, "clCreateKernel(%s): %d", name, error);
    return kernel;
}

/* One work-item of `kernel`. */
static cl_int Task(cl_kernel kernel)
{
    /* Only queues the launch. The caller must flush to get it started and finish, or make a
       blocking call, before using its results. */
    const size_t one = 1;
    return clEnqueueNDRangeKernel(queue, kernel, 1, NULL, &one, NULL, 0, NULL, NULL);
}

/* The monotonic clock does not jump when the system time is set, so differences make usable
   deadlines; the value itself has no meaning as a date. */
static double Seconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

/* ---- atomics shared with host threads ---------------------------------- */

static void* AddOnHost(void* counter)
{
    /* Relaxed order is enough, because only the total matters and no other data depends on the
       counter. The join and clFinish in CountTogether order the final read. */
    for (int i = 0; i < ADDS; ++i)
        atomic_fetch_add_explicit((_Atomic int*)counter, 1, memory_order_relaxed);
    return NULL;
}

/* A kernel loop and a host thread add 1 to one counter ADDS times each, at
 * once. */
static void CountTogether(int* counter, int usm)
{
    cl_kernel kernel = Kernel("count");
    *counter = 0;
    /* clSetKernelArg needs an address, which an enum constant does not have. The type matches the
       kernel's int n. */
    const cl_int adds = ADDS;
    if (usm)
        CHECK_CALL(SetKernelArgMemPointer(kernel, 0, counter));
    else
        CHECK_CALL(clSetKernelArgSVMPointer(kernel, 0, counter));
    CHECK_CALL(clSetKernelArg(kernel, 1, sizeof(adds), &adds));
    CHECK_CALL(Task(kernel));
    /* Submits the kernel before the host thread starts. Without the flush it could stay queued
       until clFinish, and the two loops would run one after the other and never contend. */
    CHECK_CALL(clFlush(queue));
    pthread_t host;
    pthread_create(&host, NULL, AddOnHost, counter);
    pthread_join(host, NULL);
    /* The plain read below needs both sides finished: the join ends the host's additions, this
       ends the kernel's. One lost update would give 1999999 in place of 2000000. */
    CHECK_CALL(clFinish(queue));
    CHECK(*counter == 2 * ADDS, "%s counter %d", usm ? "USM" : "SVM", *counter);
    clReleaseKernel(kernel);
}

/* Passed to the reader thread and read back after the join. seen stays 0 on a timeout, is 1 when
   the data is right, and is -1 - i when element i is wrong: a bad data[3] gives -4. */
struct Published
{
    int* data;
    _Atomic int* flag;
    int seen;
};

static void* AwaitPublication(void* argument)
{
    struct Published* published = argument;
    /* The deadline keeps the join in Atomics from waiting forever if the flag never becomes
       visible to the host. */
    const double end = Seconds() + 5.0;
    /* This acquire load pairs with the release store in publish. Once it reads 1, the kernel's
       earlier writes to data are visible too, though no clFinish has been called. */
    while (atomic_load_explicit(published->flag, memory_order_acquire) == 0)
        if (Seconds() > end)
            return NULL;
    /* Assumes success, then lets a mismatch overwrite it. The loop does not stop, so the last
       wrong index is the one reported. */
    published->seen = 1;
    for (int i = 0; i < 256; ++i)
        if (published->data[i] != i * 3 + 1)
            published->seen = -1 - i;
    return NULL;
}

/* Carries the atomic pointer through the void* argument of a thread. It lives on the stack of
   Atomics, which joins the thread before returning. */
struct Flag
{
    _Atomic int* flag;
};

static void* RaiseFlag(void* argument)
{
    /* Gives the kernel 50 ms to start and find the flag still 0, so that it really spins and sees
       the change while running. */
    usleep(50 * 1000);
    atomic_store_explicit(((struct Flag*)argument)->flag, 1, memory_order_release);
    return NULL;
}

static void Atomics(void)
{
    /* The atomics flag is only valid together with the fine-grain buffer flag. Both are needed for
       host and kernel to work on the same counter at once. */
    const cl_svm_mem_flags fine = CL_MEM_SVM_FINE_GRAIN_BUFFER | CL_MEM_SVM_ATOMICS;
    int* counter = clSVMAlloc(context, CL_MEM_READ_WRITE | fine, sizeof(int), 0);
    CHECK(counter != NULL, "atomic SVM allocation");
    if (counter == NULL)
        return;
    CountTogether(counter, 0);

    /* A kernel publishes 1 KiB behind a release store; a host thread spinning
     * with acquire reads it. */
    int* data = clSVMAlloc(context, CL_MEM_READ_WRITE | fine, 256 * sizeof(int), 0);
    struct Published published = {data, (_Atomic int*)counter, 0};
    /* CountTogether left 2000000 here. The counter now serves as the flag, and the reader would
       take a nonzero value for a publication, so it must be cleared before the thread starts. */
    atomic_store((_Atomic int*)counter, 0);
    /* The expected values i * 3 + 1 are never 0, so an element the reader sees too early cannot
       match. */
    memset(data, 0, 256 * sizeof(int));
    pthread_t reader;
    pthread_create(&reader, NULL, AwaitPublication, &published);
    cl_kernel publish = Kernel("publish");
    CHECK_CALL(clSetKernelArgSVMPointer(publish, 0, data));
    CHECK_CALL(clSetKernelArgSVMPointer(publish, 1, counter));
    CHECK_CALL(Task(publish));
    CHECK_CALL(clFlush(queue));
    /* The join comes before clFinish on purpose: the reader has to see the data through the flag
       alone, not through the end of the command. */
    pthread_join(reader, NULL);
    CHECK(published.seen == 1, "publication seen: %d", published.seen);
    CHECK_CALL(clFinish(queue));

    /* A kernel spinning on a flag another host thread raises ends. */
    atomic_store((_Atomic int*)counter, 0);
    /* Plain access is allowed here because the clFinish above ended publish, which had written 1
       to this element. */
    data[0] = 0;
    cl_kernel await = Kernel("await_flag");
    CHECK_CALL(clSetKernelArgSVMPointer(await, 0, counter));
    CHECK_CALL(clSetKernelArgSVMPointer(await, 1, data));
    CHECK_CALL(Task(await));
    CHECK_CALL(clFlush(queue));
    struct Flag flag = {(_Atomic int*)counter};
    pthread_t raiser;
    /* The thread must be running before clFinish is called, since clFinish waits for a kernel that
       ends only when this thread raises the flag. */
    pthread_create(&raiser, NULL, RaiseFlag, &flag);
    CHECK_CALL(clFinish(queue));
    pthread_join(raiser, NULL);
    CHECK(data[0] == 42, "the spinning kernel wrote %d", data[0]);

    clReleaseKernel(publish);
    clReleaseKernel(await);
    /* Both allocations are idle by now: each launch was followed by clFinish, and clSVMFree itself
       does not wait. */
    clSVMFree(context, data);
    clSVMFree(context, counter);
}

/* ---- coarse and fine grain SVM ----------------------------------------- */

static void Granularities(void)
{
    cl_kernel vadd = Kernel("vadd");
    for (int fine = 0; fine < 2; ++fine)
    {
        /* Without the flag the memory is coarse-grained, and the host may touch it only between a
           map and an unmap. The !fine branches below keep to that rule. */
        const cl_svm_mem_flags flags = fine ? CL_MEM_SVM_FINE_GRAIN_BUFFER : 0;
        int* a = clSVMAlloc(context, CL_MEM_READ_WRITE | flags, ITEMS * sizeof(int), 0);
        int* c = clSVMAlloc(context, CL_MEM_READ_WRITE | flags, 3 * ITEMS * sizeof(int), 0);
        CHECK(a != NULL && c != NULL, "SVM allocations (fine %d)", fine);
        if (a == NULL || c == NULL)
            return;
        if (!fine)
            CHECK_CALL(clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE, a, ITEMS * sizeof(int), 0,
                                       NULL, NULL));
        for (int i = 0; i < ITEMS; ++i)
            a[i] = i;
        /* The unmap hands the host's writes back to the device; it has to be queued before the
           launch that reads a. */
        if (!fine)
            CHECK_CALL(clEnqueueSVMUnmap(queue, a, 0, NULL, NULL));
        /* The middle third of c: a pointer inside its allocation. */
        CHECK_CALL(clSetKernelArgSVMPointer(vadd, 0, a));
        /* a is both inputs, so the sum is 2 * i. With c + ITEMS as output, work-item 5 writes
           c[1029] = 10. */
        CHECK_CALL(clSetKernelArgSVMPointer(vadd, 1, a));
        CHECK_CALL(clSetKernelArgSVMPointer(vadd, 2, c + ITEMS));
        const size_t global = ITEMS;
        CHECK_CALL(clEnqueueNDRangeKernel(queue, vadd, 1, NULL, &global, NULL, 0, NULL, NULL));
        /* The blocking map does two jobs for coarse memory: on the in-order queue it waits for the
           kernel, and it makes the results visible to the host. Fine-grain memory needs just the
           wait. */
        if (!fine)
            CHECK_CALL(clEnqueueSVMMap(queue, CL_TRUE, CL_MAP_READ, c, 3 * ITEMS * sizeof(int), 0,
                                       NULL, NULL));
        else
            CHECK_CALL(clFinish(queue));
        for (int i = 0; i < ITEMS; ++i)
            if (c[ITEMS + i] != 2 * i)
            {
                CHECK(0, "fine %d: c[%d] = %d", fine, ITEMS + i, c[ITEMS + i]);
                break;
            }
        if (!fine)
            CHECK_CALL(clEnqueueSVMUnmap(queue, c, 0, NULL, NULL));
        /* The unmap above does not block, so the queue is drained before the memory is freed. */
        CHECK_CALL(clFinish(queue));
        clSVMFree(context, a);
        clSVMFree(context, c);
    }
    clReleaseKernel(vadd);
}

/* ---- system memory ----------------------------------------------------- */

typedef struct Node
{
    /* Same order and types as struct node in kSource. The kernel reads these fields straight from
       host memory, so a change here needs the same change there. */
    struct Node* next;
    int value;
} Node;

static int staticInput[ITEMS];

static void SystemMemory(void)
{
    /* A linked list in malloc memory, its nodes of several sizes. */
    enum
    {
        /* With 500 nodes the links run 0, 7, ... 497, then 504 % 500 = 4, and so on to 3493 % 500
           = 493, whose next is NULL. A count divisible by 7 would close the ring early and walk
           would never end. */
        NODES = 500
    };
    Node* nodes[NODES];
    int expected = 0;
    for (int i = 0; i < NODES; ++i)
    {
        /* Adds 0 to 384 bytes of padding, so the nodes are not evenly spaced and the kernel can
           reach them only through their pointers. */
        nodes[i] = malloc(sizeof(Node) + (size_t)(i % 7) * 64);
        nodes[i]->value = i * 5 - 17;
        /* The total is 5 * 124750 - 17 * 500 = 615250, which fits an int. */
        expected += nodes[i]->value;
    }
    /* Linked in the order 0, 7, 14, ... (7 is prime to NODES): every node once. */
    for (int k = 0; k < NODES; ++k)
        nodes[(k * 7) % NODES]->next = k + 1 < NODES ? nodes[((k + 1) * 7) % NODES] : NULL;
    int* sum = malloc(sizeof(int));
    *sum = 0;
    cl_kernel walk = Kernel("walk");
    const cl_bool yes = CL_TRUE;
    /* Only the first node and sum are passed as arguments. This setting tells the runtime that the
       kernel may also reach other system memory, here the remaining nodes. */
    CHECK_CALL(clSetKernelExecInfo(walk, CL_KERNEL_EXEC_INFO_SVM_FINE_GRAIN_SYSTEM, sizeof(yes),
                                   &yes));
    CHECK_CALL(clSetKernelArgSVMPointer(walk, 0, nodes[0]));
    CHECK_CALL(clSetKernelArgSVMPointer(walk, 1, sum));
    CHECK_CALL(Task(walk));
    CHECK_CALL(clFinish(queue));
    CHECK(*sum == expected, "the walk summed %d, not %d", *sum, expected);

    /* Stack, static and malloc memory as the arguments of one launch. */
    int stackInput[ITEMS];
    int* output = malloc(ITEMS * sizeof(int));
    for (int i = 0; i < ITEMS; ++i)
    {
        stackInput[i] = i;
        /* Distinct factors show which input went wrong: element 3 must be 3 + 3000 = 3003. The -1
           in output matches no expected sum. */
        staticInput[i] = 1000 * i;
        output[i] = -1;
    }
    cl_kernel vadd = Kernel("vadd");
    CHECK_CALL(clSetKernelArgSVMPointer(vadd, 0, stackInput));
    CHECK_CALL(clSetKernelArgSVMPointer(vadd, 1, staticInput));
    CHECK_CALL(clSetKernelArgSVMPointer(vadd, 2, output));
    const size_t global = ITEMS;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, vadd, 1, NULL, &global, NULL, 0, NULL, NULL));
    /* Besides making output readable, this wait must come before the function returns, because the
       kernel reads stackInput from this frame. */
    CHECK_CALL(clFinish(queue));
    for (int i = 0; i < ITEMS; ++i)
        if (output[i] != 1001 * i)
        {
            CHECK(0, "system-memory vector add: [%d] = %d", i, output[i]);
            break;
        }

    /* SVM copy and fill on malloc memory. */
    int* copy = malloc(ITEMS * sizeof(int));
    CHECK_CALL(clEnqueueSVMMemcpy(queue, CL_TRUE, copy, output, ITEMS * sizeof(int), 0, NULL,
                                  NULL));
    CHECK(memcmp(copy, output, ITEMS * sizeof(int)) == 0, "SVM copy of malloc memory");
    const int pattern = 0x5A5A1234;
    /* The fill size must be a multiple of the pattern's 4 bytes. Unlike the copy above, this call
       has no blocking flag, hence the clFinish before the check. */
    CHECK_CALL(clEnqueueSVMMemFill(queue, copy, &pattern, sizeof(pattern), ITEMS * sizeof(int), 0,
                                   NULL, NULL));
    CHECK_CALL(clFinish(queue));
    int filled = 1;
    for (int i = 0; i < ITEMS; ++i)
        filled &= copy[i] == pattern;
    CHECK(filled, "SVM fill of malloc memory");

    clReleaseKernel(walk);
    clReleaseKernel(vadd);
    for (int i = 0; i < NODES; ++i)
        free(nodes[i]);
    free(sum);
    free(output);
    free(copy);
}

/* ---- unified shared memory --------------------------------------------- */

static void UnifiedSharedMemory(void)
{
    cl_int error = CL_INVALID_VALUE;
    int* host = HostMemAlloc(context, NULL, ITEMS * sizeof(int), 0, &error);
    /* The pointer is written by the host directly in the loop below, which works only on a device
       that shares the host's memory. */
    int* onDevice = DeviceMemAlloc(context, device, NULL, ITEMS * sizeof(int), 0, &error);
    int* shared = SharedMemAlloc(context, device, NULL, ITEMS * sizeof(int), 0, &error);
    int* system = malloc(ITEMS * sizeof(int));
    CHECK(host != NULL && onDevice != NULL && shared != NULL, "USM allocations: %d", error);
    if (host == NULL || onDevice == NULL || shared == NULL)
        return;
    for (int i = 0; i < ITEMS; ++i)
    {
        host[i] = i;
        onDevice[i] = 7 * i; /* the device's memory is the host's */
        system[i] = -1;
    }
    cl_kernel vadd = Kernel("vadd");
    /* c = a + b over (host, device) → shared, then (shared, malloc) → malloc. */
    CHECK_CALL(SetKernelArgMemPointer(vadd, 0, host));
    CHECK_CALL(SetKernelArgMemPointer(vadd, 1, onDevice));
    CHECK_CALL(SetKernelArgMemPointer(vadd, 2, shared));
    const size_t global = ITEMS;
    CHECK_CALL(clEnqueueNDRangeKernel(queue, vadd, 1, NULL, &global, NULL, 0, NULL, NULL));
    CHECK_CALL(clFinish(queue));
    /* Must wait for the first launch to finish and come before the second, which reads these
       values as its b. */
    for (int i = 0; i < ITEMS; ++i)
        system[i] = 100;
    CHECK_CALL(SetKernelArgMemPointer(vadd, 0, shared));
    CHECK_CALL(SetKernelArgMemPointer(vadd, 1, system));
    /* system is input and output at once. That is sound because work-item i reads and writes only
       element i. */
    CHECK_CALL(SetKernelArgMemPointer(vadd, 2, system));
    CHECK_CALL(clEnqueueNDRangeKernel(queue, vadd, 1, NULL, &global, NULL, 0, NULL, NULL));
    CHECK_CALL(clFinish(queue));
    /* For i = 5 the first launch gives 5 + 35 = 40 in shared, the second 40 + 100 = 140 in system.
       Checking shared here also shows that the second launch left its input alone. */
    for (int i = 0; i < ITEMS; ++i)
        if (shared[i] != 8 * i || system[i] != 8 * i + 100)
        {
            CHECK(0, "USM vector add [%d]: shared %d, malloc %d", i, shared[i], system[i]);
            break;
        }
    clReleaseKernel(vadd);

    /* Host and kernel atomics at once on a shared allocation. */
    CountTogether(shared, 1);

    CHECK_CALL(MemBlockingFree(context, host));
    CHECK_CALL(MemBlockingFree(context, onDevice));
    CHECK_CALL(MemBlockingFree(context, shared));
    free(system);
}

/* ---- a program-scope global -------------------------------------------- */

static void GlobalVariable(void)
{
    size_t size = 0;
    void* address = NULL;
    /* The address is taken before any kernel uses g and read again at the end, so it has to stay
       valid across the launches. */
    CHECK_CALL(GetDeviceGlobalVariablePointer(device, program, "g", &size, &address));
    CHECK(size == 2 * sizeof(int) && address != NULL, "g: %zu bytes at %p", size, address);

    const int written[2] = {17, -4};
    /* The size comes before the offset in this call and in the reads below: 8 bytes from offset 0,
       the whole of g. */
    CHECK_CALL(EnqueueWriteGlobalVariable(queue, program, "g", CL_TRUE, sizeof(written), 0,
                                                 written, 0, NULL, NULL));
    cl_int error = CL_INVALID_VALUE;
    cl_mem out = clCreateBuffer(context, CL_MEM_READ_WRITE, 2 * sizeof(int), NULL, &error);
    cl_kernel read = Kernel("read_g");
    CHECK_CALL(clSetKernelArg(read, 0, sizeof(out), &out));
    CHECK_CALL(Task(read));
    int seen[2] = {0, 0};
    /* No clFinish is needed after the launch: a blocking read on the in-order queue returns only
       after read_g has ended. */
    CHECK_CALL(clEnqueueReadBuffer(queue, out, CL_TRUE, 0, sizeof(seen), seen, 0, NULL, NULL));
    CHECK(seen[0] == 17 && seen[1] == -4, "the kernel read g = {%d, %d}", seen[0], seen[1]);

    cl_kernel write = Kernel("write_g");
    const cl_int values[2] = {123, 456};
    CHECK_CALL(clSetKernelArg(write, 0, sizeof(cl_int), &values[0]));
    CHECK_CALL(clSetKernelArg(write, 1, sizeof(cl_int), &values[1]));
    CHECK_CALL(Task(write));
    int back[2] = {0, 0};
    /* Reads g[1] alone, at an offset of one int, and g[0] in a second call. An ignored offset
       would put 123 in back[1]. */
    CHECK_CALL(EnqueueReadGlobalVariable(queue, program, "g", CL_TRUE, sizeof(int),
                                                sizeof(int), &back[1], 0, NULL, NULL));
    CHECK_CALL(EnqueueReadGlobalVariable(queue, program, "g", CL_TRUE, sizeof(int), 0,
                                                &back[0], 0, NULL, NULL));
    CHECK(back[0] == 123 && back[1] == 456, "the host read g = {%d, %d}", back[0], back[1]);
    /* The blocking reads have already waited for write_g, so the host can look at g directly. This
       shows the address refers to the variable itself, not to a copy from before the launch. */
    if (address != NULL)
        CHECK(((int*)address)[0] == 123, "g's address holds %d", ((int*)address)[0]);

    clReleaseKernel(read);
    clReleaseKernel(write);
    clReleaseMemObject(out);
}

int main(void)
{
    /* A kernel that never ends would hang the suite. */
    alarm(120);
    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    FUNCTION(HostMemAlloc, clHostMemAllocZEMYX)
    FUNCTION(DeviceMemAlloc, clDeviceMemAllocZEMYX)
    FUNCTION(SharedMemAlloc, clSharedMemAllocZEMYX)
    FUNCTION(MemBlockingFree, clMemBlockingFreeZEMYX)
    FUNCTION(SetKernelArgMemPointer, clSetKernelArgMemPointerZEMYX)
    FUNCTION(GetDeviceGlobalVariablePointer, clGetDeviceGlobalVariablePointerZEMYX)
    FUNCTION(EnqueueReadGlobalVariable, clEnqueueReadGlobalVariableZEMYX)
    FUNCTION(EnqueueWriteGlobalVariable, clEnqueueWriteGlobalVariableZEMYX)

    cl_int error = CL_INVALID_VALUE;
    context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL, "clCreateContext: %d", error);
    queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL, "clCreateCommandQueueWithProperties: %d", error);
    program = clCreateProgramWithSource(context, 1, &kSource, NULL, &error);
    CHECK(program != NULL, "clCreateProgramWithSource: %d", error);
    /* Tested once for the three objects, so that the checks above can report their errors first. */
    if (context == NULL || queue == NULL || program == NULL)
        return 1;
    /* The source uses atomics with explicit scopes and a program-scope global, which the OpenCL C
       1.x default does not offer. */
    error = clBuildProgram(program, 1, &device, "-cl-std=CL3.0", NULL, NULL);
    if (error != CL_SUCCESS)
    {
        /* The array starts zeroed and its last byte is held back from the query, so the text is
           always terminated for fprintf. */
        char log[8192] = "";
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, sizeof(log) - 1, log, NULL);
        fprintf(stderr, "clBuildProgram: %d\n%s\n", error, log);
        return 1;
    }

    /* The tests create and release their own kernels and memory, sharing only the objects above.
       The program must outlive them all, since g belongs to it. */
    Atomics();
    Granularities();
    SystemMemory();
    UnifiedSharedMemory();
    GlobalVariable();

    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("shared memory in kernels through the loader: passed\n");
    return 0;
}
