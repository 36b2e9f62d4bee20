// The back end's entry points and service factory. These cases start and
// stop the back end, so they run in a process of their own (the
// backend_tests_entry_points entry), before anything else started it.

#include "BackendTestSupport.h"

#include "cl_dev_backend_api.h"
#include "compiler/BuiltinLibrary.h"
#include "config/BackendConfiguration.h"
#include "entry/CPUDeviceBackendFactory.h"
#include "entry/LibraryProgramManager.h"
#include "entry/ServiceFactory.h"
#include "services/ImageCallbackLibrary.h"

#include <gtest/gtest.h>
#include <llvm/Support/MemoryBuffer.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

/// Whether every singleton of an initialised back end exists.
bool singletonsPresent() {
  return GetDeviceBackendFactory() && ServiceFactory::GetInstance() &&
         CPUDeviceBackendFactory::GetInstance() && BuiltinModuleManager::GetInstance() &&
         LibraryProgramManager::getInstance() && ImageCallbackManager::GetInstance() &&
         BackendConfiguration::GetInstance();
}

bool singletonsAbsent() {
  return !GetDeviceBackendFactory() && !ServiceFactory::GetInstance() &&
         !CPUDeviceBackendFactory::GetInstance() && !BuiltinModuleManager::GetInstance() &&
         !LibraryProgramManager::getInstance() && !ImageCallbackManager::GetInstance() &&
         !BackendConfiguration::GetInstance();
}

/// Options whose first query fails the way a broken device would.
struct ThrowingOptions : BackendTest::TestOptions {
  const char* GetStringValue(int, const char*) const override {
    throw std::runtime_error("the device cannot answer");
  }
};

TEST(EntryPointsVariant, InitsAreCountedAndTheLastTerminateTearsDown) {
  ASSERT_TRUE(singletonsAbsent());
  BackendTest::TestOptions options;
  ASSERT_EQ(InitDeviceBackend(&options), CL_DEV_SUCCESS);
  ICLDevBackendServiceFactory* factory = GetDeviceBackendFactory();
  ASSERT_EQ(InitDeviceBackend(&options), CL_DEV_SUCCESS);
  EXPECT_EQ(GetDeviceBackendFactory(), factory);
  TerminateDeviceBackend();
  EXPECT_TRUE(singletonsPresent());
  EXPECT_EQ(GetDeviceBackendFactory(), factory);
  TerminateDeviceBackend();
  EXPECT_TRUE(singletonsAbsent());

  // A terminate without an init tears nothing down and leaves the count at
  // -1: the next init starts the back end completely and brings the count
  // to 0, so one terminate tears down again and a second init after a first
  // one starts everything anew. The count stays off for the process, so this
  // runs in a child.
  EXPECT_EXIT(
      {
        TerminateDeviceBackend();
        bool ok = singletonsAbsent();
        ok = ok && InitDeviceBackend(nullptr) == CL_DEV_SUCCESS && singletonsPresent();
        TerminateDeviceBackend();
        ok = ok && singletonsAbsent();
        ok = ok && InitDeviceBackend(nullptr) == CL_DEV_SUCCESS;
        ok = ok && InitDeviceBackend(nullptr) == CL_DEV_SUCCESS && singletonsPresent();
        TerminateDeviceBackend();
        ok = ok && singletonsAbsent() && InitDeviceBackend(nullptr) == CL_DEV_SUCCESS;
        TerminateDeviceBackend();
        TerminateDeviceBackend();
        ok = ok && singletonsAbsent();
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(EntryPointsVariant, AFailedFirstInitIsReportedUntilTheCountIsZero) {
  ThrowingOptions broken;
  BackendTest::TestOptions good;
  EXPECT_EQ(InitDeviceBackend(&broken), CL_DEV_ERROR_FAIL);
  EXPECT_EQ(InitDeviceBackend(&good), CL_DEV_ERROR_FAIL) << "not retried while counted";
  TerminateDeviceBackend();
  TerminateDeviceBackend();
  EXPECT_TRUE(singletonsAbsent());
  ASSERT_EQ(InitDeviceBackend(&good), CL_DEV_SUCCESS);
  EXPECT_TRUE(singletonsPresent());
  TerminateDeviceBackend();
}

TEST(EntryPointsVariant, TheFactoryOffersCompilationAndImagesOnly) {
  BackendTest::TestOptions options;
  ASSERT_EQ(InitDeviceBackend(&options), CL_DEV_SUCCESS);
  ICLDevBackendServiceFactory* factory = GetDeviceBackendFactory();
  ASSERT_TRUE(factory);

  auto* untouched = reinterpret_cast<ICLDevBackendSerializationService*>(0x1);
  EXPECT_EQ(factory->GetSerializationService(&options, &untouched), 0x8000001b);
  EXPECT_EQ(untouched, reinterpret_cast<ICLDevBackendSerializationService*>(0x1));
  EXPECT_EQ(factory->GetSerializationService(&options, nullptr), CL_DEV_INVALID_VALUE);
  EXPECT_EQ(factory->GetCompilationService(&options, nullptr), CL_DEV_INVALID_VALUE);
  EXPECT_FALSE(LibraryProgramManager::getInstance()->GetProgram())
      << "a refused request builds no service";

  ICLDebuggingService* debugging = reinterpret_cast<ICLDebuggingService*>(0x1);
  EXPECT_EQ(factory->GetDebuggingService(&debugging), CL_DEV_ERROR_FAIL);
  EXPECT_EQ(debugging, nullptr);

  ICLDevBackendCompilationService* compilation = nullptr;
  ASSERT_EQ(factory->GetCompilationService(&options, &compilation), CL_DEV_SUCCESS);
  ICLDevBackendImageService* images = nullptr;
  ASSERT_EQ(factory->GetImageService(&options, &images), CL_DEV_SUCCESS);
  EXPECT_EQ(images->GetAuxilarySize(), 3232u);
  images->Release();
  compilation->Release();
  TerminateDeviceBackend();
  EXPECT_TRUE(singletonsAbsent());
}

TEST(EntryPointsVariant, AnImageServiceKeptPastTerminateRefusesNewImages) {
  BackendTest::TestOptions options;
  ASSERT_EQ(InitDeviceBackend(&options), CL_DEV_SUCCESS);
  ICLDevBackendCompilationService* compilation = nullptr;
  ASSERT_EQ(GetDeviceBackendFactory()->GetCompilationService(&options, &compilation),
            CL_DEV_SUCCESS);
  ICLDevBackendImageService* images = nullptr;
  ASSERT_EQ(GetDeviceBackendFactory()->GetImageService(&options, &images), CL_DEV_SUCCESS);
  compilation->Release();
  TerminateDeviceBackend();
  ASSERT_TRUE(singletonsAbsent());

  _cl_mem_obj_descriptor image{};
  image.dim_count = 2;
  image.dimensions.dim[0] = image.dimensions.dim[1] = 4;
  image.format.image_channel_order = CL_RGBA;
  image.format.image_channel_data_type = CL_UNORM_INT8;
  image.memObjType = CL_MEM_OBJECT_IMAGE2D;
  std::vector<char> record(images->GetAuxilarySize());
  EXPECT_EQ(images->CreateImageObject(&image, record.data()), CL_DEV_ERROR_FAIL);
  EXPECT_EQ(image.imageAuxData, nullptr);
  images->Release();
}

} // namespace
