/*
 * Checks what Kernel::SetKernelArg accepts for each kind of argument and what it leaves in the
 * argument buffer. A scripted kernel with one argument for each case is built over the backend
 * double, and the fixture creates the buffers, images, sampler, pipe and queue whose handles are
 * passed to it. Tests read the stored bytes back through Slot or the whole buffer. Pointer
 * arguments are followed further, into the object that wraps the pointer and the view it makes for
 * a launch. Cloning copies arguments from one kernel to another through SetKernelArgInternal, and
 * separate tests cover declared sizes and offsets.
 */
#include "ProgramOverDouble.h"

#include "BlockBuffer.h"

#include "GenericMemObj.h"
#include "Sampler.h"
#include "SharedPointerArg.h"
#include "execution_module.h"
#include "pipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
using namespace ProgramOverDouble;
using namespace Zemyx::OpenCL::Framework;

/// Argument indices of the kernel "args".
enum Arg : cl_uint
{
    // The values are positions in the Layout list of ArgsScript, so the two must be changed
    // together. kArgCount comes last and doubles as the first index out of range.
    kInt,
    kBuffer,
    kImage2D,
    kImage3D,
    kSampler,
    kSamplerInt,
    kLocal,
    kQueue,
    kPipe,
    kStruct,
    kVector,
    // The same kind as kLocal, but ArgsScript gives it a size limit; kHostAccessible likewise
    // differs from kInt in its reflection data alone.
    kLimitedLocal,
    kHostAccessible,
    kConstantBuffer,
    kArgCount
};

// What a slot must hold for the sampler that SetUp creates; changing any of that sampler's three
// settings means changing this value.
constexpr cl_uint kPackedSampler = 0x15;

BackendDouble::ScriptedProgram ArgsScript()
{
    // The number beside each kind is its declared size in bytes, except for the vector: there two
    // numbers are packed into the halves of one word, and their product, 4 x 4 = 16, is the size
    // in bytes.
    BackendDouble::ScriptedKernel kernel =
        ScriptKernel("args", Layout({{llvm::KARG_INT, 4},
                                     {llvm::KARG_GLOBAL_PTR, 8},
                                     {llvm::KARG_IMAGE_2D, 8},
                                     {llvm::KARG_IMAGE_3D, 8},
                                     {llvm::KARG_SAMPLER_OBJECT, 8},
                                     {llvm::KARG_SAMPLER_INT, 4},
                                     {llvm::KARG_LOCAL_PTR, 8},
                                     {llvm::KARG_QUEUE, 8},
                                     {llvm::KARG_PIPE, 8},
                                     {llvm::KARG_STRUCT, 24},
                                     {llvm::KARG_VECTOR, (4u << 16) | 4u},
                                     {llvm::KARG_LOCAL_PTR, 8},
                                     {llvm::KARG_INT, 4},
                                     {llvm::KARG_CONSTANT_PTR, 8}}));
    // Reflection comes from the device: a local limit and a host-accessible
    // argument.
    kernel.argumentInfo.resize(kArgCount, cl_kernel_argument_info{});
    // Sets the boundary that the table test probes from both sides: 128 bytes pass and 129 are
    // refused.
    kernel.argumentInfo[kLimitedLocal].localMemSize = 128;
    kernel.argumentInfo[kHostAccessible].hostAccessible = true;
    BackendDouble::ScriptedProgram script;
    script.kernels.push_back(kernel);
    return script;
}

/// How many of the kernel's arguments say they are set.
size_t SetArguments(const Kernel& kernel)
{
    // Asks each argument in turn and keeps no count of its own, so it can be checked against
    // AreAllArgsSet after a repeated or failed set.
    size_t count = 0;
    for (size_t i = 0; i < kernel.GetKernelArgsCount(); ++i)
        count += kernel.GetKernelArg(i).IsSet() ? 1 : 0;
    return count;
}

// Holds one valid object for each handle kind, plus a second context whose buffer must be refused
// by a kernel of the first. The members are public because the rows of SetCase reach them from
// outside, through a reference to the fixture.
class KernelArgTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        program = BuiltSourceProgram(context.context, ArgsScript());
        kernel = MakeKernel(*program, "args");
        ASSERT_TRUE(kernel);
        // Guards the pairing of the enum with the scripted layout; if one grew without the other,
        // the indices below would name the wrong arguments.
        ASSERT_EQ(kArgCount, kernel->GetKernelArgsCount());

        buffer = CreateBuffer(context.handle);
        foreignBuffer = CreateBuffer(other.handle);
        image2D = AddImage(CL_MEM_OBJECT_IMAGE2D, {CL_RGBA, CL_UNORM_INT8});
        image3D = AddImage(CL_MEM_OBJECT_IMAGE3D, {CL_RGBA, CL_UNORM_INT8});
        // Has the same object type as image2D and differs in its format, so a refusal of it has to
        // come from looking at the format.
        depthImage = AddImage(CL_MEM_OBJECT_IMAGE2D, {CL_DEPTH, CL_FLOAT});

        SharedPtr<Pipe> pipeObject(new Pipe(context.context, CL_MEM_OBJECT_PIPE));
        ASSERT_EQ(CL_SUCCESS, pipeObject->Initialize(CL_MEM_READ_WRITE, 16, 4, nullptr));
        // The pipe is constructed directly, so it is entered in the context's map by hand; a
        // handle missing from the map could not be found when it is set as an argument. TearDown
        // takes it out again.
        context.context->GetMemObjectsMap().AddObject(SharedPtr<MemoryObject>(pipeObject));
        pipe = pipeObject->GetHandle();

        // Normalized, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST: kPackedSampler.
        SharedPtr<Sampler> samplerObject;
        ASSERT_EQ(CL_SUCCESS, context.context->CreateSampler(CL_TRUE, CL_ADDRESS_CLAMP,
                                                             CL_FILTER_NEAREST, &samplerObject));
        sampler = samplerObject->GetHandle();

        cl_int error = 1;
        queue = FrameworkProxy::Instance()->GetExecutionModule()->CreateCommandQueue(
            context.handle, CpuDevice()->GetHandle(), nullptr, false, &error);
        ASSERT_EQ(CL_SUCCESS, error);
    }

    void TearDown() override
    {
        // gtest runs TearDown even when an assertion in SetUp has failed, so the kernel may be
        // empty here.
        if (kernel)
            ReleaseKernel(kernel);
        // The kernel and then the program are dropped first, while the objects whose handles the
        // arguments hold still exist.
        kernel.Reset();
        program.Reset();
        FrameworkProxy::Instance()->GetExecutionModule()->ReleaseCommandQueue(queue);
        context.context->GetSamplersMap().RemoveObject(reinterpret_cast<_cl_sampler_int*>(sampler));
        for (cl_mem handle : {image2D, image3D, depthImage, pipe})
            context.context->RemoveMemObject(handle);
        CpuContext::Module().ReleaseMemObject(buffer);
        CpuContext::Module().ReleaseMemObject(foreignBuffer);
    }

    // Takes the owning context as a parameter, so the same helper makes the usable buffer and the
    // foreign one.
    static cl_mem CreateBuffer(cl_context owner)
    {
        cl_int error = 1;
        cl_mem handle =
            CpuContext::Module().CreateBuffer(owner, CL_MEM_READ_WRITE, 64, nullptr, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return handle;
    }

    cl_mem AddImage(cl_mem_object_type type, cl_image_format format)
    {
        SharedPtr<GenericMemObject> image(new GenericMemObject(context.context, type));
        // Three extents are always supplied; the dimension count passed below decides how many
        // apply, 3 for a 3D image and 2 otherwise.
        const size_t dims[3] = {4, 4, 4};
        EXPECT_EQ(CL_SUCCESS, image->Initialize(CL_MEM_READ_WRITE, &format,
                                                type == CL_MEM_OBJECT_IMAGE3D ? 3 : 2, dims,
                                                nullptr, nullptr, 0, 0));
        // Registered by hand like the pipe, which is why TearDown removes the images through the
        // context as well.
        context.context->GetMemObjectsMap().AddObject(SharedPtr<MemoryObject>(image));
        return image->GetHandle();
    }

    template <class T> T Slot(cl_uint index) const
    {
        // Copies with memcpy, so the slot need not be aligned for T. T must not be larger than the
        // argument, or the copy would run into the bytes that follow it.
        T value{};
        std::memcpy(&value, kernel->GetKernelArg(index).GetValuePtr(), sizeof(T));
        return value;
    }

    CpuContext context;
    CpuContext other;
    SharedPtr<Program> program;
    SharedPtr<Kernel> kernel;
    cl_mem buffer = nullptr;
    cl_mem foreignBuffer = nullptr;
    cl_mem image2D = nullptr;
    cl_mem image3D = nullptr;
    cl_mem depthImage = nullptr;
    cl_mem pipe = nullptr;
    cl_sampler sampler = nullptr;
    cl_command_queue queue = nullptr;
    // An address at which no object was created. It is a member so that a row can pass its address
    // in the same way as that of a real handle.
    cl_mem bogusHandle = reinterpret_cast<cl_mem>(uintptr_t{0x1000});
};

// One call of SetKernelArg and its expected result. The value is a function of the fixture because
// the rows pass addresses of fixture members, which differ for each test object.
struct SetCase
{
    const char* what;
    cl_uint index;
    size_t size;
    /// The value pointer handed to SetKernelArg.
    std::function<const void*(KernelArgTest&)> value;
    cl_int expected;
    // With either of these flags set, the value is the pointer to store and not the address of
    // something to copy from.
    bool svm = false;
    bool usm = false;
};

TEST_F(KernelArgTest, EveryKindChecksSizeValueAndHandle)
{
    static const int32_t kInt32 = 7;
    static const char kBytes[24] = {1, 2, 3};
    // The lambda that uses this returns the pointer itself, which is how SVM and USM pointers are
    // passed.
    static const char* kSomeAddress = "pointee";
    auto none = [](KernelArgTest&) -> const void* { return nullptr; };
    auto bytes = [](KernelArgTest&) -> const void* { return kBytes; };
    auto address = [](KernelArgTest&) -> const void* { return kSomeAddress; };
    // Turns a pointer to member into a function that returns the member's address: handle kinds
    // are read through the value pointer, so they need the address of the handle and not the
    // handle.
    auto handle = [](cl_mem KernelArgTest::*member) {
        return [member](KernelArgTest& t) -> const void* { return &(t.*member); };
    };

    // A null value means something different for each kind: it is accepted for a buffer, required
    // for a local argument, CL_INVALID_SAMPLER for a sampler and CL_INVALID_ARG_VALUE for images,
    // queues, pipes and plain values. The vector is taken at 16 bytes and refused at its packed
    // number, 262148.
    const SetCase cases[] = {
        {"int", kInt, 4, [](KernelArgTest&) -> const void* { return &kInt32; }, CL_SUCCESS},
        {"int with size 8", kInt, 8, bytes, CL_INVALID_ARG_SIZE},
        {"int without value", kInt, 4, none, CL_INVALID_ARG_VALUE},
        {"int as SVM pointer", kInt, 8, address, CL_INVALID_ARG_VALUE, true},
        {"int as USM pointer", kInt, 8, address, CL_INVALID_ARG_VALUE, false, true},

        {"buffer", kBuffer, 8, handle(&KernelArgTest::buffer), CL_SUCCESS},
        {"buffer with size 4", kBuffer, 4, handle(&KernelArgTest::buffer), CL_INVALID_ARG_SIZE},
        {"buffer without value", kBuffer, 8, none, CL_SUCCESS},
        {"buffer of another context", kBuffer, 8, handle(&KernelArgTest::foreignBuffer),
         CL_INVALID_MEM_OBJECT},
        {"buffer that is no handle", kBuffer, 8, handle(&KernelArgTest::bogusHandle),
         CL_INVALID_MEM_OBJECT},
        {"buffer given a pipe", kBuffer, 8, handle(&KernelArgTest::pipe), CL_INVALID_ARG_VALUE},
        {"constant buffer", kConstantBuffer, 8, handle(&KernelArgTest::buffer), CL_SUCCESS},

        {"image2d", kImage2D, 8, handle(&KernelArgTest::image2D), CL_SUCCESS},
        {"image2d with size 4", kImage2D, 4, handle(&KernelArgTest::image2D), CL_INVALID_ARG_SIZE},
        {"image2d without value", kImage2D, 8, none, CL_INVALID_ARG_VALUE},
        {"image2d given a buffer", kImage2D, 8, handle(&KernelArgTest::buffer),
         CL_INVALID_MEM_OBJECT},
        {"image2d that is no handle", kImage2D, 8, handle(&KernelArgTest::bogusHandle),
         CL_INVALID_MEM_OBJECT},
        {"image2d given a depth image", kImage2D, 8, handle(&KernelArgTest::depthImage),
         CL_INVALID_MEM_OBJECT},
        {"image3d given a depth image", kImage3D, 8, handle(&KernelArgTest::depthImage),
         CL_INVALID_MEM_OBJECT},
        {"image as SVM pointer", kImage2D, 8, address, CL_INVALID_ARG_VALUE, true},

        {"sampler", kSampler, 8, [](KernelArgTest& t) -> const void* { return &t.sampler; },
         CL_SUCCESS},
        {"sampler with size 4", kSampler, 4,
         [](KernelArgTest& t) -> const void* { return &t.sampler; }, CL_INVALID_ARG_SIZE},
        {"sampler without value", kSampler, 8, none, CL_INVALID_SAMPLER},
        {"sampler that is no handle", kSampler, 8, handle(&KernelArgTest::bogusHandle),
         CL_INVALID_SAMPLER},
        {"sampler as USM pointer", kSampler, 8, address, CL_INVALID_ARG_VALUE, false, true},

        {"local", kLocal, 256, none, CL_SUCCESS},
        {"local of 0 bytes", kLocal, 0, none, CL_INVALID_ARG_SIZE},
        {"local with a value", kLocal, 256, bytes, CL_INVALID_ARG_VALUE},
        {"local above its limit", kLimitedLocal, 129, none, CL_INVALID_ARG_SIZE},
        {"local at its limit", kLimitedLocal, 128, none, CL_SUCCESS},

        {"queue", kQueue, 8, [](KernelArgTest& t) -> const void* { return &t.queue; }, CL_SUCCESS},
        {"queue with size 4", kQueue, 4, [](KernelArgTest& t) -> const void* { return &t.queue; },
         CL_INVALID_ARG_SIZE},
        {"queue without value", kQueue, 8, none, CL_INVALID_ARG_VALUE},
        {"queue that is no handle", kQueue, 8, handle(&KernelArgTest::bogusHandle),
         CL_INVALID_DEVICE_QUEUE},

        {"pipe", kPipe, 8, handle(&KernelArgTest::pipe), CL_SUCCESS},
        {"pipe with size 4", kPipe, 4, handle(&KernelArgTest::pipe), CL_INVALID_ARG_SIZE},
        {"pipe without value", kPipe, 8, none, CL_INVALID_ARG_VALUE},
        {"pipe given a buffer", kPipe, 8, handle(&KernelArgTest::buffer), CL_INVALID_ARG_VALUE},

        {"struct", kStruct, 24, bytes, CL_SUCCESS},
        {"struct with size 8", kStruct, 8, bytes, CL_INVALID_ARG_SIZE},
        {"vector of 4 x 4 bytes", kVector, 16, bytes, CL_SUCCESS},
        {"vector with its packed size", kVector, (4u << 16) | 4u, bytes, CL_INVALID_ARG_SIZE},
        {"host-accessible by value", kHostAccessible, 4, bytes, CL_INVALID_ARG_VALUE},

        {"index past the arguments", kArgCount, 4, bytes, CL_INVALID_ARG_INDEX},
    };
    for (const SetCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rows share one kernel, so a call may find an argument already set by an earlier row;
        // the result must depend on the row alone.
        EXPECT_EQ(c.expected, kernel->SetKernelArg(c.index, c.size, c.value(*this), c.svm, c.usm));
    }
}

TEST_F(KernelArgTest, StoredValuesByKind)
{
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &buffer));
    EXPECT_EQ(buffer, Slot<cl_mem>(kBuffer));
    // Here the pointer is valid and the handle it points to is null. That counts as setting the
    // argument, and the slot becomes zero.
    cl_mem null = nullptr;
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &null));
    EXPECT_EQ(nullptr, Slot<cl_mem>(kBuffer));

    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kImage2D, 8, &image2D));
    EXPECT_EQ(image2D, Slot<cl_mem>(kImage2D));

    // The packed sampler value, widened to the declared 8 and kept at 4.
    std::memset(const_cast<void*>(kernel->GetKernelArg(kSampler).GetValuePtr()), 0xFF, 8);
    // The slot was filled with 0xFF first, so reading 64 bits back as the packed value proves that
    // the four upper bytes were cleared and not just left alone.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kSampler, 8, &sampler));
    EXPECT_EQ(uint64_t{kPackedSampler}, Slot<uint64_t>(kSampler));
    // The size passed is that of the sampler handle, 8, although the slot is declared with 4
    // bytes; the argument must keep its 4.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kSamplerInt, 8, &sampler));
    EXPECT_EQ(kPackedSampler, Slot<uint32_t>(kSamplerInt));
    EXPECT_EQ(4u, kernel->GetKernelArg(kSamplerInt).GetSize());

    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kQueue, 8, &queue));
    SharedPtr<OclCommandQueue> queueObject =
        FrameworkProxy::Instance()->GetExecutionModule()->GetCommandQueue(queue);
    // For a queue the slot does not hold the handle: the device gets the address of the queue's
    // command list.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(queueObject->GetDeviceCommandListPtr()),
              Slot<uintptr_t>(kQueue));

    const char vector[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kVector, 16, vector));
    EXPECT_EQ(0, std::memcmp(vector, kernel->GetKernelArg(kVector).GetValuePtr(), 16));
}

TEST_F(KernelArgTest, LocalSizesReplaceEachOtherInTheTotal)
{
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kLocal, 256, nullptr));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kLocal, 64, nullptr));
    // The second size takes the place of the first, so the total is 64 and not 320. The limited
    // argument then adds its 100 to make 164.
    EXPECT_EQ(64u, kernel->GetTotalLocalArgsSize());
    // No memory stands behind a local argument at this point; its slot holds the size that was
    // asked for.
    EXPECT_EQ(64u, Slot<uint64_t>(kLocal));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kLimitedLocal, 100, nullptr));
    EXPECT_EQ(164u, kernel->GetTotalLocalArgsSize());
    // Sizes that add up past SIZE_MAX saturate instead of wrapping.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kLocal, SIZE_MAX, nullptr));
    EXPECT_EQ(SIZE_MAX, kernel->GetTotalLocalArgsSize());
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kLocal, 1, nullptr));
    // The total must not be worked out from the saturated one: SIZE_MAX less the old SIZE_MAX plus
    // 1 would give 1 and lose the 100 bytes of the other argument. The right sum is 1 + 100.
    EXPECT_EQ(101u, kernel->GetTotalLocalArgsSize());
}

TEST_F(KernelArgTest, FailedSetLeavesTheArgumentAndCountAsTheyWere)
{
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &buffer));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &buffer));
    // Setting the same argument twice counts once; otherwise a kernel could look complete while
    // other arguments are still missing.
    EXPECT_EQ(1u, SetArguments(*kernel));
    EXPECT_FALSE(kernel->AreAllArgsSet());

    // The handle is checked before the slot is written, so the buffer set earlier is still there
    // after the refusal.
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, kernel->SetKernelArg(kBuffer, 8, &foreignBuffer));
    EXPECT_EQ(buffer, Slot<cl_mem>(kBuffer));
    EXPECT_EQ(CL_INVALID_ARG_SIZE, kernel->SetKernelArg(kInt, 8, &buffer));
    EXPECT_FALSE(kernel->GetKernelArg(kInt).IsSet());
    EXPECT_EQ(1u, SetArguments(*kernel));
    EXPECT_FALSE(kernel->AreAllArgsSet());

    // An argument that holds an SVM pointer keeps it when a handle is refused.
    int target = 0;
    // With the SVM flag the address of the variable itself is the argument. It is wrapped in an
    // object that the refused call below must neither release nor replace.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &target, true));
    SharedPointerArg* pointerArg = kernel->GetKernelArg(kBuffer).GetPointerArg();
    ASSERT_NE(nullptr, pointerArg);
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, kernel->SetKernelArg(kBuffer, 8, &foreignBuffer));
    EXPECT_EQ(pointerArg, kernel->GetKernelArg(kBuffer).GetPointerArg());
    // The slot holds the address of the wrapping object and not the target address, so the two
    // have to change together.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointerArg), Slot<uintptr_t>(kBuffer));
}

TEST_F(KernelArgTest, PointersOutsideEveryAllocationBecomeSystemPointers)
{
    int target[4] = {};
    // A local array belongs to no allocation the context knows of. Such a pointer is still
    // accepted and wrapped as it stands, with the element it points to as its start.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &target[2], true));
    // Keeps a reference to the one argument throughout, so that the later calls are seen to change
    // its holders in place.
    const KernelArg& arg = kernel->GetKernelArg(kBuffer);
    SharedPointerArg* svm = arg.GetPointerArg();
    ASSERT_NE(nullptr, svm);
    EXPECT_STREQ("SystemPointerArg", svm->GetTypeName());
    EXPECT_EQ(&target[2], svm->GetBackingStoreData(nullptr));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(svm), Slot<uintptr_t>(kBuffer));
    // A launch gets a new view of a buffer starting at the pointer.
    IOCLDevMemoryObject* view = nullptr;
    // The view is a new device object that belongs to the caller, which is why the test deletes it
    // after reading the descriptor.
    ASSERT_EQ(CL_SUCCESS,
              svm->GetDeviceDescriptor(SharedPtr<FissionableDevice>(CpuDevice()), &view, nullptr));
    ASSERT_NE(nullptr, view);
    _cl_mem_obj_descriptor* descriptor = nullptr;
    ASSERT_EQ(CL_DEV_SUCCESS, view->clDevMemObjGetDescriptor(0, 0, &descriptor));
    EXPECT_EQ(static_cast<void*>(&target[2]), descriptor->pData);
    EXPECT_EQ(1u, descriptor->dim_count);
    delete view;

    // A USM pointer records the argument with no allocation, and replaces the
    // SVM pointer.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &target[1], false, true));
    // The index is recorded even though no allocation contains the pointer, so a null entry means
    // "USM pointer without allocation" and a missing entry means that the argument is no USM
    // pointer.
    ASSERT_EQ(1u, kernel->GetUsmArgs().count(kBuffer));
    EXPECT_EQ(nullptr, kernel->GetUsmArgs().at(kBuffer));
    // SVM and USM pointers have a holder each, and setting one must empty the other, or
    // GetPointerArg would have two candidates.
    EXPECT_FALSE(arg.GetSvmObject());
    ASSERT_TRUE(arg.GetUsmObject());
    EXPECT_EQ(&target[1], arg.GetPointerArg()->GetBackingStoreData(nullptr));

    // A handle empties both holders and the USM record.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &buffer));
    EXPECT_EQ(nullptr, arg.GetPointerArg());
    EXPECT_EQ(0u, kernel->GetUsmArgs().count(kBuffer));

    // A null SVM pointer zeroes the slot.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, nullptr, true));
    // Unlike a refused value, a null SVM pointer does replace what was there: the buffer handle
    // set just before is gone from the slot.
    EXPECT_EQ(0u, Slot<uintptr_t>(kBuffer));
    EXPECT_EQ(nullptr, arg.GetPointerArg());
}

TEST(BufferPointerArgTest, ForwardsToItsAllocationWithTheOffset)
{
    char block[64] = {};
    SharedPtr<BlockBuffer> allocation(new BlockBuffer(block));
    // The pointer lies 24 bytes into the block, and that distance is what GetOffset must report.
    // The start of the data then has to come out as the original pointer again.
    SharedPtr<BufferPointerArg> pointer =
        BufferPointerArg::Allocate(allocation.GetPtr(), block + 24);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(24u, pointer->GetOffset());
    EXPECT_EQ(block + 24, pointer->GetBackingStoreData(nullptr));
    SharedPtr<OclEvent> event;
    // The lock expects 11 and the unlock 12, so a call sent to the wrong one of the two would be
    // noticed.
    EXPECT_EQ(11, pointer->LockOnDevice(SharedPtr<FissionableDevice>(),
                                        MemoryObject::MEMOBJ_READ_ONLY, nullptr, event));
    EXPECT_EQ(12, pointer->UnLockOnDevice(SharedPtr<FissionableDevice>(),
                                          MemoryObject::MEMOBJ_READ_ONLY));
    EXPECT_EQ(CL_INVALID_OPERATION, pointer->ReadData(nullptr, nullptr, nullptr, 0, 0));
    // The output pointer for the view is required; without it the call fails before there is a
    // view to hand over.
    EXPECT_EQ(CL_INVALID_VALUE,
              pointer->GetDeviceDescriptor(SharedPtr<FissionableDevice>(), nullptr, nullptr));
    IOCLDevMemoryObject* view = nullptr;
    ASSERT_EQ(CL_SUCCESS, pointer->GetDeviceDescriptor(SharedPtr<FissionableDevice>(), &view,
                                                       nullptr));
    _cl_mem_obj_descriptor* descriptor = nullptr;
    ASSERT_EQ(CL_DEV_SUCCESS, view->clDevMemObjGetDescriptor(0, 0, &descriptor));
    // The descriptor starts at the pointer and not at the start of the allocation, so the 24 bytes
    // of offset must already be included.
    EXPECT_EQ(static_cast<void*>(block + 24), descriptor->pData);
    EXPECT_EQ(cl_mem_object_type(CL_MEM_OBJECT_BUFFER), descriptor->memObjType);
    EXPECT_EQ(0u, descriptor->dimensions.buffer_size);
    // Mapping and sub-objects are refused; the rest passes to the allocation's
    // device object, of which there is none here.
    EXPECT_NE(CL_DEV_SUCCESS, view->clDevMemObjCreateMappedRegion(nullptr));
    EXPECT_NE(CL_DEV_SUCCESS,
              view->clDevMemObjCreateSubObject(0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_DEV_SUCCESS, view->clDevMemObjInvalidateData());
    delete view;
}

TEST_F(KernelArgTest, CloneCopiesEveryKindIntoEqualBuffers)
{
    // Thirteen of the fourteen arguments are set below. The host-accessible one stays unset
    // because it takes no value by copy, so neither kernel is complete and the comparison also
    // covers an argument that is missing.
    const int32_t number = 41;
    const char structure[24] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    const char vector[16] = {1, 2, 3, 4};
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kInt, 4, &number));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &buffer));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kImage2D, 8, &image2D));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kImage3D, 8, &image3D));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kSampler, 8, &sampler));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kSamplerInt, 8, &sampler));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kLocal, 200, nullptr));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kQueue, 8, &queue));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kPipe, 8, &pipe));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kStruct, 24, structure));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kVector, 16, vector));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kLimitedLocal, 100, nullptr));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kConstantBuffer, 8, &buffer));

    SharedPtr<Kernel> clone = MakeKernel(*program, "args");
    ASSERT_TRUE(clone);
    // Unset arguments are skipped, as there is nothing to copy; the loop after this one checks
    // that they stay unset in the clone.
    for (cl_uint i = 0; i < kArgCount; ++i)
        if (kernel->GetKernelArg(i).IsSet())
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(CL_SUCCESS, clone->SetKernelArgInternal(i, &kernel->GetKernelArg(i)));
        }
    for (cl_uint i = 0; i < kArgCount; ++i)
        EXPECT_EQ(kernel->GetKernelArg(i).IsSet(), clone->GetKernelArg(i).IsSet()) << i;
    EXPECT_EQ(kernel->AreAllArgsSet(), clone->AreAllArgsSet());
    // Local sizes are kept in a total beside the slots, so they are compared separately: both
    // kernels must arrive at 200 + 100 = 300.
    EXPECT_EQ(kernel->GetTotalLocalArgsSize(), clone->GetTotalLocalArgsSize());
    ASSERT_EQ(kernel->GetArgumentBufferSize(), clone->GetArgumentBufferSize());
    // Compares the whole buffer, including the slot of the unset argument, so two new kernels must
    // also start from the same contents.
    EXPECT_EQ(0, std::memcmp(kernel->GetArgumentBuffer(), clone->GetArgumentBuffer(),
                             kernel->GetArgumentBufferSize()));

    // Setting one never changes the other.
    const int32_t changed = 5;
    // The new value goes to the clone and the old one is then read from the source, which would
    // fail if the two shared one buffer.
    ASSERT_EQ(CL_SUCCESS, clone->SetKernelArg(kInt, 4, &changed));
    EXPECT_EQ(number, Slot<int32_t>(kInt));
    // The clone is unknown to the fixture, whose TearDown releases just its own kernel, so the
    // test releases it here.
    ReleaseKernel(clone);
}

TEST_F(KernelArgTest, CloneOfAPointerArgumentTakesTheCurrentPointer)
{
    int first = 0;
    int second = 0;
    // The argument is set as SVM first and then as USM, so a clone that copied the older holder
    // would show the address of the first variable.
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &first, true));
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kBuffer, 8, &second, false, true));
    SharedPtr<Kernel> clone = MakeKernel(*program, "args");
    ASSERT_TRUE(clone);
    ASSERT_EQ(CL_SUCCESS, clone->SetKernelArgInternal(kBuffer, &kernel->GetKernelArg(kBuffer)));
    const KernelArg& copied = clone->GetKernelArg(kBuffer);
    ASSERT_TRUE(copied.GetUsmObject());
    EXPECT_FALSE(copied.GetSvmObject());
    EXPECT_EQ(&second, copied.GetPointerArg()->GetBackingStoreData(nullptr));
    // The USM record is kept by the kernel and not by the argument, so the clone has to make its
    // own entry.
    EXPECT_EQ(1u, clone->GetUsmArgs().count(kBuffer));

    // A buffer released between the set and the clone is refused.
    cl_mem gone = CreateBuffer(context.handle);
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kConstantBuffer, 8, &gone));
    // The source kernel still has the handle in its slot, but the object is gone. Copying must
    // therefore look the handle up again and not take over the stored bytes unchecked.
    CpuContext::Module().ReleaseMemObject(gone);
    EXPECT_EQ(CL_INVALID_MEM_OBJECT,
              clone->SetKernelArgInternal(kConstantBuffer, &kernel->GetKernelArg(kConstantBuffer)));
    ReleaseKernel(clone);
}

TEST(KernelArgSizeTest, OnlyVectorsUnpackTheirSize)
{
    CpuContext context;
    BackendDouble::ScriptedProgram script;
    // The struct sizes are chosen so that unpacking them by mistake would show: 0x10000 would
    // become 1 x 0 = 0 and 0x10010 would become 1 x 16 = 16. The vectors do unpack, to 4 x 4 = 16
    // and 8 x 3 = 24.
    script.kernels.push_back(
        ScriptKernel("big", Layout({{llvm::KARG_STRUCT, 0x10000},
                                    {llvm::KARG_STRUCT, 0x10010},
                                    {llvm::KARG_VECTOR, (4u << 16) | 4u},
                                    {llvm::KARG_VECTOR_BYREF, (8u << 16) | 3u}})));
    SharedPtr<Program> program = BuiltSourceProgram(context.context, script);
    SharedPtr<Kernel> kernel = MakeKernel(*program, "big");
    ASSERT_TRUE(kernel);

    const struct
    {
        cl_uint index;
        uint32_t bytes;
    } cases[] = {{0, 0x10000}, {1, 0x10010}, {2, 16}, {3, 24}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.bytes, kernel->GetKernelArg(c.index).GetSize());
        // Each argument is filled with a byte of its own, 0x40 plus its index, so the owner of a
        // byte in the buffer can be told afterwards.
        std::vector<char> value(c.bytes, static_cast<char>(0x40 + c.index));
        ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(c.index, value.size(), value.data()));
        EXPECT_EQ(0, std::memcmp(value.data(), kernel->GetKernelArg(c.index).GetValuePtr(),
                                 value.size()));
        // One byte less than the real size must be refused, which shows that the unpacked size is
        // also the one that is checked.
        EXPECT_EQ(CL_INVALID_ARG_SIZE,
                  kernel->SetKernelArg(c.index, value.size() - 1, value.data()));
    }
    // The values lie one after another without overlapping.
    EXPECT_EQ(0x40, kernel->GetArgumentBuffer()[0x10000 - 1]);
    // The first struct fills bytes 0 to 0xFFFF, so 0x10000 is the first byte of the second. Both
    // are read after the last set, when an overlap would already have overwritten one of them.
    EXPECT_EQ(0x41, kernel->GetArgumentBuffer()[0x10000]);
    ReleaseKernel(kernel);
}

TEST(KernelArgSizeTest, PrototypeWhoseArgumentLeavesTheBufferIsRefused)
{
    CpuContext context;
    BackendDouble::ScriptedProgram script;
    BackendDouble::ScriptedKernel kernel = ScriptKernel("outside", Layout({{llvm::KARG_INT, 4}}));
    // The argument would end at 0xFFFFFFF0 + 4 = 0xFFFFFFF4, far beyond the eight bytes of the
    // argument buffer declared next.
    kernel.arguments[0].Offset = 0xFFFFFFF0u;
    kernel.explicitArgSize = 8;
    script.kernels.push_back(kernel);
    SharedPtr<Program> program = BuiltSourceProgram(context.context, script);
    SharedPtr<Kernel> made;
    EXPECT_EQ(CL_INVALID_KERNEL_DEFINITION, program->CreateKernel("outside", &made));
    // A refused creation must leave the output empty and register nothing with the program, so
    // that no half-made kernel can be listed or released.
    EXPECT_FALSE(made);
    EXPECT_EQ(0u, program->GetNumKernels());
}

TEST_F(KernelArgTest, GetValueCopiesAtMostTheArgument)
{
    const int32_t number = -2;
    ASSERT_EQ(CL_SUCCESS, kernel->SetKernelArg(kInt, 4, &number));
    // Starts with its bits set so that the bytes past the argument can be seen. The four bytes of
    // -2 are copied and the rest cleared, giving 0xFFFFFFFE; without the clearing the result would
    // read as -2.
    int64_t wide = -1;
    kernel->GetKernelArg(kInt).GetValue(sizeof(wide), &wide);
    EXPECT_EQ(0xFFFFFFFEll, wide);
    int16_t narrow = 0;
    // A smaller destination gets just as many bytes as it has room for: the low two of 0xFFFFFFFE
    // are 0xFFFE, which is -2 again in 16 bits.
    kernel->GetKernelArg(kInt).GetValue(sizeof(narrow), &narrow);
    EXPECT_EQ(-2, narrow);
}

} // namespace
