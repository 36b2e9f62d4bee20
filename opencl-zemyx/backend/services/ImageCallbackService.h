#pragma once

#include "cl_dev_backend_api.h"
#include "services/ImageCallbackLibrary.h"

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend {

class ICompilerConfig;

/// The auxiliary record of one image, which compiled image built-ins and the
/// callbacks read: geometry, format and the callback tables chosen for it.
struct ImageAuxRecord {
  uint32_t dimCount;      ///< array images count one dimension less
  uint32_t reserved0;
  uint64_t pitch[2];      ///< row pitch (2 and more dimensions), slice pitch (3)
  uint32_t channelOrder;
  uint32_t channelType;
  void* data;
  uint32_t elementSize;
  uint32_t reserved1;
  void* transCallbacks[64];       ///< coordinate transforms by sampler value
  void* readCallbacksInt[64];     ///< reads of integer images by sampler value
  void* readCallbacksFloat[64];   ///< reads of other images by sampler value
  void* soa4ReadCallbacks[64];
  void* soa8ReadCallbacks[64];
  void* soa16ReadCallbacks[64];
  void* writeCallbacks[4];        ///< 1, 4, 8 and 16 work-items
  uint32_t largestCoordinate[4];  ///< size - 1 per dimension
  uint32_t size[4];
  uint32_t elementSizeCopy;
  uint32_t rowPitch32;            ///< 0 for 1D and 1D-array images
  uint32_t slicePitch32;          ///< 0 for 2D-array images
  uint32_t reserved2;
  float sizeAsFloat[4];
  int32_t arraySize;              ///< -1 for images that are no arrays
  uint32_t dimMask;               ///< 4 bits per dimension
  uint8_t reserved3[8];
};
static_assert(sizeof(ImageAuxRecord) == 3232);
static_assert(offsetof(ImageAuxRecord, transCallbacks) == 48);
static_assert(offsetof(ImageAuxRecord, readCallbacksInt) == 560);
static_assert(offsetof(ImageAuxRecord, readCallbacksFloat) == 1072);
static_assert(offsetof(ImageAuxRecord, soa4ReadCallbacks) == 1584);
static_assert(offsetof(ImageAuxRecord, soa8ReadCallbacks) == 2096);
static_assert(offsetof(ImageAuxRecord, soa16ReadCallbacks) == 2608);
static_assert(offsetof(ImageAuxRecord, writeCallbacks) == 3120);
static_assert(offsetof(ImageAuxRecord, largestCoordinate) == 3152);
static_assert(offsetof(ImageAuxRecord, size) == 3168);
static_assert(offsetof(ImageAuxRecord, elementSizeCopy) == 3184);
static_assert(offsetof(ImageAuxRecord, rowPitch32) == 3188);
static_assert(offsetof(ImageAuxRecord, slicePitch32) == 3192);
static_assert(offsetof(ImageAuxRecord, sizeAsFloat) == 3200);
static_assert(offsetof(ImageAuxRecord, arraySize) == 3216);
static_assert(offsetof(ImageAuxRecord, dimMask) == 3220);

/// Image formats the device supports and the auxiliary records of its
/// images. Creating services and image objects is serialised by the device.
class ImageCallbackService : public ICLDevBackendImageService {
public:
  /// Loads (with `loadLibrary`) the callback library of the configured
  /// processor; the library-kernels program must exist.
  ImageCallbackService(const ICompilerConfig& config, bool loadLibrary);

  size_t GetAuxilarySize() const override { return sizeof(ImageAuxRecord); }
  /// Fills `auxiliary` (an ImageAuxRecord) for the image and stores it in the
  /// descriptor; 0x80000000 and a null record for a buffer. A callback the
  /// library lacks throws.
  cl_dev_err_code CreateImageObject(_cl_mem_obj_descriptor* descriptor,
                                    void* auxiliary) const override;
  cl_dev_err_code DeleteImageObject(_cl_mem_obj_descriptor* descriptor,
                                    void** auxiliary) const override;
  /// The formats of the access the flags ask for (read-write, write-only,
  /// read-only or kernel read-and-write) and image type; null, with `count`
  /// untouched, for any other access.
  const cl_image_format* GetSupportedImageFormats(unsigned int* count, unsigned int imageType,
                                                  size_t flags) override;
  void Release() override { delete this; }

private:
  const Utils::CPUDetect* m_pCPUDetect;
};

} // namespace Zemyx::OpenCL::DeviceBackend
