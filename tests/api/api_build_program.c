/* Program builds through the ICD loader alone, with the library's real back
 * end: a source build with its exact framework log, a build that fails at
 * compile time and succeeds with other options, unknown options, a buffer
 * copy that runs as the library's copy kernel, an application that builds
 * and runs a kernel and exits without releasing anything, and one that
 * builds and runs kernels again (vector-math calls among them) from an exit
 * handler that runs after the library's exit destructors. Exit status 0
 * when every check holds. */

#define _GNU_SOURCE
#include <CL/cl.h>

#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CChecks.h"

static const char* kVadd =
    "kernel void vadd(global const int* a, global const int* b, global int* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  c[i] = a[i] + b[i];\n"
    "}\n";

static const char* kGuarded = "#ifndef X\n"
                              "#error X is not defined\n"
                              "#endif\n"
                              "kernel void vadd(global int* c) { c[0] = X; }\n";

static cl_device_id device = NULL;

/* The build log; freed by the caller. */
static char* BuildLog(cl_program program)
{
    size_t size = 0;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, NULL, &size) !=
            CL_SUCCESS ||
        size == 0)
        return calloc(1, 1);
    char* log = calloc(1, size + 1);
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log, NULL);
    return log;
}

static cl_build_status Status(cl_program program)
{
    cl_build_status status = CL_BUILD_NONE;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_STATUS, sizeof(status), &status, NULL);
    return status;
}

static int StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

static void SourceBuilds(cl_context context, const char* options, const char* optionsLine)
{
    cl_int error = 1;
    cl_program program = clCreateProgramWithSource(context, 1, &kVadd, NULL, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    if (program == NULL)
        return;
    CHECK_CALL(clBuildProgram(program, 1, &device, options, NULL, NULL));
    CHECK(Status(program) == CL_BUILD_SUCCESS, "status %d", Status(program));
    cl_program_binary_type type = 0;
    CHECK_CALL(clGetProgramBuildInfo(program, device, CL_PROGRAM_BINARY_TYPE, sizeof(type), &type,
                                     NULL));
    CHECK(type == CL_PROGRAM_BINARY_TYPE_EXECUTABLE, "binary type %u", (unsigned)type);
    char expected[512];
    snprintf(expected, sizeof(expected),
             "Compilation started\nCompilation done\nLinking started\nLinking done\n"
             "Device build started\n%sDevice build done\n",
             optionsLine);
    char* log = BuildLog(program);
    CHECK(StartsWith(log, expected), "log with options \"%s\":\n%s", options ? options : "(null)",
          log);
    const size_t length = strlen(log);
    CHECK(length >= 5 && strcmp(log + length - 5, "Done.") == 0, "log does not end in Done.:\n%s",
          log);
    free(log);
    CHECK_CALL(clReleaseProgram(program));
}

static void FailedBuildRebuilds(cl_context context)
{
    cl_int error = 1;
    cl_program program = clCreateProgramWithSource(context, 1, &kGuarded, NULL, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    if (program == NULL)
        return;
    error = clBuildProgram(program, 1, &device, "", NULL, NULL);
    CHECK(error == CL_BUILD_PROGRAM_FAILURE, "failing build: %d", error);
    CHECK(Status(program) == CL_BUILD_ERROR, "status %d", Status(program));
    char* log = BuildLog(program);
    const char* at = strstr(log, ":2:2: error: ");
    CHECK(at != NULL, "no error line at 2:2:\n%s", log);
    const size_t length = strlen(log);
    const char* tail = "Compilation failed\n";
    CHECK(length >= strlen(tail) && strcmp(log + length - strlen(tail), tail) == 0,
          "log does not end with the compile failure:\n%s", log);
    CHECK(strstr(log, "Linking") == NULL && strstr(log, "Device build") == NULL,
          "link or device lines after a failed compile:\n%s", log);
    free(log);

    CHECK_CALL(clBuildProgram(program, 1, &device, "-DX", NULL, NULL));
    CHECK(Status(program) == CL_BUILD_SUCCESS, "status %d after -DX", Status(program));
    CHECK_CALL(clReleaseProgram(program));
}

static void UnknownOptionsFail(cl_context context)
{
    cl_int error = 1;
    cl_program program = clCreateProgramWithSource(context, 1, &kVadd, NULL, &error);
    CHECK(program != NULL && error == CL_SUCCESS, "clCreateProgramWithSource: %d", error);
    if (program == NULL)
        return;
    error = clBuildProgram(program, 1, &device, "-foo", NULL, NULL);
    CHECK(error == CL_INVALID_BUILD_OPTIONS, "-foo: %d", error);
    CHECK(Status(program) == CL_BUILD_ERROR, "status %d after -foo", Status(program));
    char* log = BuildLog(program);
    CHECK(strcmp(log, "Compilation failed\nUnrecognized build options: -foo\n") == 0,
          "-foo log:\n%s", log);
    free(log);
    CHECK_CALL(clBuildProgram(program, 1, &device, "", NULL, NULL));
    CHECK_CALL(clReleaseProgram(program));
}

/* Large enough for the library copy; an odd size, so its last work-group is
   short. */
enum
{
    BYTES = 65537
};

static void CopyRoundTrip(cl_context context)
{
    cl_int error = 1;
    cl_command_queue queue = clCreateCommandQueueWithProperties(context, device, NULL, &error);
    CHECK(queue != NULL && error == CL_SUCCESS, "clCreateCommandQueueWithProperties: %d", error);
    cl_mem from = clCreateBuffer(context, CL_MEM_READ_WRITE, BYTES, NULL, &error);
    CHECK(from != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    cl_mem to = clCreateBuffer(context, CL_MEM_READ_WRITE, BYTES, NULL, &error);
    CHECK(to != NULL && error == CL_SUCCESS, "clCreateBuffer: %d", error);
    if (queue == NULL || from == NULL || to == NULL)
        return;
    static unsigned char pattern[BYTES];
    static unsigned char back[BYTES + 16];
    for (int i = 0; i < BYTES; ++i)
        pattern[i] = (unsigned char)(i * 13 + 5);
    memset(back, 0xEE, sizeof(back));
    CHECK_CALL(clEnqueueWriteBuffer(queue, from, CL_FALSE, 0, BYTES, pattern, 0, NULL, NULL));
    CHECK_CALL(clEnqueueCopyBuffer(queue, from, to, 0, 0, BYTES, 0, NULL, NULL));
    CHECK_CALL(clEnqueueReadBuffer(queue, to, CL_TRUE, 0, BYTES, back, 0, NULL, NULL));
    CHECK(memcmp(back, pattern, BYTES) == 0, "the copied bytes differ");
    for (int i = BYTES; i < BYTES + 16; ++i)
        CHECK(back[i] == 0xEE, "byte %d past the read changed", i);
    CHECK_CALL(clReleaseMemObject(from));
    CHECK_CALL(clReleaseMemObject(to));
    CHECK_CALL(clReleaseCommandQueue(queue));
}

/* A kernel of three buffers of N 32-bit elements, the last one written:
   its source, name, how its inputs are made and whether element i of its
   output is right. */
enum
{
    N = 1024
};
typedef struct
{
    const char** source;
    const char* name;
    void (*fill)(int i, void* a, void* b);
    int (*right)(int i, const void* a, const void* b, const void* c);
} ThreeBufferKernel;

static void FillVadd(int i, void* a, void* b)
{
    ((int*)a)[i] = i;
    ((int*)b)[i] = 3 * i + 1;
}

static int VaddIsRight(int i, const void* a, const void* b, const void* c)
{
    (void)a;
    (void)b;
    return ((const int*)c)[i] == 4 * i + 1;
}

static const ThreeBufferKernel kVaddKernel = {&kVadd, "vadd", FillVadd, VaddIsRight};

/* Calls of the vector-math library's entries, which the JIT binds to the
   library the back end loaded for good. */
static const char* kMath =
    "kernel void math(global const float* a, global const float* b, global float* c) {\n"
    "  size_t i = get_global_id(0);\n"
    "  c[i] = sin(a[i]) + exp(b[i]) + pow(b[i], 1.5f) + tgamma(b[i]);\n"
    "}\n";

static void FillMath(int i, void* a, void* b)
{
    ((float*)a)[i] = -3.0f + i * 0.006f;
    ((float*)b)[i] = 0.5f + i * 0.002f;
}

static int MathIsRight(int i, const void* a, const void* b, const void* c)
{
    const double x = ((const float*)a)[i], y = ((const float*)b)[i];
    const double want = sin(x) + exp(y) + pow(y, 1.5) + tgamma(y);
    return fabs(((const float*)c)[i] - want) <= 1e-5 * fabs(want) + 1e-6;
}

static const ThreeBufferKernel kMathKernel = {&kMath, "math", FillMath, MathIsRight};

/* Builds `kernel` with `options` in `context`, runs it once on `queue` and
   checks what it computed, everything left held: 0 when it computed what it
   should, else the step that failed (10 and up). */
static int BuildAndRun(cl_context context, cl_command_queue queue, const ThreeBufferKernel* kernel,
                       const char* options)
{
    cl_int error = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context, 1, kernel->source, NULL, &error);
    if (program == NULL || clBuildProgram(program, 1, &device, options, NULL, NULL) != CL_SUCCESS)
        return 10;
    cl_kernel made = clCreateKernel(program, kernel->name, &error);
    static int a[N], b[N], c[N];
    for (int i = 0; i < N; ++i)
    {
        kernel->fill(i, a, b);
        c[i] = 0;
    }
    cl_mem buffers[3] = {
        clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(a), a, NULL),
        clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, sizeof(b), b, NULL),
        clCreateBuffer(context, CL_MEM_WRITE_ONLY, sizeof(c), NULL, NULL)};
    if (made == NULL || !buffers[0] || !buffers[1] || !buffers[2])
        return 11;
    for (cl_uint i = 0; i < 3; ++i)
        clSetKernelArg(made, i, sizeof(cl_mem), &buffers[i]);
    const size_t global = N;
    if (clEnqueueNDRangeKernel(queue, made, 1, NULL, &global, NULL, 0, NULL, NULL) != CL_SUCCESS ||
        clEnqueueReadBuffer(queue, buffers[2], CL_TRUE, 0, sizeof(c), c, 0, NULL, NULL) != CL_SUCCESS)
        return 12;
    for (int i = 0; i < N; ++i)
        if (!kernel->right(i, a, b, c))
            return 13;
    return 0;
}

static int BuildAndRunVadd(cl_context context, cl_command_queue queue, const char* options)
{
    return BuildAndRun(context, queue, &kVaddKernel, options);
}

static cl_context exitContext;
static cl_command_queue exitQueue;

/* A context and a queue on the CPU device in exitContext and exitQueue;
   false when the platform does not open. */
static int OpenForExit(void)
{
    cl_platform_id platform = NULL;
    cl_int error = clGetPlatformIDs(1, &platform, NULL);
    if (error == CL_SUCCESS)
        error = clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL);
    exitContext = error == CL_SUCCESS ? clCreateContext(NULL, 1, &device, NULL, NULL, &error) : NULL;
    exitQueue = exitContext ? clCreateCommandQueueWithProperties(exitContext, device, NULL, &error) : NULL;
    return exitQueue != NULL;
}

/* The application of ExitsWithoutReleasing: builds vadd, runs it once and
   calls exit() with its context, queue, program, kernel and buffers held.
   Exit status 0 when the kernel computed what it should and the library's
   teardown at exit neither crashed nor used what exit had freed. */
static int RunAndExitHoldingEverything(void)
{
    if (!OpenForExit())
        return 9;
    const int status = BuildAndRunVadd(exitContext, exitQueue, "");
    if (status != 0)
        return status;
    exit(0);
}

static void BuildAfterTheExitDestructors(void)
{
    if (BuildAndRunVadd(exitContext, exitQueue, "-g") != 0)
        _exit(20);
    _exit(BuildAndRun(exitContext, exitQueue, &kMathKernel, "") == 0 ? 0 : 21);
}

/* A build another application thread runs while the process exits meets
   the library after the exit destructors ran. This application registers an
   exit handler before it opens the platform, so that the handler runs after
   the destructors of everything the library, its compiler and LLVM made,
   builds and runs vadd and a kernel of vector-math calls, and exits; the
   handler then builds vadd again, with debug information, and the math
   kernel, and runs them: their JITs find the process's symbols and the
   vector-math library as before. Exit status 0 when all ran right. */
static int RunAndBuildAtExit(void)
{
    atexit(BuildAfterTheExitDestructors);
    if (!OpenForExit())
        _exit(9);
    int status = BuildAndRunVadd(exitContext, exitQueue, "");
    if (status == 0)
        status = BuildAndRun(exitContext, exitQueue, &kMathKernel, "") == 0 ? 0 : 30;
    if (status != 0)
        _exit(status);
    exit(0);
}

/* Runs this program again with `mode` in a child process that frees memory
   into a fill pattern (so that a read of freed memory goes astray instead of
   finding the old contents); the child, `what`, must end with status 0
   within a guard. */
static void RunExitingChild(const char* self, const char* mode, const char* what)
{
    fflush(NULL);
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("MALLOC_PERTURB_", "165", 1);
        char sanitizerOptions[1024];
        const char* given = getenv("ASAN_OPTIONS");
        /* What is never released leaks by the application's choice. */
        snprintf(sanitizerOptions, sizeof(sanitizerOptions),
                 "%s%sdetect_leaks=0:free_fill_byte=165:max_free_fill_size=1048576",
                 given ? given : "", given && *given ? ":" : "");
        setenv("ASAN_OPTIONS", sanitizerOptions, 1);
        execl(self, self, mode, (char*)NULL);
        _exit(127);
    }
    CHECK(child > 0, "fork failed");
    if (child <= 0)
        return;
    const int guardSeconds = 120;
    int stillRuns = 0;
    const int pidfd = (int)syscall(SYS_pidfd_open, child, 0);
    if (pidfd >= 0)
    {
        struct pollfd entry = {pidfd, POLLIN, 0};
        stillRuns = poll(&entry, 1, guardSeconds * 1000) != 1;
        close(pidfd);
    }
    CHECK(!stillRuns, "%s still runs after %d s", what, guardSeconds);
    if (stillRuns)
        kill(child, SIGKILL);
    int status = 0;
    CHECK(waitpid(child, &status, 0) == child, "%s could not be waited for", what);
    CHECK(stillRuns || !WIFSIGNALED(status), "%s died with signal %d", what, WTERMSIG(status));
    CHECK(!WIFEXITED(status) || WEXITSTATUS(status) == 0, "%s ended with status %d", what,
          WEXITSTATUS(status));
}

/* An application may exit without releasing its objects: the library frees
   them as it unloads, after every exit handler has run. */
static void ExitsWithoutReleasing(const char* self)
{
    RunExitingChild(self, "--exit-without-releasing", "the application that exits without releasing");
}

/* Builds another application thread runs while the process exits go on
   after the exit destructors ran. */
static void BuildsAfterTheExitDestructors(const char* self)
{
    RunExitingChild(self, "--build-at-exit", "the application that builds at exit");
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "--exit-without-releasing") == 0)
        return RunAndExitHoldingEverything();
    if (argc > 1 && strcmp(argv[1], "--build-at-exit") == 0)
        return RunAndBuildAtExit();
    /* Before this process opens the library: its children start afresh. */
    ExitsWithoutReleasing("/proc/self/exe");
    BuildsAfterTheExitDestructors("/proc/self/exe");

    cl_platform_id platform = NULL;
    CHECK_CALL(clGetPlatformIDs(1, &platform, NULL));
    if (platform == NULL)
        return 1;
    CHECK_CALL(clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, NULL));
    cl_int error = 1;
    cl_context context = clCreateContext(NULL, 1, &device, NULL, NULL, &error);
    CHECK(context != NULL && error == CL_SUCCESS, "clCreateContext: %d", error);
    if (context == NULL)
        return 1;

    SourceBuilds(context, "", "Options used by backend compiler: \n");
    SourceBuilds(context, NULL, "Options used by backend compiler: \n");
    SourceBuilds(context, "-DX=1", "Options used by backend compiler: -DX=1\n");
    FailedBuildRebuilds(context);
    UnknownOptionsFail(context);
    CopyRoundTrip(context);
    CHECK_CALL(clReleaseContext(context));

    if (failures != 0)
    {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("builds through the loader: passed\n");
    return 0;
}
