/*
 * Fills the auxiliary record through which image built-ins reach their callbacks, and answers
 * which image formats are supported. The constructor has the callback manager initialise its
 * library; CreateImageObject later asks the same manager for the functions matching the stored CPU
 * description and writes geometry, format and callback pointers into memory the caller supplies.
 * The callback tables are filled in layers, general entries first and specific ones over them, so
 * the order of the steps decides what each slot finally holds. The format lists are separate from
 * this: they are built once and handed out as pointers into shared storage.
 */
#include "services/ImageCallbackService.h"

#include "CPUDetect.h"

#include <CL/cl.h>

#include <cstring>
#include <utility>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

constexpr unsigned kNearest = CL_FILTER_NEAREST;
constexpr unsigned kLinear = CL_FILTER_LINEAR;
/// The sampler entry of reads without a sampler: unnormalized, no
/// addressing, nearest.
constexpr int kUnsampled = 0x10;
constexpr cl_mem_flags kKernelReadAndWrite = 0x1000;

/// The formats every table starts with, in order.
std::vector<cl_image_format> commonFormats() {
  std::vector<cl_image_format> formats;
  // Appends one entry per type, so the order of the calls and of the types in the braces is the
  // order callers see.
  auto add = [&formats](cl_channel_order order, std::initializer_list<cl_channel_type> types) {
    for (cl_channel_type type : types)
      formats.push_back({order, type});
  };
  add(CL_RGBA, {CL_UNORM_INT8, CL_UNORM_INT16, CL_SNORM_INT8, CL_SNORM_INT16, CL_SIGNED_INT8,
                CL_SIGNED_INT16, CL_SIGNED_INT32, CL_UNSIGNED_INT8, CL_UNSIGNED_INT16,
                CL_UNSIGNED_INT32, CL_HALF_FLOAT, CL_FLOAT});
  for (cl_channel_order order : {CL_BGRA, CL_ARGB})
    add(order, {CL_UNORM_INT8, CL_SNORM_INT8, CL_SNORM_INT16, CL_SIGNED_INT8, CL_UNSIGNED_INT8});
  for (cl_channel_order order : {CL_INTENSITY, CL_LUMINANCE})
    add(order, {CL_FLOAT, CL_UNORM_INT8, CL_UNORM_INT16, CL_HALF_FLOAT, CL_SNORM_INT8,
                CL_SNORM_INT16});
  add(CL_R, {CL_FLOAT, CL_UNORM_INT8, CL_UNORM_INT16, CL_SNORM_INT8, CL_SNORM_INT16,
             CL_SIGNED_INT8, CL_SIGNED_INT16, CL_SIGNED_INT32, CL_UNSIGNED_INT8, CL_UNSIGNED_INT16,
             CL_UNSIGNED_INT32, CL_HALF_FLOAT});
  add(CL_A, {CL_UNORM_INT8, CL_UNORM_INT16, CL_HALF_FLOAT, CL_FLOAT, CL_SNORM_INT8,
             CL_SNORM_INT16, CL_SIGNED_INT8, CL_SIGNED_INT16, CL_SIGNED_INT32, CL_UNSIGNED_INT8,
             CL_UNSIGNED_INT16, CL_UNSIGNED_INT32});
  add(CL_RA, {CL_FLOAT, CL_HALF_FLOAT, CL_UNORM_INT8, CL_UNORM_INT16, CL_SNORM_INT8,
              CL_SNORM_INT16, CL_SIGNED_INT8, CL_SIGNED_INT16, CL_SIGNED_INT32, CL_UNSIGNED_INT8,
              CL_UNSIGNED_INT16, CL_UNSIGNED_INT32});
  add(CL_RG, {CL_UNORM_INT8, CL_UNORM_INT16, CL_SNORM_INT8, CL_SNORM_INT16, CL_SIGNED_INT16,
              CL_SIGNED_INT32, CL_SIGNED_INT8, CL_UNSIGNED_INT8, CL_UNSIGNED_INT16,
              CL_UNSIGNED_INT32, CL_HALF_FLOAT, CL_FLOAT});
  return formats;
}

// Four lists told apart by access and by whether the image is 2D. The common part has 82 entries;
// the two sRGB orders go only into the read-only lists and the two depth formats only into the 2D
// ones, giving 84, 82, 86 and 84 entries in the order declared.
struct FormatTables {
  std::vector<cl_image_format> readWrite2D, readWrite1D3D, readOnly2D, readOnly1D3D;

  FormatTables() {
    readWrite1D3D = commonFormats();
    readOnly1D3D = readWrite1D3D;
    for (cl_channel_order order : {CL_sRGBA, CL_sBGRA})
      readOnly1D3D.push_back({order, CL_UNORM_INT8});
    // The 2D lists are copied only now, after the sRGB entries joined the read-only list and
    // before depth is added, so that the 1D/3D lists stay without depth.
    readWrite2D = readWrite1D3D;
    readOnly2D = readOnly1D3D;
    for (std::vector<cl_image_format>* table : {&readWrite2D, &readOnly2D}) {
      table->push_back({CL_DEPTH, CL_FLOAT});
      table->push_back({CL_DEPTH, CL_UNORM_INT16});
    }
  }
};

const FormatTables& formatTables() {
  // Built on the first call, which C++ makes thread-safe, and constant afterwards, so pointers
  // into the vectors stay valid for the rest of the program.
  static const FormatTables tables;
  return tables;
}

/// The read callbacks of an image's data type: the integer or the other
/// table.
void** readTable(ImageAuxRecord& record, bool integer) {
  // The result points into the record itself: writing through it changes the table in place.
  return integer ? record.readCallbacksInt : record.readCallbacksFloat;
}

} // namespace

ImageCallbackService::ImageCallbackService(const ICompilerConfig& config, bool loadLibrary)
    : m_pCPUDetect(Utils::CPUDetect::GetInstance()) {
  // A missing manager is not reported here; CreateImageObject asks for it again and fails then.
  ImageCallbackManager* manager = ImageCallbackManager::GetInstance();
  if (manager)
    manager->InitLibrary(config, loadLibrary, m_pCPUDetect);
}

const cl_image_format* ImageCallbackService::GetSupportedImageFormats(unsigned int* count,
                                                                      unsigned int imageType,
                                                                      size_t flags) {
  // Other memory flags, such as those about host pointers, are dropped so that they cannot disturb
  // the equality tests below.
  cl_mem_flags access = flags & (CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY |
                                 kKernelReadAndWrite);
  // No access bit means read-write, the OpenCL default.
  if (access == 0)
    access = CL_MEM_READ_WRITE;
  // 2D arrays count as 2D; every other type value, 1D arrays included, takes the 1D/3D lists.
  const bool is2D = imageType == CL_MEM_OBJECT_IMAGE2D || imageType == CL_MEM_OBJECT_IMAGE2D_ARRAY;
  const FormatTables& tables = formatTables();
  const std::vector<cl_image_format>* table = nullptr;
  // The tests are for equality, so two access bits together (read-write 1 with read-only 4 gives
  // 5) match no list and end in null. Write-only shares the read-write lists.
  if (access == CL_MEM_READ_WRITE || access == CL_MEM_WRITE_ONLY || access == kKernelReadAndWrite)
    table = is2D ? &tables.readWrite2D : &tables.readWrite1D3D;
  else if (access == CL_MEM_READ_ONLY)
    table = is2D ? &tables.readOnly2D : &tables.readOnly1D3D;
  if (!table)
    return nullptr;
  *count = static_cast<unsigned int>(table->size());
  // The storage belongs to the static tables; the caller must not free it.
  return table->data();
}

// Hands the record back through `auxiliary`. Nothing is freed here, and the descriptor keeps its
// pointer.
cl_dev_err_code ImageCallbackService::DeleteImageObject(_cl_mem_obj_descriptor* descriptor,
                                                        void** auxiliary) const {
  *auxiliary = descriptor->imageAuxData;
  return CL_DEV_SUCCESS;
}

// `auxiliary` must hold at least GetAuxilarySize() bytes. It is filled in place and stays the
// caller's memory: the descriptor only points to it.
cl_dev_err_code ImageCallbackService::CreateImageObject(_cl_mem_obj_descriptor* descriptor,
                                                        void* auxiliary) const {
  if (descriptor->memObjType == CL_MEM_OBJECT_BUFFER) {
    descriptor->imageAuxData = nullptr;
    return CL_DEV_ERROR_FAIL;
  }
  ImageCallbackManager* manager = ImageCallbackManager::GetInstance();
  if (!manager) {
    descriptor->imageAuxData = nullptr;
    return CL_DEV_ERROR_FAIL;
  }
  descriptor->imageAuxData = auxiliary;
  auto& record = *static_cast<ImageAuxRecord*>(auxiliary);
  const ImageCallbackFunctions& functions = *manager->getCallbackFunctions(m_pCPUDetect);
  const unsigned order = descriptor->format.image_channel_order;
  const unsigned type = descriptor->format.image_channel_data_type;
  const unsigned imageType = descriptor->memObjType;

  record.dimCount = descriptor->dim_count;
  record.channelOrder = order;
  record.channelType = type;
  record.data = descriptor->pData;
  record.elementSize = descriptor->uiElementSize;

  // Each slot starts with the trap, so a sampler value no later step covers, such as 0 in
  // transCallbacks, still leads to a real function instead of stale memory.
  void* trap = functions.GetTrapCbk();
  for (void** table : {record.transCallbacks, record.readCallbacksInt, record.readCallbacksFloat,
                       record.soa4ReadCallbacks, record.soa8ReadCallbacks,
                       record.soa16ReadCallbacks})
    for (int i = 0; i < 64; ++i)
      table[i] = trap;
  // For the vector writes the trap is also a marker: the last loop compares against it to see
  // which widths got no callback.
  for (void*& write : record.writeCallbacks)
    write = trap;

  // Geometry.
  const bool array =
      imageType == CL_MEM_OBJECT_IMAGE2D_ARRAY || imageType == CL_MEM_OBJECT_IMAGE1D_ARRAY;
  record.arraySize = -1;
  // The layer count is the last dimension. A 2D array of 64 x 32 with 5 layers arrives with three
  // dimensions and leaves with arraySize 5 and dimCount 2.
  if (array && record.dimCount > 0) {
    record.arraySize = static_cast<int32_t>(descriptor->dimensions.dim[record.dimCount - 1]);
    --record.dimCount;
  }
  // At most 3, which keeps the lane at index `dims`, written below for arrays, inside the
  // four-element arrays.
  const unsigned dims = record.dimCount < 4 ? record.dimCount : 3;
  // Lanes past the image's dimensions must read as zero, since the loop below writes only the
  // first `dims` of them.
  std::memset(record.size, 0, sizeof(record.size));
  std::memset(record.largestCoordinate, 0, sizeof(record.largestCoordinate));
  std::memset(record.sizeAsFloat, 0, sizeof(record.sizeAsFloat));
  for (unsigned d = 0; d < dims; ++d) {
    const uint32_t size = descriptor->dimensions.dim[d];
    record.size[d] = size;
    record.largestCoordinate[d] = size - 1;
    record.sizeAsFloat[d] = static_cast<float>(size);
  }
  // The 64-bit pitches are the storage's, the layer stride of an array
  // included, and the coordinate lane after an array's dimensions holds its
  // last layer: the callbacks address and clamp layers with them.
  record.pitch[0] = descriptor->dim_count >= 2 ? descriptor->pitch[0] : 0;
  // This tests the descriptor's dim_count, which still includes the layers, not the reduced
  // record.dimCount; otherwise a 2D array would lose its layer stride.
  record.pitch[1] = descriptor->dim_count >= 3 ? descriptor->pitch[1] : 0;
  // With 5 layers, a 2D array gets 4 in lane 2 and a 1D array gets 4 in lane 1.
  if (array && record.arraySize > 0)
    record.largestCoordinate[dims] = static_cast<uint32_t>(record.arraySize - 1);
  record.elementSizeCopy = descriptor->uiElementSize;
  const bool oneDimensional =
      imageType == CL_MEM_OBJECT_IMAGE1D || imageType == CL_MEM_OBJECT_IMAGE1D_ARRAY;
  // Unlike pitch[] above, the 32-bit copies leave out an array's layer stride: a 1D array has it
  // in pitch[0] but 0 here, a 2D array in pitch[1] but 0 in slicePitch32.
  record.rowPitch32 = oneDimensional ? 0 : static_cast<uint32_t>(descriptor->pitch[0]);
  record.slicePitch32 =
      imageType == CL_MEM_OBJECT_IMAGE2D_ARRAY ? 0 : static_cast<uint32_t>(descriptor->pitch[1]);
  // One dimension gives 0xF, two give 0xFF and three give 0xFFF.
  record.dimMask = dims == 0 ? 0 : (1u << (4 * dims)) - 1;

  const bool integer = IsIntDataType(type);
  const bool soa = IsSOASupported(type);

  // Reads of an undefined sample everywhere first.
  void* undefinedInt = functions.GetCbkPtr(UndefCbkDesc(READ_CBK_UNDEF_INT, SCALAR));
  void* undefinedFloat = functions.GetCbkPtr(UndefCbkDesc(READ_CBK_UNDEF_FLOAT, SCALAR));
  void* undefinedSOA[3] = {functions.GetCbkPtr(UndefCbkDesc(READ_CBK_UNDEF_INT, SOA4)),
                           functions.GetCbkPtr(UndefCbkDesc(READ_CBK_UNDEF_INT, SOA8)),
                           functions.GetCbkPtr(UndefCbkDesc(READ_CBK_UNDEF_INT, SOA16))};
  // Both scalar tables are filled, but only the one matching the data type gets real reads later.
  // The other keeps these entries, so an integer read of a float image yields an undefined sample.
  for (int i = 0; i < 64; ++i) {
    record.readCallbacksInt[i] = undefinedInt;
    record.readCallbacksFloat[i] = undefinedFloat;
    record.soa4ReadCallbacks[i] = undefinedSOA[0];
    record.soa8ReadCallbacks[i] = undefinedSOA[1];
    record.soa16ReadCallbacks[i] = undefinedSOA[2];
  }

  // Coordinate transforms. Samplers 16 to 25 filter to the nearest sample
  // (clamp and clamp-to-edge share one transform), 32 to 41 linearly.
  auto transform = [&](int index, SamplerType sampler, bool integerImage) {
    record.transCallbacks[index] =
        functions.GetCbkPtr(TransCbkDesc(integerImage, sampler, SCALAR));
  };
  using Slot = std::pair<int, SamplerType>;
  // Each pair is the slot to fill and the sampler whose transform goes there: {20, 16} stores the
  // transform of 16 in slot 20 too.
  static constexpr Slot nearestTransforms[] = {{16, 16}, {20, 16}, {18, 18}, {17, 17},
                                               {21, 17}, {19, 19}, {23, 23}, {25, 25}};
  // The same pairs as above, each number 16 higher.
  static constexpr Slot linearTransforms[] = {{32, 32}, {36, 32}, {34, 34}, {33, 33},
                                              {37, 33}, {35, 35}, {39, 39}, {41, 41}};
  for (auto [index, sampler] : nearestTransforms)
    transform(index, sampler, integer);
  // Integer images have no linear filtering, so the whole linear range gets the undefined
  // transform.
  if (integer) {
    void* undefined = functions.GetCbkPtr(UndefCbkDesc(TRANS_CBK_UNDEF_FLOAT, SCALAR));
    for (int index = 32; index <= 41; ++index)
      record.transCallbacks[index] = undefined;
  } else {
    for (auto [index, sampler] : linearTransforms)
      transform(index, sampler, false);
    // Slots 38 and 40 are the two of the range 32 to 41 that linearTransforms leaves out.
    void* undefined = functions.GetCbkPtr(UndefCbkDesc(TRANS_CBK_UNDEF_FLOAT_FLOAT, SCALAR));
    record.transCallbacks[38] = undefined;
    record.transCallbacks[40] = undefined;
  }

  // Nearest reads, then the linear ones of images with a non-integer type.
  void** reads = readTable(record, integer);
  void** soaTables[3] = {record.soa4ReadCallbacks, record.soa8ReadCallbacks,
                         record.soa16ReadCallbacks};
  constexpr VecSize soaSizes[3] = {SOA4, SOA8, SOA16};
  // One callback serves every sampler of a kind: each is looked up once.
  void* nearest =
      functions.GetCbkPtr(ReadCbkDesc(false, order, type, kNearest, CL_MEM_OBJECT_IMAGE2D, SCALAR));
  // A null entry means the format has no vector read of that width; the final loop relies on this,
  // also when `soa` is false and no look-up is made.
  void* nearestSOA[3] = {};
  if (soa)
    for (int i = 0; i < 3; ++i)
      nearestSOA[i] = functions.FindCbkPtr(
          ReadCbkDesc(false, order, type, kNearest, CL_MEM_OBJECT_IMAGE2D, soaSizes[i]));
  // These are all the values from 16 to 25, so slot 16, which is kUnsampled, is set here as well.
  // Slots 20 and 21 are only provisional and are replaced by the clamped reads below.
  for (int sampler : {16, 20, 18, 22, 24, 17, 21, 19, 23, 25}) {
    reads[sampler] = nearest;
    for (int i = 0; i < 3; ++i)
      if (nearestSOA[i])
        soaTables[i][sampler] = nearestSOA[i];
  }
  if (!integer) {
    // Linear reads depend on the dimensions, while nearest ones are looked up as 2D for every
    // image. `dims` excludes layers, so a 2D array takes the 2D callback.
    const unsigned linearType = dims == 1   ? CL_MEM_OBJECT_IMAGE1D
                                : dims == 2 ? CL_MEM_OBJECT_IMAGE2D
                                            : CL_MEM_OBJECT_IMAGE3D;
    void* linear =
        functions.GetCbkPtr(ReadCbkDesc(false, order, type, kLinear, linearType, SCALAR));
    for (int sampler = 32; sampler <= 41; ++sampler)
      reads[sampler] = linear;
    void* linearClamped =
        functions.GetCbkPtr(ReadCbkDesc(true, order, type, kLinear, linearType, SCALAR));
    // Must follow the loop over 32 to 41, which would otherwise overwrite the clamped entries.
    for (int sampler : {36, 37})
      reads[sampler] = linearClamped;
  }

  // Clamped reads and the writes.
  if (soa)
    for (int i = 0; i < 3; ++i) {
      // A width without a clamped read keeps what slot 20 already holds.
      if (void* found = functions.FindCbkPtr(
              ReadCbkDesc(true, order, type, kNearest, CL_MEM_OBJECT_IMAGE2D, soaSizes[i])))
        soaTables[i][20] = found;
      // Entry 0 is the scalar write, so the widths 4, 8 and 16 go to entries 1 to 3.
      if (void* found = functions.FindCbkPtr(WriteCbkDesc(order, type, soaSizes[i])))
        record.writeCallbacks[i + 1] = found;
    }
  reads[20] = reads[21] =
      functions.GetCbkPtr(ReadCbkDesc(true, order, type, kNearest, CL_MEM_OBJECT_IMAGE2D, SCALAR));
  record.writeCallbacks[0] = functions.GetCbkPtr(WriteCbkDesc(order, type, SCALAR));

  // The vector forms of unsampled reads and of writes call the entry of
  // sampler 0x10 and the write entries whatever the format: a format
  // without structure-of-arrays callbacks of its own gets the ones that run
  // its one-pixel callback per lane, never a fallback that would give the
  // lanes other values than the scalar built-ins do.
  for (int i = 0; i < 3; ++i) {
    // Decided for each width on its own: a format may have a vector read for 4 lanes and still run
    // per lane for 16.
    if (!nearestSOA[i])
      soaTables[i][kUnsampled] = functions.GetCbkPtr(PerLaneCbkDesc(false, soaSizes[i]));
    if (record.writeCallbacks[i + 1] == trap)
      record.writeCallbacks[i + 1] = functions.GetCbkPtr(PerLaneCbkDesc(true, soaSizes[i]));
  }
  return CL_DEV_SUCCESS;
}

} // namespace Zemyx::OpenCL::DeviceBackend
