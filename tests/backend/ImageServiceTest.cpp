#include "BackendTestSupport.h"

#include "cl_dev_backend_api.h"
#include "exceptions/Exceptions.h"
#include "services/CPUCompileService.h"
#include "services/ImageCallbackService.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

TEST(ImageCallbackNames, ComposeFromTheirParts) {
  struct Case {
    std::function<std::string()> name;
    const char* expected;
  } cases[] = {
      {[] { return TransCbkDesc(false, 0x13, SCALAR).GetName(); },
       "trans_coord_float_float_CLAMP_TO_EDGE_TRUE_NEAREST"},
      {[] { return TransCbkDesc(true, 0x2D, SCALAR).GetName(); },
       "trans_coord_float_Unknown_TRUE_LINEAR"},
      {[] { return TransCbkDesc(false, 0x18, SOA8).GetName(); },
       "soa8_trans_coord_float_float_MIRRORED_REPEAT_FALSE_NEAREST"},
      {[] {
         return ReadCbkDesc(false, CL_RGBA, CL_UNORM_INT8, CL_FILTER_LINEAR, CL_MEM_OBJECT_IMAGE2D,
                            SCALAR)
             .GetName();
       },
       "read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8"},
      {[] {
         return ReadCbkDesc(false, CL_RGBA, CL_UNORM_INT8, CL_FILTER_LINEAR, CL_MEM_OBJECT_IMAGE2D,
                            SOA8)
             .GetName();
       },
       "soa8_read_sample_LINEAR2D_NO_CLAMP_RGBA_UNORM_INT8"},
      {[] {
         return ReadCbkDesc(true, CL_sBGRA, CL_UNSIGNED_INT16, CL_FILTER_NEAREST, 0, SOA16)
             .GetName();
       },
       "soa16_read_sample_NEAREST_CLAMP_sBGRA_UNSIGNED_INT16"},
      {[] {
         return ReadCbkDesc(true, CL_R, CL_FLOAT, CL_FILTER_LINEAR, CL_MEM_OBJECT_IMAGE1D_ARRAY,
                            SCALAR)
             .GetName();
       },
       "read_sample_LINEAR1D_CLAMP_R_FLOAT"},
      {[] { return WriteCbkDesc(CL_DEPTH, CL_UNORM_INT16, SOA4).GetName(); },
       "soa4_write_sample_DEPTH_UNORM_INT16"},
      {[] { return WriteCbkDesc(0x1234, CL_FLOAT, SCALAR).GetName(); },
       "write_sample_ Recognized_FLOAT"},
      {[] { return UndefCbkDesc(TRANS_CBK_UNDEF_FLOAT_FLOAT, SOA16).GetName(); },
       "soa16_trans_coord_float_float_UNDEFINED"},
      {[] { return TrapDescriptor().GetName(); }, "trap_function"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.name(), c.expected);

  struct Refusal {
    std::function<void()> compose;
    const char* text;
  } refusals[] = {
      {[] { UndefCbkDesc(static_cast<UndefCbkType>(4), SCALAR).GetName(); },
       "Type of undefined callback is invalid!"},
      {[] { TrapDescriptor(); WriteCbkDesc(CL_R, CL_FLOAT, static_cast<VecSize>(2)).GetName(); },
       "Internal error. Unsupported vector size"},
      {[] {
         ReadCbkDesc(false, CL_R, CL_FLOAT, CL_FILTER_LINEAR, CL_MEM_OBJECT_BUFFER, SCALAR)
             .GetName();
       },
       "Invalid type of image object"},
      {[] { IsIntDataType(CL_UNORM_INT24); }, "Unknown channel type"},
  };
  for (const Refusal& r : refusals) {
    try {
      r.compose();
      ADD_FAILURE() << "no error for " << r.text;
    } catch (const Exceptions::DeviceBackendExceptionBase& error) {
      EXPECT_STREQ(error.what(), r.text);
      EXPECT_EQ(error.GetErrorCode(), CL_DEV_ERROR_FAIL);
    }
  }
}

// Runs with the library-kernel files of the image fixture, whose functions
// return their own names. Image callback libraries live for the process, so
// these cases have a process of their own (backend_tests_image).
class ImageServiceVariant : public testing::Test {
protected:
  static void SetUpTestSuite() {
    BackendTest::StartBackend();
    s_compilation = new CPUCompileService(std::make_unique<BackendTest::TestCompilerConfig>(),
                                          ZEMYX_IMAGE_FIXTURE_DIR);
    BackendTest::TestOptions options;
    ASSERT_EQ(GetDeviceBackendFactory()->GetImageService(&options, &s_images), CL_DEV_SUCCESS);
  }
  static void TearDownTestSuite() {
    if (s_images)
      s_images->Release();
    if (s_compilation)
      s_compilation->Release();
  }

  /// The record of an image of `format` and geometry, filled by the service.
  static ImageAuxRecord Create(cl_mem_object_type type, cl_uint order, cl_uint dataType,
                               std::vector<cl_uint> sizes, uint64_t rowPitch = 0,
                               uint64_t slicePitch = 0) {
    _cl_mem_obj_descriptor descriptor{};
    descriptor.dim_count = static_cast<cl_uint>(sizes.size());
    if (sizes.size() == 1)
      descriptor.dimensions.buffer_size = sizes[0];
    else
      for (size_t d = 0; d < sizes.size(); ++d)
        descriptor.dimensions.dim[d] = sizes[d];
    descriptor.pitch[0] = rowPitch;
    descriptor.pitch[1] = slicePitch;
    descriptor.format.image_channel_order = order;
    descriptor.format.image_channel_data_type = dataType;
    descriptor.uiElementSize = 4;
    descriptor.memObjType = type;
    ImageAuxRecord record;
    std::memset(&record, 0xCD, sizeof(record));
    EXPECT_EQ(s_images->CreateImageObject(&descriptor, &record), CL_DEV_SUCCESS);
    EXPECT_EQ(descriptor.imageAuxData, &record);
    void* given = nullptr;
    EXPECT_EQ(s_images->DeleteImageObject(&descriptor, &given), CL_DEV_SUCCESS);
    EXPECT_EQ(given, &record);
    return record;
  }

  static ICLDevBackendCompilationService* s_compilation;
  static ICLDevBackendImageService* s_images;
};

ICLDevBackendCompilationService* ImageServiceVariant::s_compilation = nullptr;
ICLDevBackendImageService* ImageServiceVariant::s_images = nullptr;

/// The name the fixture function at `entry` returns.
std::string nameAt(void* entry) {
  return entry ? reinterpret_cast<const char* (*)()>(entry)() : "(null)";
}

TEST_F(ImageServiceVariant, FormatTablesByAccessAndImageType) {
  struct Case {
    cl_mem_object_type type;
    size_t flags;
    unsigned count;
  } cases[] = {
      {CL_MEM_OBJECT_IMAGE2D, CL_MEM_READ_ONLY, 86},
      {CL_MEM_OBJECT_IMAGE2D_ARRAY, CL_MEM_READ_WRITE, 84},
      {CL_MEM_OBJECT_IMAGE3D, CL_MEM_WRITE_ONLY, 82},
      {CL_MEM_OBJECT_IMAGE1D, CL_MEM_READ_ONLY, 84},
      {CL_MEM_OBJECT_IMAGE1D, 0x1000, 82},
      {CL_MEM_OBJECT_IMAGE2D, 0, 84},
      {CL_MEM_OBJECT_IMAGE3D, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 84},
  };
  for (const Case& c : cases) {
    unsigned count = 0;
    const cl_image_format* formats = s_images->GetSupportedImageFormats(&count, c.type, c.flags);
    ASSERT_TRUE(formats);
    EXPECT_EQ(count, c.count) << std::hex << c.type << " " << c.flags;
    EXPECT_EQ(formats[0].image_channel_order, static_cast<cl_channel_order>(CL_RGBA));
    EXPECT_EQ(formats[81].image_channel_order, static_cast<cl_channel_order>(CL_RG));
    EXPECT_EQ(formats[81].image_channel_data_type, static_cast<cl_channel_type>(CL_FLOAT));
  }
  unsigned count = 7;
  EXPECT_EQ(s_images->GetSupportedImageFormats(&count, CL_MEM_OBJECT_IMAGE2D,
                                               CL_MEM_READ_ONLY | CL_MEM_WRITE_ONLY),
            nullptr);
  EXPECT_EQ(count, 7u);
  const cl_image_format* readOnly2D =
      s_images->GetSupportedImageFormats(&count, CL_MEM_OBJECT_IMAGE2D, CL_MEM_READ_ONLY);
  EXPECT_EQ(readOnly2D[82].image_channel_order, static_cast<cl_channel_order>(CL_sRGBA));
  EXPECT_EQ(readOnly2D[85].image_channel_order, static_cast<cl_channel_order>(CL_DEPTH));
  EXPECT_EQ(readOnly2D[85].image_channel_data_type, static_cast<cl_channel_type>(CL_UNORM_INT16));
}

TEST_F(ImageServiceVariant, TheRecordCarriesTheGeometry) {
  const ImageAuxRecord layers =
      Create(CL_MEM_OBJECT_IMAGE2D_ARRAY, CL_RGBA, CL_FLOAT, {4, 3, 5}, 64, 192);
  EXPECT_EQ(layers.dimCount, 2u);
  EXPECT_EQ(layers.arraySize, 5);
  EXPECT_EQ(layers.dimMask, 0xFFu);
  EXPECT_EQ(layers.size[0], 4u);
  EXPECT_EQ(layers.size[1], 3u);
  EXPECT_EQ(layers.size[2], 0u);
  EXPECT_EQ(layers.largestCoordinate[1], 2u);
  EXPECT_EQ(layers.sizeAsFloat[0], 4.0f);
  EXPECT_EQ(layers.largestCoordinate[2], 4u);
  EXPECT_EQ(layers.pitch[0], 64u);
  EXPECT_EQ(layers.pitch[1], 192u);
  EXPECT_EQ(layers.rowPitch32, 64u);
  EXPECT_EQ(layers.slicePitch32, 0u);
  EXPECT_EQ(layers.channelOrder, static_cast<uint32_t>(CL_RGBA));
  EXPECT_EQ(layers.elementSizeCopy, 4u);

  const ImageAuxRecord line = Create(CL_MEM_OBJECT_IMAGE1D, CL_RGBA, CL_FLOAT, {10}, 40);
  EXPECT_EQ(line.dimCount, 1u);
  EXPECT_EQ(line.arraySize, -1);
  EXPECT_EQ(line.rowPitch32, 0u);
  EXPECT_EQ(line.dimMask, 0xFu);
  EXPECT_EQ(line.size[0], 10u);
  EXPECT_EQ(line.largestCoordinate[0], 9u);

  const ImageAuxRecord volume =
      Create(CL_MEM_OBJECT_IMAGE3D, CL_RGBA, CL_FLOAT, {4, 3, 2}, 64, 192);
  EXPECT_EQ(volume.dimCount, 3u);
  EXPECT_EQ(volume.dimMask, 0xFFFu);
  EXPECT_EQ(volume.pitch[1], 192u);
  EXPECT_EQ(volume.slicePitch32, 192u);
  EXPECT_EQ(volume.arraySize, -1);
}

TEST_F(ImageServiceVariant, CallbacksAreChosenForTheFormat) {
  const ImageAuxRecord bytes = Create(CL_MEM_OBJECT_IMAGE2D, CL_R, CL_UNSIGNED_INT8, {8, 8}, 8);
  const ImageAuxRecord floats = Create(CL_MEM_OBJECT_IMAGE2D, CL_R, CL_FLOAT, {8, 8}, 32);
  const ImageAuxRecord colours = Create(CL_MEM_OBJECT_IMAGE2D, CL_RGBA, CL_UNORM_INT8, {8, 8}, 32);
  const ImageAuxRecord signedInts =
      Create(CL_MEM_OBJECT_IMAGE2D, CL_RGBA, CL_SIGNED_INT32, {8, 8}, 128);
  struct Case {
    const ImageAuxRecord* record;
    void* const* table;
    int index;
    const char* name;
  } cases[] = {
      // Unsigned integers: reads by the nearest sample, with structure-of-arrays forms.
      {&bytes, bytes.readCallbacksInt, 16, "read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT8"},
      {&bytes, bytes.readCallbacksInt, 20, "read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8"},
      {&bytes, bytes.readCallbacksInt, 21, "read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8"},
      {&bytes, bytes.readCallbacksInt, 33, "read_sample_UNDEFINED_QUAD_INT"},
      {&bytes, bytes.readCallbacksFloat, 16, "read_sample_UNDEFINED_QUAD_FLOAT"},
      {&bytes, bytes.soa4ReadCallbacks, 16, "soa4_read_sample_NEAREST_NO_CLAMP_R_UNSIGNED_INT8"},
      {&bytes, bytes.soa8ReadCallbacks, 20, "soa8_read_sample_NEAREST_CLAMP_R_UNSIGNED_INT8"},
      {&bytes, bytes.soa16ReadCallbacks, 33, "soa16_read_sample_UNDEFINED_QUAD_INT"},
      {&bytes, bytes.transCallbacks, 16, "trans_coord_float_NONE_FALSE_NEAREST"},
      {&bytes, bytes.transCallbacks, 20, "trans_coord_float_NONE_FALSE_NEAREST"},
      {&bytes, bytes.transCallbacks, 21, "trans_coord_float_NONE_TRUE_NEAREST"},
      {&bytes, bytes.transCallbacks, 22, "trap_function"},
      {&bytes, bytes.transCallbacks, 38, "trans_coord_float_UNDEFINED"},
      {&bytes, bytes.writeCallbacks, 0, "write_sample_R_UNSIGNED_INT8"},
      {&bytes, bytes.writeCallbacks, 3, "soa16_write_sample_R_UNSIGNED_INT8"},
      // Floats: linear reads; no structure-of-arrays forms of their own, so
      // the unsampled reads and the writes of 4, 8 and 16 items run the
      // one-pixel callbacks per lane.
      {&floats, floats.readCallbacksFloat, 22, "read_sample_NEAREST_NO_CLAMP_R_FLOAT"},
      {&floats, floats.readCallbacksFloat, 33, "read_sample_LINEAR2D_NO_CLAMP_R_FLOAT"},
      {&floats, floats.readCallbacksFloat, 36, "read_sample_LINEAR2D_CLAMP_R_FLOAT"},
      {&floats, floats.readCallbacksInt, 16, "read_sample_UNDEFINED_QUAD_INT"},
      {&floats, floats.soa4ReadCallbacks, 16, "soa4_read_sample_PER_LANE_FLOAT"},
      {&floats, floats.soa16ReadCallbacks, 16, "soa16_read_sample_PER_LANE_FLOAT"},
      {&floats, floats.soa4ReadCallbacks, 17, "soa4_read_sample_UNDEFINED_QUAD_INT"},
      {&floats, floats.soa8ReadCallbacks, 20, "soa8_read_sample_UNDEFINED_QUAD_INT"},
      {&floats, floats.transCallbacks, 18, "trans_coord_float_float_CLAMP_TO_EDGE_FALSE_NEAREST"},
      {&floats, floats.transCallbacks, 36, "trans_coord_float_float_NONE_FALSE_LINEAR"},
      {&floats, floats.transCallbacks, 38, "trans_coord_float_float_UNDEFINED"},
      {&floats, floats.transCallbacks, 39, "trans_coord_float_float_REPEAT_TRUE_LINEAR"},
      {&floats, floats.transCallbacks, 0, "trap_function"},
      {&floats, floats.writeCallbacks, 0, "write_sample_R_FLOAT"},
      {&floats, floats.writeCallbacks, 1, "soa4_write_sample_PER_LANE_FLOAT"},
      {&floats, floats.writeCallbacks, 3, "soa16_write_sample_PER_LANE_FLOAT"},
      // Normalised bytes have forms of their own for the unsampled reads.
      {&colours, colours.soa8ReadCallbacks, 16, "soa8_read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT8"},
      {&colours, colours.writeCallbacks, 2, "soa8_write_sample_RGBA_UNORM_INT8"},
      // Signed integers have no structure-of-arrays forms, even where the
      // library defines some: the entries the vector built-ins call still
      // hold a callback that serves them.
      {&signedInts, signedInts.soa4ReadCallbacks, 16, "soa4_read_sample_PER_LANE_FLOAT"},
      {&signedInts, signedInts.soa4ReadCallbacks, 20, "soa4_read_sample_UNDEFINED_QUAD_INT"},
      {&signedInts, signedInts.writeCallbacks, 1, "soa4_write_sample_PER_LANE_FLOAT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nameAt(c.table[c.index]), c.name) << "entry " << c.index;

  // Every entry of every table holds a function of the library.
  for (const ImageAuxRecord* record : {&bytes, &floats, &colours, &signedInts})
    for (void* const* table : {record->transCallbacks, record->readCallbacksInt,
                               record->readCallbacksFloat, record->soa4ReadCallbacks,
                               record->soa8ReadCallbacks, record->soa16ReadCallbacks})
      for (int i = 0; i < 64; ++i)
        EXPECT_NE(nameAt(table[i]), "(null)");
  for (const ImageAuxRecord* record : {&bytes, &floats, &colours, &signedInts})
    for (void* write : record->writeCallbacks)
      EXPECT_NE(nameAt(write), "trap_function");
}

TEST_F(ImageServiceVariant, BuffersAndMissingCallbacksAreRefused) {
  _cl_mem_obj_descriptor buffer{};
  buffer.dim_count = 1;
  buffer.memObjType = CL_MEM_OBJECT_BUFFER;
  buffer.imageAuxData = reinterpret_cast<void*>(0x1);
  ImageAuxRecord record;
  EXPECT_EQ(s_images->CreateImageObject(&buffer, &record), CL_DEV_ERROR_FAIL);
  EXPECT_EQ(buffer.imageAuxData, nullptr);

  _cl_mem_obj_descriptor image{};
  image.dim_count = 2;
  image.dimensions.dim[0] = image.dimensions.dim[1] = 4;
  image.format.image_channel_order = CL_RGBA;
  image.format.image_channel_data_type = CL_UNORM_INT16;
  image.memObjType = CL_MEM_OBJECT_IMAGE2D;
  try {
    s_images->CreateImageObject(&image, &record);
    ADD_FAILURE() << "the fixture has no callbacks for this format";
  } catch (const Exceptions::DeviceBackendExceptionBase& error) {
    EXPECT_STREQ(error.what(), "Internal error. Failed to retreive pointer to function "
                               "read_sample_NEAREST_NO_CLAMP_RGBA_UNORM_INT16");
  }
}

} // namespace
