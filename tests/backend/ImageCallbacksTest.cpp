// The image callbacks of the library-kernels program, called through the
// record the image service fills, as compiled image built-ins call them
// (nearest reads and writes with the address of the clamped coordinate, a
// write with whether the coordinate lies in the image): conversions, channel
// orders, borders, filtering and writes outside the image. Image callback
// libraries live for the process, so these cases run in an entry of their
// own (backend_tests_image_callbacks).

#include "ServiceTestSupport.h"

#include "cl_dev_backend_api.h"
#include "services/ImageCallbackService.h"

#include <CL/cl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

// Four 16-byte lanes hold x, y, z and w of a coordinate or the four channels of a colour. The
// function types below must match what a callback is compiled for, because the record's entries
// are cast to them without any check.
typedef float float4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

using NearestTransform = int4 (*)(const void*, float4);
using LinearTransform = float4 (*)(const void*, float4, int4*, int4*);
using PixelReadFloat = float4 (*)(const uint8_t*);
using PixelReadInt = int4 (*)(const uint8_t*);
using BorderReadFloat = float4 (*)(const void*, int4);
using LinearRead = float4 (*)(const void*, int4, int4, float4);
using PixelWriteFloat = void (*)(uint8_t*, float4, int);
using PixelWriteInt = void (*)(uint8_t*, int4, int);

// These values are or-ed into one number that indexes the record's callback tables: bit 0 for
// normalized coordinates, bits 1 to 3 for the addressing mode, then the filter. Nearest, repeat
// and normalized give 0x17. An addressing field of 0 means none.
constexpr int kNearest = 0x10;
constexpr int kLinear = 0x20;
constexpr int kNormalized = 1;
// The addressing modes are values of one field, not flags: or-ing kClampToEdge with kClamp gives
// 6, which is kRepeat.
constexpr int kClampToEdge = 2;
constexpr int kClamp = 4;
constexpr int kRepeat = 6;

/// An image of one format over memory of its own with guard bytes around
/// it, and its record.
struct Image {
  // `sizes` lists the width first, then the height or, for a 1D array, the number of layers. The
  // rows are packed without padding, so a test can find pixel (x, y) at byte (y * width + x) *
  // elementSize of data().
  Image(ICLDevBackendImageService* service, cl_mem_object_type type, cl_channel_order order,
        cl_channel_type dataType, uint32_t elementSize, std::vector<uint32_t> sizes)
      : memory(kGuard * 2, kGuardByte) {
    size_t bytes = elementSize;
    for (uint32_t size : sizes)
      bytes *= size;
    // The vector gets its final size before data() is handed to the descriptor. Resizing it later
    // could move the pixels away from the address given to the service.
    memory.assign(kGuard + bytes + kGuard, kGuardByte);
    descriptor.dim_count = static_cast<cl_uint>(sizes.size());
    // A one-dimensional image gives its width through `buffer_size`; images with more dimensions
    // fill the `dim` array.
    if (sizes.size() == 1)
      descriptor.dimensions.buffer_size = sizes[0];
    else
      for (size_t d = 0; d < sizes.size(); ++d)
        descriptor.dimensions.dim[d] = sizes[d];
    // A 4 by 2 image of 16-byte pixels gets a row pitch of 64. For a 1D array this first pitch is
    // the distance between layers. Dimensions that do not exist get pitch 0.
    descriptor.pitch[0] = sizes.size() > 1 ? size_t(elementSize) * sizes[0] : 0;
    descriptor.pitch[1] = sizes.size() > 2 ? descriptor.pitch[0] * sizes[1] : 0;
    descriptor.format.image_channel_order = order;
    descriptor.format.image_channel_data_type = dataType;
    descriptor.uiElementSize = elementSize;
    descriptor.memObjType = type;
    descriptor.pData = data();
    record = std::make_unique<ImageAuxRecord>();
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is recorded and the test goes on.
    EXPECT_EQ(service->CreateImageObject(&descriptor, record.get()), CL_DEV_SUCCESS);
  }
  uint8_t* data() { return memory.data() + kGuard; }
  // One index walks the front guard forwards and the rear guard backwards from the last byte, so
  // stray writes on either side of the pixels are found.
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (memory[i] != kGuardByte || memory[memory.size() - 1 - i] != kGuardByte)
        return false;
    return true;
  }
  /// The address of the pixel at `c`, each lane clamped to the image, and
  /// whether `c` lies in it, from the record's geometry alone.
  uint8_t* PixelAt(int4 c) const {
    size_t offset = 0;
    for (int lane = 0; lane < 3; ++lane) {
      // Negative lanes are raised to 0 before the cast to unsigned; otherwise -1 would become a
      // huge number and clamp to the far edge. In a 4 by 2 image of 16-byte pixels, (4, 0) becomes
      // (3, 0), at offset 48.
      const uint32_t at = std::min(uint32_t(std::max(c[lane], 0)), record->largestCoordinate[lane]);
      // Lane 0 steps by pixels, lane 1 by the first pitch and lane 2 by the second.
      offset += size_t(at) * (lane == 0 ? record->elementSize : record->pitch[lane - 1]);
    }
    return static_cast<uint8_t*>(record->data) + offset;
  }
  int Inside(int4 c) const {
    for (int lane = 0; lane < 3; ++lane)
      if (uint32_t(c[lane]) > record->largestCoordinate[lane])
        return 0;
    return 1;
  }
  // The callback gets the clamped address together with the inside flag, so the address is within
  // the image even when the coordinate is not; the flag alone tells it to skip the store.
  void WriteF(int4 c, float4 colour) const {
    reinterpret_cast<PixelWriteFloat>(record->writeCallbacks[0])(PixelAt(c), colour, Inside(c));
  }
  // Integer formats take their colour as int4. The float and integer writers share table entry 0,
  // so the image's data type decides which of the two wrappers may be called.
  void WriteI(int4 c, int4 colour) const {
    reinterpret_cast<PixelWriteInt>(record->writeCallbacks[0])(PixelAt(c), colour, Inside(c));
  }
  // Fits the samplers whose read takes a pixel address. Clamp and linear reads have other
  // signatures and must not be called through here.
  float4 ReadF(int sampler, int4 c) const {
    return reinterpret_cast<PixelReadFloat>(record->readCallbacksFloat[sampler])(PixelAt(c));
  }
  int4 ReadI(int sampler, int4 c) const {
    return reinterpret_cast<PixelReadInt>(record->readCallbacksInt[sampler])(PixelAt(c));
  }
  NearestTransform Nearest(int sampler) const {
    return reinterpret_cast<NearestTransform>(record->transCallbacks[sampler]);
  }
  /// A nearest read of the float table through its transform: the border
  /// read of the clamp mode takes the coordinate, the others its pixel.
  float4 Sample(int sampler, float4 coord) const {
    const int4 c = Nearest(sampler)(record.get(), coord);
    // The mask isolates the addressing field and the test is for equality, since kRepeat (6) also
    // contains the bit of kClamp (4). The border read needs the unclamped coordinate to tell that
    // it lies outside.
    if ((sampler & 0xE) == kClamp)
      return reinterpret_cast<BorderReadFloat>(record->readCallbacksFloat[sampler])(record.get(), c);
    return ReadF(sampler, c);
  }

  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0x5C;
  // The record points into this buffer, so it must keep its size and place while the record is in
  // use.
  std::vector<uint8_t> memory;
  _cl_mem_obj_descriptor descriptor{};
  std::unique_ptr<ImageAuxRecord> record;
};

// The session and the image service are created once and shared by the tests of this fixture; each
// test builds its own images.
class ImageCallbacksVariant : public testing::Test {
protected:
  static void SetUpTestSuite() {
    s_session = new BackendTest::ServiceSession();
    BackendTest::TestOptions options;
    ASSERT_EQ(GetDeviceBackendFactory()->GetImageService(&options, &s_images), CL_DEV_SUCCESS);
  }
  static void TearDownTestSuite() {
    // The service is released before the session it was obtained under is deleted. The pointer is
    // still null if set-up did not obtain a service.
    if (s_images)
      s_images->Release();
    delete s_session;
  }
  static BackendTest::ServiceSession* s_session;
  static ICLDevBackendImageService* s_images;
};

BackendTest::ServiceSession* ImageCallbacksVariant::s_session = nullptr;
ICLDevBackendImageService* ImageCallbacksVariant::s_images = nullptr;


// Halves show the rounding: 0.5 * 255 = 127.5 is stored as 0x80, and 0.5 * 127 = 63.5 as 0x40. The
// sRGB value 0.003 lies on the linear part of the curve: 0.003 * 12.92 * 255 is about 9.9, stored
// as 10, while alpha stays linear. 65520 is halfway between the largest half, 65504, and 65536, so
// it rounds to infinity.
TEST_F(ImageCallbacksVariant, WritesConvertAndSaturateAsTheStandardRequires) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct FloatCase {
    const char* name;
    cl_channel_order order;
    cl_channel_type type;
    uint32_t elementSize;
    float4 colour;
    // The expected bytes are in memory order, low byte first for the 16-bit types: 0x8000 is
    // listed as 0x00, 0x80.
    std::vector<uint8_t> bytes;
  } floatCases[] = {
      {"RGBA unorm8", CL_RGBA, CL_UNORM_INT8, 4, {1, 0.5f, 0, 1}, {0xFF, 0x80, 0x00, 0xFF}},
      {"BGRA unorm8", CL_BGRA, CL_UNORM_INT8, 4, {1, 0.5f, 0, 1}, {0x00, 0x80, 0xFF, 0xFF}},
      {"ARGB unorm8", CL_ARGB, CL_UNORM_INT8, 4, {1, 0.5f, 0, 0.25f}, {0x40, 0xFF, 0x80, 0x00}},
      {"snorm8", CL_RGBA, CL_SNORM_INT8, 4, {-2, 2, 0.5f, 0}, {0x80, 0x7F, 0x40, 0x00}},
      {"sRGBA", CL_sRGBA, CL_UNORM_INT8, 4, {0.003f, 1, 2, 0.5f}, {10, 0xFF, 0xFF, 0x80}},
      {"NaN in a normalised type", CL_RGBA, CL_UNORM_INT8, 4, {nan, -1, 1.5f, nan}, {0, 0, 0xFF, 0}},
      {"half 65520 is infinity", CL_R, CL_HALF_FLOAT, 2, {65520.0f, 0, 0, 0}, {0x00, 0x7C}},
      {"unorm16", CL_RG, CL_UNORM_INT16, 4, {1, 0.5f, 0, 0}, {0xFF, 0xFF, 0x00, 0x80}},
      {"A keeps alpha", CL_A, CL_UNORM_INT8, 1, {1, 1, 1, 0.5f}, {0x80}},
      {"RA", CL_RA, CL_UNORM_INT8, 2, {1, 0, 0, 0.5f}, {0xFF, 0x80}},
  };
  for (const FloatCase& c : floatCases) {
    SCOPED_TRACE(c.name);
    Image image(s_images, CL_MEM_OBJECT_IMAGE2D, c.order, c.type, c.elementSize, {2, 2});
    // Pixel (1, 1) is the last of the four, so a store wider than the pixel would run into the
    // rear guard.
    image.WriteF(int4{1, 1, 0, 0}, c.colour);
    EXPECT_EQ(0, std::memcmp(image.data() + 3 * c.elementSize, c.bytes.data(), c.bytes.size()));
    EXPECT_TRUE(image.GuardsIntact());
  }

  struct IntCase {
    const char* name;
    cl_channel_type type;
    uint32_t elementSize;
    int4 colour;
    // For unsigned types the colour lanes count as unsigned bits: INT32_MIN is 2147483648 and
    // saturates to the maximum rather than to 0.
    std::vector<int64_t> values;
  } intCases[] = {
      {"signed 8", CL_SIGNED_INT8, 4, {-200, 200, 5, -5}, {-128, 127, 5, -5}},
      {"unsigned 8", CL_UNSIGNED_INT8, 4, {300, 70000, INT32_MIN, 5}, {255, 255, 255, 5}},
      {"unsigned 16", CL_UNSIGNED_INT16, 8, {300, 70000, INT32_MIN, 5}, {300, 65535, 65535, 5}},
      {"signed 16", CL_SIGNED_INT16, 8, {-40000, 40000, 7, -7}, {-32768, 32767, 7, -7}},
  };
  for (const IntCase& c : intCases) {
    SCOPED_TRACE(c.name);
    Image image(s_images, CL_MEM_OBJECT_IMAGE1D, CL_RGBA, c.type, c.elementSize, {3});
    image.WriteI(int4{2, 0, 0, 0}, c.colour);
    const uint8_t* p = image.data() + 2 * c.elementSize;
    for (int i = 0; i < 4; ++i) {
      // Each channel is widened to 64 bits so that signed and unsigned types can be compared with
      // the same table of expected values.
      int64_t stored = 0;
      switch (c.type) {
      case CL_SIGNED_INT8: stored = reinterpret_cast<const int8_t*>(p)[i]; break;
      case CL_UNSIGNED_INT8: stored = p[i]; break;
      case CL_SIGNED_INT16: stored = reinterpret_cast<const int16_t*>(p)[i]; break;
      default: stored = reinterpret_cast<const uint16_t*>(p)[i]; break;
      }
      EXPECT_EQ(c.values[i], stored) << "channel " << i;
    }
    // Read back through the integer table, unsigned values as their bits.
    const int4 back = image.ReadI(kNearest, int4{2, 0, 0, 0});
    EXPECT_EQ(c.values[0], c.type == CL_UNSIGNED_INT8 || c.type == CL_UNSIGNED_INT16
                               ? int64_t(uint32_t(back[0]))
                               : int64_t(back[0]));
  }
}

// Missing colour channels read as 0 and missing alpha as 1; intensity fills all four lanes,
// luminance the three colours. In snorm8 both 0x80 (-128) and 0x81 (-127) read as -1, because -128
// / 127 is clamped. The comparison is exact, so 0x80 in unorm8 must give the float nearest to 128
// / 255.
TEST_F(ImageCallbacksVariant, ReadsNormaliseAndMapChannels) {
  struct Case {
    const char* name;
    cl_channel_order order;
    cl_channel_type type;
    std::vector<uint8_t> bytes;
    float4 expected;
  } cases[] = {
      {"unorm8 ends", CL_RGBA, CL_UNORM_INT8, {0xFF, 0x00, 0x80, 0xFF}, {1, 0, 128 / 255.0f, 1}},
      {"snorm8 ends", CL_RGBA, CL_SNORM_INT8, {0x80, 0x81, 0x7F, 0x00}, {-1, -1, 1, 0}},
      {"R", CL_R, CL_UNORM_INT8, {0xFF}, {1, 0, 0, 1}},
      {"A", CL_A, CL_UNORM_INT8, {0xFF}, {0, 0, 0, 1}},
      {"RA", CL_RA, CL_UNORM_INT8, {0xFF, 0x00}, {1, 0, 0, 0}},
      {"intensity", CL_INTENSITY, CL_UNORM_INT8, {0xFF}, {1, 1, 1, 1}},
      {"luminance", CL_LUMINANCE, CL_UNORM_INT8, {0x00}, {0, 0, 0, 1}},
      {"BGRA", CL_BGRA, CL_UNORM_INT8, {0xFF, 0x00, 0x00, 0x00}, {0, 0, 1, 0}},
      {"ARGB", CL_ARGB, CL_UNORM_INT8, {0xFF, 0x00, 0x00, 0x00}, {0, 0, 0, 1}},
      {"half", CL_R, CL_HALF_FLOAT, {0x00, 0x3C}, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t size = static_cast<uint32_t>(c.bytes.size());
    // The image is a single pixel whose size is the number of bytes listed, so coordinate 0.5
    // selects pixel 0.
    Image image(s_images, CL_MEM_OBJECT_IMAGE2D, c.order, c.type, size, {1, 1});
    std::memcpy(image.data(), c.bytes.data(), size);
    const float4 got = image.Sample(kNearest, float4{0.5f, 0.5f, 0, 0});
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(c.expected[i], got[i]) << "channel " << i;
  }

  // Every sRGB code reads back linear; encoded again it is the code.
  Image srgb(s_images, CL_MEM_OBJECT_IMAGE1D, CL_sRGBA, CL_UNORM_INT8, 4, {256});
  for (int code = 0; code < 256; ++code)
    for (int i = 0; i < 4; ++i)
      srgb.data()[code * 4 + i] = uint8_t(code);
  for (int code = 0; code < 256; ++code) {
    const float4 linear = srgb.ReadF(kNearest, int4{code, 0, 0, 0});
    const double c = linear[0];
    // The encoding is computed here in double precision, independently of the callbacks. Codes up
    // to 10 fall on the linear part, higher ones on the power curve. A difference under half a
    // code still rounds to the original code.
    const double encoded =
        c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    EXPECT_NEAR(encoded * 255.0, code, 0.5) << code;
    EXPECT_EQ(code / 255.0f, linear[3]) << "alpha stays linear";
  }
}

TEST_F(ImageCallbacksVariant, SamplersAddressFilterAndNeverLeaveTheImage) {
  // A 4×2 RGBA float image whose red channel is x + 10·y.
  Image image(s_images, CL_MEM_OBJECT_IMAGE2D, CL_RGBA, CL_FLOAT, 16, {4, 2});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const float texel[4] = {float(x + 10 * y), 0, 0, 1};
      std::memcpy(image.data() + (y * 4 + x) * 16, texel, 16);
    }
  const float huge = 1e30f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int sampler;
    float4 coord;
    float4 expected;
  } cases[] = {
      {"none, unnormalized", kNearest, {2.5f, 1.5f, 0, 0}, {12, 0, 0, 1}},
      {"clamp to edge", kNearest | kClampToEdge, {-3, 7, 0, 0}, {10, 0, 0, 1}},
      {"clamp: border with alpha", kNearest | kClamp, {-0.5f, 0.5f, 0, 0}, {0, 0, 0, 0}},
      {"clamp: inside", kNearest | kClamp, {3.5f, 0.5f, 0, 0}, {3, 0, 0, 1}},
      {"normalized", kNearest | kNormalized, {0.9f, 0.9f, 0, 0}, {13, 0, 0, 1}},
      {"repeat", kNearest | kRepeat | kNormalized, {1.3f, -0.25f, 0, 0}, {11, 0, 0, 1}},
      {"mirrored repeat", kNearest | 8 | kNormalized, {-0.1f, 1.2f, 0, 0}, {10, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float4 got = image.Sample(c.sampler, c.coord);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(c.expected[i], got[i]) << "channel " << i;
  }

  // Bilinear between (1,0), (2,0), (1,1), (2,1) at a quarter and a half.
  const int linear = kLinear | kClampToEdge;
  const auto transform = reinterpret_cast<LinearTransform>(image.record->transCallbacks[linear]);
  const auto read = reinterpret_cast<LinearRead>(image.record->readCallbacksFloat[linear]);
  int4 i0 = {}, i1 = {};
  // Texel centres lie at halves, so 1.75 - 0.5 = 1.25 selects columns 1 and 2 with weight 0.25,
  // and 1.0 - 0.5 selects rows 0 and 1 with weight 0.5. Red is then 1.25 + 10 * 0.5 = 6.25.
  const float4 fraction = transform(image.record.get(), float4{1.75f, 1.0f, 0, 0}, &i0, &i1);
  const float4 blended = read(image.record.get(), i0, i1, fraction);
  EXPECT_NEAR(1.25f + 5.0f, blended[0], 1e-5f);
  EXPECT_FLOAT_EQ(1.0f, blended[3]);

  // Undefined coordinates read something of the image and write nothing
  // outside it.
  for (float4 coord : {float4{huge, -huge, 0, 0}, float4{nan, nan, 0, 0},
                       float4{-huge, huge, huge, 0}}) {
    for (int sampler : {kNearest, kNearest | kNormalized, kNearest | kRepeat,
                        kNearest | kClamp, linear, kLinear, kLinear | kClamp}) {
      // Linear samplers share one read signature, clamp included, so they need no separate border
      // case. The values read are discarded, since none is defined for these coordinates.
      if (sampler & kLinear) {
        auto t = reinterpret_cast<LinearTransform>(image.record->transCallbacks[sampler]);
        auto r = reinterpret_cast<LinearRead>(image.record->readCallbacksFloat[sampler]);
        int4 a = {}, b = {};
        const float4 f = t(image.record.get(), coord, &a, &b);
        r(image.record.get(), a, b, f);
      } else {
        image.Sample(sampler, coord);
      }
    }
    // The transform may yield any coordinate here, so this write may change a pixel of the image;
    // the guards are checked further down.
    image.WriteF(image.Nearest(kNearest)(image.record.get(), coord), float4{7});
  }
  // A write told its coordinate lies outside leaves the pixel it is given
  // (that of the clamped coordinate) alone.
  const std::vector<uint8_t> before = image.memory;
  // These step past the width, past the height, below zero and past the single slice. Each clamps
  // to a real pixel, and no texel written above has red 7, so an ignored flag would show.
  for (int4 outside : {int4{4, 0, 0, 0}, int4{0, 2, 0, 0}, int4{-1, 0, 0, 0}, int4{0, 0, 1, 0}})
    image.WriteF(outside, float4{7});
  EXPECT_EQ(before, image.memory);
  EXPECT_TRUE(image.GuardsIntact());

  // The border of an order without alpha is opaque black.
  Image red(s_images, CL_MEM_OBJECT_IMAGE2D, CL_R, CL_UNORM_INT8, 1, {2, 2});
  const float4 border = red.Sample(kNearest | kClamp, float4{-1, -1, 0, 0});
  EXPECT_EQ(1.0f, border[3]);
  EXPECT_EQ(0.0f, border[0]);
}

// The second lane of the coordinate selects the layer. Pixel (1, 2) is at byte 2 * 2 + 1 = 5 and
// holds 21; layer 9 clamps to 2 and reads the same byte.
TEST_F(ImageCallbacksVariant, ArrayLayersAreAddressedAndClamped) {
  // Three layers of 2×1 R/UNSIGNED_INT8 pixels holding 10·layer + x.
  Image layers(s_images, CL_MEM_OBJECT_IMAGE1D_ARRAY, CL_R, CL_UNSIGNED_INT8, 1, {2, 3});
  for (int layer = 0; layer < 3; ++layer)
    for (int x = 0; x < 2; ++x)
      layers.data()[layer * 2 + x] = uint8_t(10 * layer + x);
  EXPECT_EQ(21, layers.ReadI(kNearest, int4{1, 2, 0, 0})[0]);
  EXPECT_EQ(21, layers.ReadI(kNearest, int4{1, 9, 0, 0})[0]) << "layer clamped";
  // Layer 3 clamps to layer 2, so the address passed is that of byte 4, which must keep its 20.
  layers.WriteI(int4{0, 3, 0, 0}, int4{99});
  EXPECT_NE(99, layers.data()[4]) << "a layer past the last is outside";
  EXPECT_TRUE(layers.GuardsIntact());
  // The same write to an existing layer does reach memory, at byte 1 * 2 + 0 = 2, which shows that
  // the refusal above came from the layer.
  layers.WriteI(int4{0, 1, 0, 0}, int4{99});
  EXPECT_EQ(99, layers.data()[2]);
}

} // namespace
