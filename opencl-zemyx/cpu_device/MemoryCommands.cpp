#include "MemoryCommands.h"

#include "ClUtils.h"
#include "MemoryAllocator.h"
#include "TsanAnnotations.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Zemyx::OpenCL::CPUDevice
{

namespace
{
/// Fills this long or longer are shared by the workers, in pieces of about
/// kFillPieceBytes that hold whole patterns; one thread alone cannot write
/// memory at its full rate.
constexpr size_t kParallelFillBytes = size_t(8) << 20;
constexpr size_t kFillPieceBytes = size_t(2) << 20;

/// Fills `bytes` at `dst` with repeats of the pattern, in phase from `dst`.
void FillSpan(const void* pattern, size_t patternSize, unsigned char* dst, size_t bytes)
{
    if (bytes < kParallelFillBytes || patternSize == 0 || patternSize > kFillPieceBytes)
    {
        CopyPattern(pattern, patternSize, dst, bytes);
        return;
    }
    const size_t piece = kFillPieceBytes / patternSize * patternSize;
    const size_t pieces = (bytes + piece - 1) / piece;
    // Isolated: a worker waiting for the pieces takes no other command's
    // work onto its stack meanwhile.
    // The loop's body is copied into each task (the range form of the loop),
    // so a thief reads only what TBB made for it; the annotations order the
    // fill's other memory, which TBB's queues order unseen.
    ZEMYX_TSAN_RELEASE(dst);
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, pieces, 1),
                          [=](const tbb::blocked_range<size_t>& range) {
                              ZEMYX_TSAN_ACQUIRE(dst);
                              for (size_t i = range.begin(); i < range.end(); ++i)
                              {
                                  const size_t begin = i * piece;
                                  CopyPattern(pattern, patternSize, dst + begin,
                                              std::min(piece, bytes - begin), true);
                              }
                              ZEMYX_TSAN_RELEASE(dst);
                          });
    });
    ZEMYX_TSAN_ACQUIRE(dst);
}

/// Copies of kParallelFillBytes or more are shared by the workers, in pieces
/// of whole steps of the outermost dimension (bytes, rows or slices) of about
/// kFillPieceBytes each.
void CopyRegion(const SMemCpyParams& copy)
{
    const cl_uint dims = std::clamp<cl_uint>(copy.uiDimCount, 1, 3);
    size_t total = copy.vRegion[0];
    for (cl_uint d = 1; d < dims; ++d)
        if (__builtin_mul_overflow(total, copy.vRegion[d], &total))
            total = 0;
    if (total < kParallelFillBytes)
    {
        SMemCpyParams whole = copy;
        clCopyMemoryRegion(&whole);
        return;
    }
    const size_t outer = copy.vRegion[dims - 1];
    const size_t stepBytes = dims == 1 ? 1 : total / outer;
    const size_t perPiece = std::max<size_t>(1, kFillPieceBytes / stepBytes);
    const size_t pieces = (outer + perPiece - 1) / perPiece;
    const size_t srcStep = dims == 1 ? 1 : copy.vSrcPitch[dims - 2];
    const size_t dstStep = dims == 1 ? 1 : copy.vDstPitch[dims - 2];
    // As for fills: isolated, the body copied into each task, the copy's
    // other memory ordered by the annotations.
    ZEMYX_TSAN_RELEASE(copy.pDst);
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, pieces, 1),
                          [=](const tbb::blocked_range<size_t>& range) {
                              ZEMYX_TSAN_ACQUIRE(copy.pDst);
                              for (size_t i = range.begin(); i < range.end(); ++i)
                              {
                                  const size_t begin = i * perPiece;
                                  SMemCpyParams part = copy;
                                  part.uiDimCount = dims;
                                  part.pSrc += begin * srcStep;
                                  part.pDst += begin * dstStep;
                                  part.vRegion[dims - 1] = std::min(perPiece, outer - begin);
                                  clCopyMemoryRegion(&part);
                              }
                              ZEMYX_TSAN_RELEASE(copy.pDst);
                          });
    });
    ZEMYX_TSAN_ACQUIRE(copy.pDst);
}

_cl_mem_obj_descriptor* GetDescriptor(IOCLDevMemoryObject* object)
{
    _cl_mem_obj_descriptor* descriptor = nullptr;
    if (!object || CL_DEV_FAILED(object->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &descriptor)))
        return nullptr;
    return descriptor;
}

void ChoosePitches(const size_t* given, const _cl_mem_obj_descriptor& descriptor, size_t* pitch)
{
    pitch[0] = given[0] ? given[0] : descriptor.pitch[0];
    pitch[1] = given[0] ? given[1] : descriptor.pitch[1];
}

/// Bytes of storage behind a descriptor: a buffer's size (1-D images count
/// elements), rows times the row pitch, or slices times the slice pitch.
bool StorageBytes(const _cl_mem_obj_descriptor& descriptor, uint64_t& bytes)
{
    switch (descriptor.dim_count)
    {
    case 1:
        return !__builtin_mul_overflow(descriptor.dimensions.buffer_size, uint64_t(descriptor.uiElementSize), &bytes);
    case 2:
        return !__builtin_mul_overflow(descriptor.pitch[0], uint64_t(descriptor.dimensions.dim[1]), &bytes);
    case 3:
        return !__builtin_mul_overflow(descriptor.pitch[1], uint64_t(descriptor.dimensions.dim[2]), &bytes);
    default:
        return false;
    }
}

/// Where an access into a memory object starts and how it walks: the origin
/// (in elements, then rows and slices) with the pitches that place it, and
/// the region (`rowBytes` per row) with the pitches that walk it, over
/// `dims` dimensions as clCopyMemoryRegion walks them.
struct Access
{
    cl_uint originDims;
    const size_t* origin;
    const size_t* originPitch;
    size_t elementSize;
    cl_uint dims;
    size_t rowBytes;
    size_t rows;
    size_t slices;
    const size_t* pitch;
};

/// True when every byte the access touches lies inside the object's
/// storage. Computed without wrap-around: an access whose end does not fit
/// in 64 bits is outside.
bool InsideObject(const _cl_mem_obj_descriptor& descriptor, const Access& access)
{
    if (access.originDims < 1 || access.originDims > 3 || access.dims < 1 || access.dims > 3)
        return false;
    if (access.rowBytes == 0 || (access.dims >= 2 && access.rows == 0) || (access.dims >= 3 && access.slices == 0))
        return true;
    uint64_t storage = 0;
    if (!StorageBytes(descriptor, storage))
        return false;
    uint64_t end = 0, term = 0;
    if (__builtin_mul_overflow(uint64_t(access.origin[0]), uint64_t(access.elementSize), &end))
        return false;
    for (cl_uint i = 0; i + 1 < access.originDims; ++i)
        if (__builtin_mul_overflow(uint64_t(access.originPitch[i]), uint64_t(access.origin[i + 1]), &term) ||
            __builtin_add_overflow(end, term, &end))
            return false;
    if (access.dims >= 2 && (__builtin_mul_overflow(uint64_t(access.pitch[0]), uint64_t(access.rows - 1), &term) ||
                             __builtin_add_overflow(end, term, &end)))
        return false;
    if (access.dims >= 3 && (__builtin_mul_overflow(uint64_t(access.pitch[1]), uint64_t(access.slices - 1), &term) ||
                             __builtin_add_overflow(end, term, &end)))
        return false;
    return !__builtin_add_overflow(end, uint64_t(access.rowBytes), &end) && end <= storage;
}

/// Fill patterns are 1 to 128 bytes, a power of two.
bool ValidPatternSize(size_t size)
{
    return size >= 1 && size <= 128 && (size & (size - 1)) == 0;
}
} // namespace

bool ReadWriteMemObject::Execute()
{
    Report(CL_DEV_CMD_RUNNING);
    auto* params = static_cast<cl_dev_cmd_param_rw*>(m_pCmd->params);
    _cl_mem_obj_descriptor* descriptor = GetDescriptor(params->memObj);
    if (!descriptor)
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_ERROR_FAIL);
        return true;
    }
    size_t objectPitch[2];
    ChoosePitches(params->memobj_pitch, *descriptor, objectPitch);
    size_t rowBytes = 0;
    if (__builtin_mul_overflow(params->region[0], size_t(descriptor->uiElementSize), &rowBytes) ||
        !InsideObject(*descriptor, Access{params->dim_count, params->origin, objectPitch, descriptor->uiElementSize,
                                          params->dim_count, rowBytes, params->region[1], params->region[2],
                                          objectPitch}))
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_INVALID_VALUE);
        return true;
    }
    char* objectPtr = static_cast<char*>(MemoryAllocator::CalculateOffsetPointer(
        descriptor->pData, params->dim_count, params->origin, objectPitch, descriptor->uiElementSize));
    char* hostPtr = static_cast<char*>(params->ptr) + params->ptr_origin[0] + params->pitch[0] * params->ptr_origin[1] +
                    params->pitch[1] * params->ptr_origin[2];

    SMemCpyParams copy{};
    copy.uiDimCount = params->dim_count;
    copy.vRegion[0] = params->region[0] * descriptor->uiElementSize;
    copy.vRegion[1] = params->region[1];
    copy.vRegion[2] = params->region[2];
    const bool read = m_pCmd->type == CL_DEV_CMD_READ;
    copy.pSrc = reinterpret_cast<const cl_char*>(read ? objectPtr : hostPtr);
    copy.pDst = reinterpret_cast<cl_char*>(read ? hostPtr : objectPtr);
    const size_t* srcPitch = read ? objectPitch : params->pitch;
    const size_t* dstPitch = read ? params->pitch : objectPitch;
    copy.vSrcPitch[0] = srcPitch[0];
    copy.vSrcPitch[1] = srcPitch[1];
    copy.vDstPitch[0] = dstPitch[0];
    copy.vDstPitch[1] = dstPitch[1];
    BeginProfilerTask(ProfilerHandle(read ? &ocl_prof_data::pReadHandle : &ocl_prof_data::pWriteHandle));
    AddProfilerMetadata(ProfilerHandle(&ocl_prof_data::pSizeHandle), TVQ_METADATA_U64,
                        std::min<cl_uint>(params->dim_count, 3), params->region);
    // Large reads and writes are shared by the workers, as copies are.
    CopyRegion(copy);
    EndProfilerTask();
    Report(CL_DEV_CMD_COMPLETE);
    return true;
}

bool CopyMemObject::Execute()
{
    auto* params = static_cast<cl_dev_cmd_param_copy*>(m_pCmd->params);
    _cl_mem_obj_descriptor* source = GetDescriptor(params->srcMemObj);
    _cl_mem_obj_descriptor* destination = GetDescriptor(params->dstMemObj);
    if (!source || !destination)
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_ERROR_FAIL);
        return true;
    }
    const size_t s = source->uiElementSize;
    const size_t d = destination->uiElementSize;
    if (s != d && s != 1 && d != 1)
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_IMAGE_FORMAT_MISMATCH);
        return true;
    }
    if (params->src_dim_count < 1 || params->src_dim_count > 3 || params->dst_dim_count < 1 ||
        params->dst_dim_count > 3)
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_INVALID_VALUE);
        return true;
    }
    Report(CL_DEV_CMD_RUNNING);
    size_t srcPitch[2], dstPitch[2];
    ChoosePitches(params->src_pitch, *source, srcPitch);
    ChoosePitches(params->dst_pitch, *destination, dstPitch);
    char* srcPtr = static_cast<char*>(
        MemoryAllocator::CalculateOffsetPointer(source->pData, params->src_dim_count, params->src_origin, srcPitch, s));
    char* dstPtr = static_cast<char*>(MemoryAllocator::CalculateOffsetPointer(
        destination->pData, params->dst_dim_count, params->dst_origin, dstPitch, d));
    // The origins are placed with these pitches; the walk between a buffer and
    // an image uses packed rows on the buffer side.
    const size_t placeSrcPitch[2] = {srcPitch[0], srcPitch[1]};
    const size_t placeDstPitch[2] = {dstPitch[0], dstPitch[1]};

    cl_uint dimCount = std::min(params->src_dim_count, params->dst_dim_count);
    size_t elementSize = s;
    const bool sourceIsBuffer = source->memObjType == CL_MEM_OBJECT_BUFFER;
    const bool destinationIsBuffer = destination->memObjType == CL_MEM_OBJECT_BUFFER;
    if (sourceIsBuffer && !destinationIsBuffer)
    {
        dimCount = params->dst_dim_count;
        elementSize = d;
        srcPitch[0] = params->region[0] * d;
        srcPitch[1] = params->region[0] * d * params->region[1];
    }
    else if (!sourceIsBuffer && destinationIsBuffer)
    {
        dimCount = params->src_dim_count;
        dstPitch[0] = params->region[0] * s;
        dstPitch[1] = params->region[0] * s * params->region[1];
    }
    size_t rowBytes = 0;
    if (__builtin_mul_overflow(params->region[0], elementSize, &rowBytes) ||
        !InsideObject(*source, Access{params->src_dim_count, params->src_origin, placeSrcPitch, s, dimCount,
                                      rowBytes, params->region[1], params->region[2], srcPitch}) ||
        !InsideObject(*destination, Access{params->dst_dim_count, params->dst_origin, placeDstPitch, d, dimCount,
                                           rowBytes, params->region[1], params->region[2], dstPitch}))
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_INVALID_VALUE);
        return true;
    }
    SMemCpyParams copy{};
    copy.uiDimCount = dimCount;
    copy.pSrc = reinterpret_cast<const cl_char*>(srcPtr);
    copy.pDst = reinterpret_cast<cl_char*>(dstPtr);
    copy.vSrcPitch[0] = srcPitch[0];
    copy.vSrcPitch[1] = srcPitch[1];
    copy.vDstPitch[0] = dstPitch[0];
    copy.vDstPitch[1] = dstPitch[1];
    copy.vRegion[0] = params->region[0] * elementSize;
    copy.vRegion[1] = params->region[1];
    copy.vRegion[2] = params->region[2];
    BeginProfilerTask(ProfilerHandle(&ocl_prof_data::pCopyHandle));
    AddProfilerMetadata(ProfilerHandle(&ocl_prof_data::pSizeHandle), TVQ_METADATA_U64,
                        std::min<cl_uint>(params->src_dim_count, 3), params->region);
    CopyRegion(copy);
    EndProfilerTask();
    Report(CL_DEV_CMD_COMPLETE);
    return true;
}

bool FillMemObject::Execute()
{
    Report(CL_DEV_CMD_RUNNING);
    auto* params = static_cast<cl_dev_cmd_param_fill*>(m_pCmd->params);
    _cl_mem_obj_descriptor* descriptor = GetDescriptor(params->memObj);
    if (!descriptor)
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_ERROR_FAIL);
        return true;
    }
    const size_t elementSize = descriptor->uiElementSize;
    size_t rowBytes = 0;
    const size_t pitch[2] = {descriptor->pitch[0], descriptor->pitch[1]};
    if (!ValidPatternSize(params->pattern_size) ||
        __builtin_mul_overflow(elementSize, params->region[0], &rowBytes) ||
        !InsideObject(*descriptor, Access{params->dim_count, params->offset, pitch, elementSize, params->dim_count,
                                          rowBytes, params->region[1], params->region[2], pitch}))
    {
        Report(CL_DEV_CMD_COMPLETE, CL_DEV_INVALID_VALUE);
        return true;
    }
    // An empty region writes nothing.
    if (rowBytes == 0 || (params->dim_count >= 2 && params->region[1] == 0) ||
        (params->dim_count >= 3 && params->region[2] == 0))
    {
        Report(CL_DEV_CMD_COMPLETE);
        return true;
    }
    const size_t zBegin = params->dim_count >= 3 ? params->offset[2] : 0;
    const size_t zEnd = params->dim_count >= 3 ? params->offset[2] + params->region[2] : 1;
    const size_t yBegin = params->dim_count >= 2 ? params->offset[1] : 0;
    const size_t yEnd = params->dim_count >= 2 ? params->offset[1] + params->region[1] : 1;

    // Rows that follow one another without padding are one span (the
    // pattern divides each row, so its phase carries over); each span is
    // filled in place.
    size_t spanBytes = rowBytes;
    size_t rows = yEnd - yBegin;
    size_t slices = zEnd - zBegin;
    const bool wholeRows = rowBytes % params->pattern_size == 0;
    if (wholeRows && params->dim_count >= 2 && pitch[0] == rowBytes)
    {
        spanBytes *= rows;
        rows = 1;
        if (params->dim_count >= 3 && pitch[1] == spanBytes)
        {
            spanBytes *= slices;
            slices = 1;
        }
    }
    const size_t x = params->offset[0];
    const cl_uint dims = params->dim_count;
    void* const base = descriptor->pData;
    const size_t* const pitches = descriptor->pitch;
    auto span = [=](size_t index) {
        const size_t origin[3] = {x, yBegin + index % rows, zBegin + index / rows};
        return static_cast<unsigned char*>(
            MemoryAllocator::CalculateOffsetPointer(base, dims, origin, pitches, elementSize));
    };
    unsigned char* const first = span(0);
    FillSpan(params->pattern, params->pattern_size, first, spanBytes);
    // Every span starts in the pattern's phase, so the others are copies of
    // the first: the pattern is laid out once, not once per row. Copies of
    // kParallelFillBytes or more in all are shared by the workers, in runs
    // of whole spans of about kFillPieceBytes.
    const size_t spans = rows * slices;
    auto copy = [=](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            std::memcpy(span(i), first, spanBytes);
    };
    if (spans > 1 && spanBytes * (spans - 1) < kParallelFillBytes)
        copy(1, spans);
    else if (spans > 1)
    {
        const size_t grain = std::max<size_t>(1, kFillPieceBytes / spanBytes);
        ZEMYX_TSAN_RELEASE(first);
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(1, spans, grain),
                              [=](const tbb::blocked_range<size_t>& range) {
                                  ZEMYX_TSAN_ACQUIRE(first);
                                  copy(range.begin(), range.end());
                                  ZEMYX_TSAN_RELEASE(first);
                              });
        });
        ZEMYX_TSAN_ACQUIRE(first);
    }
    Report(CL_DEV_CMD_COMPLETE);
    return true;
}

bool ReadWriteGlobal::Execute()
{
    Report(CL_DEV_CMD_RUNNING);
    auto* params = static_cast<cl_dev_cmd_param_gv_rw*>(m_pCmd->params);
    if (params->size)
        std::memcpy(params->dst, params->src, params->size);
    Report(CL_DEV_CMD_COMPLETE);
    return true;
}

bool NativeFunction::Prepare()
{
    auto* params = static_cast<cl_dev_cmd_param_native*>(m_pCmd->params);
    if (!params->args)
        return true;
    m_args.reset(new (std::nothrow) char[params->args]);
    if (!m_args)
        return false;
    std::memcpy(m_args.get(), params->argv, params->args);
    return true;
}

bool NativeFunction::Execute()
{
    Report(CL_DEV_CMD_RUNNING);
    auto* params = static_cast<cl_dev_cmd_param_native*>(m_pCmd->params);
    const char* original = static_cast<const char*>(params->argv);
    for (cl_uint i = 0; i < params->mem_num; ++i)
    {
        const uint64_t offset = params->mem_offset[i];
        if (offset > params->args || sizeof(void*) > params->args - offset)
            continue;
        IOCLDevMemoryObject* object = nullptr;
        std::memcpy(&object, original + offset, sizeof(object));
        _cl_mem_obj_descriptor* descriptor = GetDescriptor(object);
        void* data = descriptor ? descriptor->pData : nullptr;
        std::memcpy(m_args.get() + offset, &data, sizeof(data));
    }
    // The second report stamps the start after the translation.
    Report(CL_DEV_CMD_RUNNING);
    params->func_ptr(m_args.get());
    m_args.reset();
    Report(CL_DEV_CMD_COMPLETE);
    return true;
}

} // namespace Zemyx::OpenCL::CPUDevice
