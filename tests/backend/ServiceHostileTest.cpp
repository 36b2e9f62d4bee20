// The compile service against damaged cached executables and against many
// threads building at once on TBB workers.

#include "ServiceTestSupport.h"
#include "TsanAnnotations.h"

#include "elf/CElfReader.h"
#include "kernel/Kernel.h"

#include <gtest/gtest.h>
#include <llvm/Object/ELF.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::BitcodeOf;
using BackendTest::FillKernel;
using BackendTest::FillVariant;
using BackendTest::ServiceSession;
using BackendTest::SpirModule;

namespace {

std::string buildRoadBinary(ServiceSession& session) {
  auto built = session.Build(BitcodeOf(BackendTest::ReadFixture("build_road.ll")));
  EXPECT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  return ServiceSession::Binary(built.program);
}

// Any changed byte, or a container cut anywhere, fails the checksum: the
// bytes are refused before anything in them is read. Bytes that no longer
// start like an ELF image pass the check and are refused by CreateProgram.
TEST(ServiceHostile, DamagedCachedExecutablesAreRefusedWhole) {
  ServiceSession session;
  const std::string binary = buildRoadBinary(session);
  ASSERT_FALSE(binary.empty());
  std::vector<std::pair<std::string, std::string>> damaged;
  for (size_t at = 0; at < binary.size(); at += 1 + at / 64) {
    std::string flipped = binary;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    damaged.emplace_back("byte " + std::to_string(at) + " changed", flipped);
  }
  for (size_t size = 1; size < binary.size(); size += 1 + size / 16)
    damaged.emplace_back("cut to " + std::to_string(size), binary.substr(0, size));
  damaged.emplace_back("one byte more", binary + "x");
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    const bool elf = bytes.size() >= 4 && bytes.compare(0, 4, "\x7f" "ELF") == 0;
    EXPECT_EQ(session->CheckProgramBinary(bytes.data(), bytes.size()),
              elf ? CL_DEV_INVALID_BINARY : CL_DEV_SUCCESS);
    ICLDevBackendProgram_* program = nullptr;
    const cl_dev_err_code created = session->CreateProgram(bytes.data(), bytes.size(), &program);
    EXPECT_NE(created, CL_DEV_SUCCESS);
    if (program)
      session->ReleaseProgram(program);
  }
}

// A serialized program whose every word in turn reads as all ones (huge
// counts, sizes and lengths) under a valid checksum: each build fails with a
// reason or succeeds, and nothing reads past the section.
TEST(ServiceHostile, SerializedProgramsWithHugeFieldsFailTheirBuild) {
  ServiceSession session;
  const std::string binary = buildRoadBinary(session);
  ASSERT_FALSE(binary.empty());
  const std::string meta = *BackendTest::ReadContainer(binary)->Section(".ocl.meta");
  for (size_t at = 0; at + 4 <= meta.size(); ++at) {
    SCOPED_TRACE("all ones at " + std::to_string(at));
    std::string changed = meta;
    std::memset(changed.data() + at, 0xFF, 4);
    auto built = session.Build(BackendTest::RewriteContainer(binary, {{".ocl.meta", changed}}));
    ASSERT_EQ(built.created, CL_DEV_SUCCESS);
    if (built.built != CL_DEV_SUCCESS) {
      EXPECT_FALSE(built.log.empty());
    }
  }
}

// The object of a cached executable damaged under a valid checksum (a
// container rewritten by a tool, or made by hand): every reload either
// fails with a reason or builds; nothing reads or writes outside the object.
// The code is not run. Every byte of the unwind records and of their
// relocations is damaged in turn: the unwinder reads those records whenever
// anything in the process unwinds (each failed build here throws), and again
// when the program is released.
TEST(ServiceHostile, DamagedObjectsUnderAValidChecksumFailTheirBuild) {
  ServiceSession session;
  const std::string binary = buildRoadBinary(session);
  ASSERT_FALSE(binary.empty());
  const std::string object = *BackendTest::ReadContainer(binary)->Section(".ocl.obj");
  std::vector<std::pair<size_t, size_t>> unwind;
  {
    auto file = llvm::object::ELF64LEFile::create(llvm::StringRef(object.data(), object.size()));
    ASSERT_TRUE(!!file);
    auto sections = file->sections();
    ASSERT_TRUE(!!sections);
    for (const auto& section : *sections)
      if (auto name = file->getSectionName(section);
          name && (*name == ".eh_frame" || *name == ".rela.eh_frame"))
        unwind.emplace_back(section.sh_offset, section.sh_offset + section.sh_size);
    ASSERT_EQ(unwind.size(), 2u);
  }
  auto inUnwindRecords = [&unwind](size_t at) {
    return std::any_of(unwind.begin(), unwind.end(),
                       [at](auto range) { return at >= range.first && at < range.second; });
  };
  std::vector<std::pair<std::string, std::string>> damaged;
  for (size_t at = 0; at < object.size(); at += inUnwindRecords(at) ? 1 : 1 + at / 48) {
    std::string changed = object;
    changed[at] = static_cast<char>(changed[at] ^ 0xA5);
    damaged.emplace_back("byte " + std::to_string(at) + " changed", changed);
    std::memset(changed.data() + at, 0xFF, std::min<size_t>(4, object.size() - at));
    damaged.emplace_back("all ones at " + std::to_string(at), changed);
  }
  for (size_t size = 0; size < object.size(); size += 1 + size / 8)
    damaged.emplace_back("cut to " + std::to_string(size), object.substr(0, size));
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    auto built = session.Build(BackendTest::RewriteContainer(binary, {{".ocl.obj", bytes}}));
    ASSERT_EQ(built.created, CL_DEV_SUCCESS);
    if (built.built != CL_DEV_SUCCESS) {
      EXPECT_FALSE(built.log.empty());
    }
  }
}

/// `image` with its checksum computed afresh: the damage passes the checksum
/// and reaches every reader behind it.
std::string Resummed(std::string image) {
  const auto sum = CLElfLib::ComputeImageChecksum(image.data(), image.size());
  std::memcpy(image.data() + CLElfLib::ChecksumOffset, sum.data(), sum.size());
  return image;
}

/// Where the next test states TBB's hand-offs to ThreadSanitizer.
int g_reloadsLaunched = 0;
int g_reloadsDone = 0;

// A cached executable damaged in every region under a valid checksum (a
// rewritten container: header, section table, names, serialized program,
// object, version) or with one of its sections cut short, reloaded by four
// services on TBB workers at once: every reload is refused, fails its build
// with a reason, or builds; none takes the process down, and the intact
// binary still reloads and runs between them. The bitcode stays whole: LLVM's
// reader is not hardened, and the framework has a bounded child check the
// bitcode of an application's container before any device sees it.
TEST(ServiceHostile, DamagedCachedExecutablesReloadFromManyThreadsAtOnce) {
  ServiceSession first;
  const std::string binary = buildRoadBinary(first);
  ASSERT_FALSE(binary.empty());
  size_t irBegin = 0, irEnd = 0;
  {
    auto file = llvm::object::ELF64LEFile::create(llvm::StringRef(binary.data(), binary.size()));
    ASSERT_TRUE(!!file);
    auto sections = file->sections();
    ASSERT_TRUE(!!sections);
    for (const auto& section : *sections)
      if (auto name = file->getSectionName(section); name && *name == ".ocl.ir") {
        irBegin = section.sh_offset;
        irEnd = section.sh_offset + section.sh_size;
      }
    ASSERT_LT(irBegin, irEnd);
  }
  auto inChecksumOrBitcode = [&](size_t at) {
    return (at >= CLElfLib::ChecksumOffset &&
            at < CLElfLib::ChecksumOffset + CLElfLib::ChecksumSize) ||
           (at >= irBegin && at < irEnd);
  };
  std::vector<std::string> damaged;
  for (size_t at = 0; at < binary.size(); at += 1 + at / 96) {
    if (inChecksumOrBitcode(at))
      continue;
    std::string flipped = binary;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    damaged.push_back(Resummed(flipped));
    if (damaged.size() % 16 == 1)
      damaged.push_back(binary);
  }
  const std::optional<BackendTest::Container> container = BackendTest::ReadContainer(binary);
  ASSERT_TRUE(container);
  for (const auto& [name, bytes] : container->sections)
    for (size_t size : {size_t(0), size_t(1), size_t(3), bytes.size() / 2, bytes.size() - 1})
      if (size < bytes.size() && name != ".ocl.ir")
        damaged.push_back(BackendTest::RewriteContainer(binary, {{name, bytes.substr(0, size)}}));

  constexpr int kServices = 4;
  std::vector<std::unique_ptr<ServiceSession>> sessions;
  for (int i = 0; i < kServices; ++i)
    sessions.push_back(std::make_unique<ServiceSession>());
  struct Outcome {
    ICLDevBackendProgram_* program = nullptr;
    cl_dev_err_code created = 1, built = 1, finalized = 1;
    std::string log;
  };
  std::vector<Outcome> outcomes(damaged.size());
  tbb::task_arena arena(8);
  arena.execute([&] {
    const auto body = [&](size_t index) {
      ZEMYX_TSAN_ACQUIRE(&g_reloadsLaunched);
      Outcome& outcome = outcomes[index];
      ICLDevBackendCompilationService* service = sessions[index % kServices]->Get();
      const std::string& bytes = damaged[index];
      service->CheckProgramBinary(bytes.data(), bytes.size());
      outcome.created = service->CreateProgram(bytes.data(), bytes.size(), &outcome.program);
      if (outcome.created == CL_DEV_SUCCESS) {
        outcome.built = service->BuildProgram(outcome.program, nullptr, "");
        outcome.log = outcome.program->GetBuildLog() ? outcome.program->GetBuildLog() : "";
        // Only the intact binary runs (afterwards: the runner's helper runs one
        // range at a time); damaged code may do anything.
        if (outcome.built == CL_DEV_SUCCESS && bytes == binary)
            outcome.finalized = service->FinalizeProgram(outcome.program);
      }
      ZEMYX_TSAN_RELEASE(&g_reloadsDone);
    };
    ZEMYX_TSAN_RELEASE(&g_reloadsLaunched);
    tbb::parallel_for(size_t(0), damaged.size(), body);
  });
  ZEMYX_TSAN_ACQUIRE(&g_reloadsDone);
  size_t refused = 0;
  for (size_t i = 0; i < damaged.size(); ++i) {
    const Outcome& outcome = outcomes[i];
    SCOPED_TRACE(i);
    if (damaged[i] == binary) {
      EXPECT_EQ(outcome.built, CL_DEV_SUCCESS) << outcome.log;
      EXPECT_EQ(outcome.log, "Reload Program Binary Object.");
      ASSERT_EQ(outcome.finalized, CL_DEV_SUCCESS);
      EXPECT_EQ(ServiceSession::RunFill(outcome.program, "k", 32, 8), BackendTest::OneUpTo(32));
    } else if (outcome.created != CL_DEV_SUCCESS || outcome.built != CL_DEV_SUCCESS) {
      ++refused;
      if (outcome.created == CL_DEV_SUCCESS) {
        EXPECT_FALSE(outcome.log.empty());
      }
    }
    if (outcome.program)
      (*sessions[i % kServices])->ReleaseProgram(outcome.program);
  }
  // Most damage is caught; a flipped byte nothing reads builds.
  EXPECT_GT(refused, 0u);
}

// A program lives in the LLVM context of the thread that parsed and built
// it, and the application may drop its last reference on any thread. One
// thread builds programs and goes on parsing new ones while another thread
// releases the built ones: each release, which destroys a module in the
// builder's context, must be ordered against the builder's use of that
// context (ThreadSanitizer checks the order).
TEST(ServiceHostile, ProgramsReleasedOnAnotherThreadLeaveTheirBuildersContextAlone) {
  constexpr int kBuilt = 16;
  constexpr int kParsed = 48;
  ServiceSession session;
  ICLDevBackendCompilationService* service = session.Get();
  // Debug records give the modules metadata that their destruction rewrites
  // in the context.
  const std::string bitcode = BitcodeOf(BackendTest::ReadFixture("debug_xderef.ll"));
  std::vector<ICLDevBackendProgram_*> built(kBuilt, nullptr);
  std::vector<ICLDevBackendProgram_*> parsed(kParsed, nullptr);
  std::mutex handOff;
  std::condition_variable ready;
  bool allBuilt = false;
  std::atomic<int> failures{0};
  std::thread builder([&] {
    for (ICLDevBackendProgram_*& program : built)
      if (service->CreateProgram(bitcode.data(), bitcode.size(), &program) != CL_DEV_SUCCESS ||
          service->BuildProgram(program, nullptr, "") != CL_DEV_SUCCESS)
        ++failures;
    {
      std::lock_guard<std::mutex> guard(handOff);
      allBuilt = true;
    }
    ready.notify_one();
    // Parsed while the other thread releases what was built here.
    for (ICLDevBackendProgram_*& program : parsed)
      if (service->CreateProgram(bitcode.data(), bitcode.size(), &program) != CL_DEV_SUCCESS)
        ++failures;
  });
  std::thread releaser([&] {
    std::unique_lock<std::mutex> guard(handOff);
    if (!ready.wait_for(guard, std::chrono::seconds(60), [&] { return allBuilt; })) {
      ++failures;
      return;
    }
    guard.unlock();
    for (ICLDevBackendProgram_* program : built)
      service->ReleaseProgram(program);
  });
  builder.join();
  releaser.join();
  EXPECT_EQ(0, failures.load());
  for (ICLDevBackendProgram_* program : parsed)
    service->ReleaseProgram(program);
}

/// Where the next test states TBB's hand-offs to ThreadSanitizer.
int g_buildsLaunched = 0;
int g_buildsDone = 0;

// Services on TBB workers build, reload and run programs at once: each
// service builds one program at a time, the services run side by side.
TEST(ServiceHostile, ManyThreadsBuildAndReloadAtOnce) {
  constexpr int kServices = 4;
  constexpr int kBuildsPerService = 6;
  const std::string bitcode = BitcodeOf(SpirModule(
      FillKernel("k", "#0") + FillVariant("k_v4", "") +
          "attributes #0 = { \"vectorized_kernel\"=\"k_v4\" \"vectorized_width\"=\"4\" }\n",
      {"k"}));
  std::vector<std::unique_ptr<ServiceSession>> sessions;
  for (int i = 0; i < kServices; ++i)
    sessions.push_back(std::make_unique<ServiceSession>());
  std::string binary;
  {
    auto first = sessions[0]->Build(bitcode);
    ASSERT_EQ(first.built, CL_DEV_SUCCESS) << first.log;
    binary = ServiceSession::Binary(first.program);
  }
  struct Outcome {
    ICLDevBackendProgram_* program = nullptr;
    int service = 0;
    bool reload = false;
    cl_dev_err_code created = 1, built = 1, finalized = 1;
    std::string log;
  };
  std::vector<Outcome> outcomes(kServices * kBuildsPerService);
  // TBB hands the builds to its workers without ThreadSanitizer seeing it:
  // stated on globals, which a build reaches without reading a capture.
  tbb::task_arena arena(8);
  arena.execute([&] {
    const auto body = [&](int index) {
      ZEMYX_TSAN_ACQUIRE(&g_buildsLaunched);
      Outcome& outcome = outcomes[index];
      outcome.reload = index % 3 == 2;
      outcome.service = index % kServices;
      ICLDevBackendCompilationService* service = sessions[outcome.service]->Get();
      const std::string& bytes = outcome.reload ? binary : bitcode;
      outcome.created = service->CreateProgram(bytes.data(), bytes.size(), &outcome.program);
      if (outcome.created == CL_DEV_SUCCESS) {
        outcome.built = service->BuildProgram(outcome.program, nullptr, "");
        outcome.log = outcome.program->GetBuildLog() ? outcome.program->GetBuildLog() : "";
        if (outcome.built == CL_DEV_SUCCESS)
          outcome.finalized = service->FinalizeProgram(outcome.program);
      }
      ZEMYX_TSAN_RELEASE(&g_buildsDone);
    };
    ZEMYX_TSAN_RELEASE(&g_buildsLaunched);
    tbb::parallel_for(0, kServices * kBuildsPerService, body);
  });
  ZEMYX_TSAN_ACQUIRE(&g_buildsDone);
  for (const Outcome& outcome : outcomes) {
    ASSERT_EQ(outcome.created, CL_DEV_SUCCESS);
    EXPECT_EQ(outcome.built, CL_DEV_SUCCESS) << outcome.log;
    EXPECT_EQ(outcome.log, outcome.reload
                               ? "Reload Program Binary Object."
                               : "Kernel \"k\" was successfully vectorized (4)\nDone.");
    ASSERT_EQ(outcome.finalized, CL_DEV_SUCCESS);
    EXPECT_EQ(ServiceSession::RunFill(outcome.program, "k", 64, 8), BackendTest::OneUpTo(64));
  }
  for (const Outcome& outcome : outcomes)
    (*sessions[outcome.service])->ReleaseProgram(outcome.program);
}

} // namespace
