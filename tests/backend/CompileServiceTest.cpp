#include "ServiceTestSupport.h"

#include "CPUDetect.h"
#include "builder/CPUProgramBuilder.h"
#include "elf/CElfWriter.h"
#include "entry/LibraryProgramManager.h"
#include "exceptions/Exceptions.h"
#include "program/Program.h"
#include "services/CPUCompileService.h"

#include <gtest/gtest.h>
#include <llvm/Object/ELF.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::BitcodeOf;
using BackendTest::FillKernel;
using BackendTest::FillVariant;
using BackendTest::ServiceSession;
using BackendTest::SpirModule;
using BackendTest::TempDir;
using BackendTest::TestOptions;
using BackendTest::WriteContainer;

namespace {

std::string versionWord(uint32_t version) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &version, 4);
  return bytes;
}

/// A cached executable that only the binary check reads.
std::string checkedContainer(uint32_t tier, uint32_t version, uint32_t machine = 62) {
  return WriteContainer(machine, tier,
                        {{".ocl.ir", "BC"}, {".ocl.meta", "m"}, {".ocl.obj", "o"},
                         {".ocl.ver", versionWord(version)}});
}

std::string bitcodeWithTriple(const std::string& triple) {
  return BitcodeOf("target triple = \"" + triple + "\"\n");
}

unsigned hostTier() { return GetCachedExecutableTier(*Zemyx::OpenCL::Utils::CPUDetect::GetInstance()); }

/// A framework container of `type` holding `sections` (type 0xFF000003).
std::string frameworkContainer(uint32_t type,
                               const std::vector<std::pair<std::string, std::string>>& sections) {
  CLElfLib::CElfWriter* writer = CLElfLib::CElfWriter::Create(
      static_cast<CLElfLib::E_EH_TYPE>(type), CLElfLib::EM_NONE, 0);
  for (const auto& [name, bytes] : sections) {
    CLElfLib::SSectionNode node;
    node.Type = CLElfLib::SH_TYPE_OPENCL_LLVM_BINARY;
    node.Flags = 0;
    node.Name = name;
    node.pData = const_cast<char*>(bytes.data());
    node.DataSize = static_cast<uint32_t>(bytes.size());
    writer->AddSection(&node);
  }
  char* none = nullptr;
  unsigned size = 0;
  writer->ResolveBinary(none, size);
  std::string image(size, '\0');
  char* buffer = image.data();
  writer->ResolveBinary(buffer, size);
  CLElfLib::CElfWriter::Delete(writer);
  return image;
}

TEST(CompileService, CheckProgramBinaryOnlyReadsAndAnswers) {
  ServiceSession session;
  auto* cpu = Zemyx::OpenCL::Utils::CPUDetect::GetInstance();
  const auto tierBefore = cpu->GetCPU();
  struct Case {
    std::string what;
    std::string bytes;
    cl_dev_err_code expected;
  };
  std::vector<Case> cases = {
      {"spir64 bitcode", bitcodeWithTriple("spir64-unknown-unknown"), CL_DEV_SUCCESS},
      {"spir64_x86_64 bitcode", bitcodeWithTriple("spir64_x86_64-unknown-unknown"), CL_DEV_SUCCESS},
      {"32-bit spir bitcode", bitcodeWithTriple("spir-unknown-unknown"), CL_DEV_INVALID_BINARY},
      {"x86-64 bitcode", bitcodeWithTriple("x86_64-pc-linux"), CL_DEV_INVALID_BINARY},
      {"bitcode magic, then nothing readable", std::string("BC\xC0\xDE\x01\x02", 6),
       CL_DEV_INVALID_BINARY},
      {"neither bitcode nor ELF", "plain text", CL_DEV_SUCCESS},
      {"version 9", checkedContainer(1, 9), CL_DEV_INVALID_BINARY},
      {"version 10", checkedContainer(1, 10), CL_DEV_SUCCESS},
      {"version 22", checkedContainer(1, 22), CL_DEV_SUCCESS},
      {"version 23", checkedContainer(1, 23), CL_DEV_INVALID_BINARY},
      {"no version section",
       WriteContainer(62, 1, {{".ocl.ir", "BC"}, {".ocl.meta", "m"}, {".ocl.obj", "o"}}),
       CL_DEV_INVALID_BINARY},
      {"32-bit machine", checkedContainer(1, 22, 7), CL_DEV_INVALID_BINARY},
  };
  for (uint32_t tier = 0; tier <= 11; ++tier)
    cases.push_back({"tier " + std::to_string(tier), checkedContainer(tier, 22),
                     tier >= 1 && tier <= hostTier() ? CL_DEV_SUCCESS : CL_DEV_INVALID_BINARY});
  // A framework container is left to CreateProgram.
  cases.push_back(
      {"framework container", frameworkContainer(0xFF02, {{".ocl.ir", "BC"}}), CL_DEV_SUCCESS});

  for (const Case& c : cases)
    EXPECT_EQ(session->CheckProgramBinary(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
  EXPECT_EQ(cpu->GetCPU(), tierBefore) << "checking binaries retargets nothing";
}

TEST(CompileService, CreateProgramAcceptsItsBinaryKindsAndRefusesOthers) {
  ServiceSession session;
  const std::string bitcode = BitcodeOf(BackendTest::ReadFixture("build_road.ll"));
  const std::string object = frameworkContainer(0xFF02, {{".ocl.ir", bitcode}});
  std::string corrupt = object;
  corrupt[corrupt.size() - 3] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    cl_dev_err_code created;
  } cases[] = {
      {"bitcode", bitcode, CL_DEV_SUCCESS},
      {"compiled-object container", object, CL_DEV_SUCCESS},
      {"linked-executable container", frameworkContainer(0xFF05, {{".ocl.ir", bitcode}}),
       CL_DEV_SUCCESS},
      {"framework container without IR", frameworkContainer(0xFF03, {{".other", "x"}}),
       CL_DEV_INVALID_BINARY},
      {"corrupt framework container", corrupt, CL_DEV_INVALID_BINARY},
      {"unknown bytes", "plain text", CL_DEV_INVALID_BINARY},
      {"bitcode that does not parse", std::string("BC\xC0\xDE\x35\x14\x00\x00", 8),
       CL_DEV_ERROR_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto built = session.Build(c.bytes);
    EXPECT_EQ(built.created, c.created);
    if (built.created == CL_DEV_SUCCESS) {
      EXPECT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
      ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
      EXPECT_EQ(ServiceSession::RunFill(built.program, "k", 20, 4)[19], 20);
    }
  }
  ICLDevBackendProgram_* program = reinterpret_cast<ICLDevBackendProgram_*>(0x1);
  EXPECT_EQ(session->CreateProgram(nullptr, 4, &program), CL_DEV_INVALID_VALUE);
  EXPECT_EQ(session->CreateProgram("BC", 0, &program), CL_DEV_INVALID_VALUE);
  EXPECT_EQ(session->CreateProgram("BC", 2, nullptr), CL_DEV_INVALID_VALUE);
  EXPECT_EQ(program, reinterpret_cast<ICLDevBackendProgram_*>(0x1));
  EXPECT_EQ(session->BuildProgram(nullptr, nullptr, ""), CL_DEV_INVALID_VALUE);
  EXPECT_EQ(session->FinalizeProgram(nullptr), CL_DEV_INVALID_VALUE);
}

TEST(CompileService, PluginsHearOfProgramsKernelsRangesAndReleases) {
  BackendTest::PluginLog log;
  const std::string bitcode = BitcodeOf(BackendTest::ReadFixture("build_road.ll"));
  const std::string object = frameworkContainer(0xFF02, {{".ocl.ir", bitcode}});
  char programText[32] = {};
  {
    ServiceSession session;
    auto built = session.Build(object);
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    std::snprintf(programText, sizeof(programText), "%p", static_cast<void*>(built.program));
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    EXPECT_EQ(ServiceSession::RunFill(built.program, "k", 20, 4)[19], 20);
  }
  log.Stop();
  const std::string program = programText;
  // The container's IR, not the container, reaches the plug-ins.
  EXPECT_EQ(log.Count("A program ", std::string(" ").append(std::to_string(bitcode.size()))), 1);
  EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                          [&](const std::string& line) {
                            return line.rfind("A program ", 0) == 0 &&
                                   line.find(" " + program + " ") != std::string::npos;
                          }),
            1);
  EXPECT_GE(log.Count("A kernel " + program + " "), 1);
  EXPECT_EQ(log.Count("A work 1 offset 0 0 0 global 20 1 1 local 4 1 1"), 1);
  EXPECT_EQ(log.Count("A release " + program + " "), 1);
  // The service, the builder and the kernel each loaded the plug-in once and
  // released it again.
  EXPECT_EQ(log.Count("A created"), log.Count("A released"));
  EXPECT_GE(log.Count("A created"), 3);
}

// Containers that pass the check but cannot be reloaded fail their build with
// the reason in the log.
TEST(CompileService, BrokenCachedExecutablesFailTheirBuildWithTheReason) {
  ServiceSession session;
  auto built = session.Build(BitcodeOf(BackendTest::ReadFixture("build_road.ll")));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  const std::string binary = ServiceSession::Binary(built.program);
  const std::string meta = *BackendTest::ReadContainer(binary)->Section(".ocl.meta");
  const std::string object = *BackendTest::ReadContainer(binary)->Section(".ocl.obj");
  auto patched = [&object](size_t at, uint16_t value) {
    std::string changed = object;
    changed[at] = static_cast<char>(value & 0xFF);
    changed[at + 1] = static_cast<char>(value >> 8);
    return changed;
  };
  // Offsets in the object: the first section symbol's section index, the
  // unwind records.
  size_t sectionSymbolIndexAt = 0, unwindAt = 0;
  {
    auto file = llvm::object::ELF64LEFile::create(llvm::StringRef(object.data(), object.size()));
    ASSERT_TRUE(!!file);
    for (const auto& section : llvm::cantFail(file->sections())) {
      if (llvm::cantFail(file->getSectionName(section)) == ".eh_frame")
        unwindAt = section.sh_offset;
      if (section.sh_type != llvm::ELF::SHT_SYMTAB || sectionSymbolIndexAt)
        continue;
      const auto symbols = llvm::cantFail(file->symbols(&section));
      for (size_t i = 0; i < symbols.size() && !sectionSymbolIndexAt; ++i)
        if (symbols[i].getType() == llvm::ELF::STT_SECTION)
          sectionSymbolIndexAt = section.sh_offset + i * sizeof(symbols[i]) +
                                 offsetof(llvm::object::ELF64LE::Sym, st_shndx);
    }
    ASSERT_NE(sectionSymbolIndexAt, 0u);
    ASSERT_NE(unwindAt, 0u);
  }
  // The first record is a CIE; the second an FDE whose CIE pointer follows
  // its length.
  const uint32_t cieLength = uint32_t(uint8_t(object[unwindAt])) | uint32_t(uint8_t(object[unwindAt + 1])) << 8;
  const size_t ciePointerAt = unwindAt + 4 + cieLength + 4;
  struct Case {
    const char* what;
    std::map<std::string, std::optional<std::string>> changes;
    cl_dev_err_code code;
    const char* text;
  } cases[] = {
      {"section symbol without its section", {{".ocl.obj", patched(sectionSymbolIndexAt, 0)}},
       CL_DEV_ERROR_FAIL, "a section symbol without its section"},
      {"unwind record longer than its section", {{".ocl.obj", patched(unwindAt, 0x7FFF)}},
       CL_DEV_ERROR_FAIL, "an unwind record whose length leaves its section"},
      {"unwind FDE naming no CIE", {{".ocl.obj", patched(ciePointerAt, 8)}}, CL_DEV_ERROR_FAIL,
       "an unwind FDE whose CIE pointer names no CIE before it"},
      {"no serialized program", {{".ocl.meta", std::nullopt}}, CL_DEV_INVALID_BINARY, ".ocl.meta"},
      {"no object", {{".ocl.obj", std::nullopt}}, CL_DEV_INVALID_BINARY, ".ocl.obj"},
      {"no IR", {{".ocl.ir", std::nullopt}}, CL_DEV_INVALID_BINARY, ".ocl.ir"},
      {"serialized program cut short", {{".ocl.meta", meta.substr(0, 20)}},
       CL_DEV_ERROR_FAIL, "Program deserializing count is out of range."},
      {"serialized program with a byte more", {{".ocl.meta", meta + "x"}}, CL_DEV_ERROR_FAIL,
       "Program deserialization isn't complete."},
      {"object that is no object", {{".ocl.obj", std::string("not an object")}},
       CL_DEV_ERROR_FAIL, "Failed to add object to LLJIT"},
      {"object of another machine", {{".ocl.obj", patched(18, 183)}}, CL_DEV_ERROR_FAIL,
       "Failed to add object to LLJIT: not a relocatable x86-64 object"},
      {"shared object", {{".ocl.obj", patched(16, 3)}}, CL_DEV_ERROR_FAIL,
       "Failed to add object to LLJIT: not a relocatable x86-64 object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto broken = session.Build(BackendTest::RewriteContainer(binary, c.changes));
    ASSERT_EQ(broken.created, CL_DEV_SUCCESS);
    EXPECT_EQ(broken.built, c.code);
    EXPECT_NE(broken.log.find(c.text), std::string::npos) << broken.log;
  }
}

TEST(CompileService, TheLibraryProgramIsSharedAndOutlivesReleases) {
  ServiceSession first;
  ICLDevBackendProgram_* library = nullptr;
  const char* names = nullptr;
  ASSERT_EQ(first->GetLibraryProgram(&library, &names), CL_DEV_SUCCESS);
  ASSERT_TRUE(library);
  EXPECT_STREQ(names, "copy;set;set_zero");
  first->ReleaseProgram(library);
  ICLDevBackendProgram_* again = nullptr;
  ASSERT_EQ(first->GetLibraryProgram(&again, &names), CL_DEV_SUCCESS);
  EXPECT_EQ(again, library);
  EXPECT_EQ(first->GetLibraryProgram(nullptr, &names), CL_DEV_INVALID_VALUE);
  {
    ServiceSession second;
    ASSERT_EQ(second->GetLibraryProgram(&again, &names), CL_DEV_SUCCESS);
    EXPECT_NE(again, library) << "the newest service builds the held program";
  }
  again = reinterpret_cast<ICLDevBackendProgram_*>(0x1);
  EXPECT_EQ(first->GetLibraryProgram(&again, &names), CL_DEV_OUT_OF_MEMORY);
  EXPECT_EQ(again, nullptr);
  // The program the first service handed out is still there.
  EXPECT_EQ(library->GetKernelsCount(), 3);
}

TEST(CompileService, LibraryKernelFilesAreReadFromTheLibraryDirectory) {
  BackendTest::StartBackend();
  const std::string module = BitcodeOf(SpirModule(FillKernel("copy", ""), {"copy"}));
  TempDir noObject;
  noObject.Write("vexakernlib.rtl", module);
  TempDir nothing;
  struct Case {
    const TempDir* directory;
    const char* text;
  } cases[] = {{&nothing, "Failed to load the library kernel rtl file"},
               {&noObject, "Failed to load the library kernel object file"}};
  for (const Case& c : cases) {
    try {
      CPUCompileService service(std::make_unique<BackendTest::TestCompilerConfig>(),
                                c.directory->Path());
      ADD_FAILURE() << "a service without library-kernel files";
    } catch (const Exceptions::DeviceBackendExceptionBase& error) {
      EXPECT_STREQ(error.what(), c.text);
      EXPECT_EQ(error.GetErrorCode(), CL_DEV_ERROR_FAIL);
    }
  }
}

TEST(CompileService, JITCodeDumpsWriteTheObjectOrItsListingOnlyToFilesOfTheirOwn) {
  ServiceSession session;
  auto built = session.Build(BitcodeOf(BackendTest::ReadFixture("build_road.ll")));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  const std::string object =
      *BackendTest::ReadContainer(ServiceSession::Binary(built.program))->Section(".ocl.obj");
  TempDir directory;
  TestOptions options;
  options.strings[CL_DEV_BACKEND_OPTION_DUMPFILE] = directory.Path() + "/k.bin";
  ASSERT_EQ(session->DumpJITCodeContainer(built.program, &options, true), CL_DEV_SUCCESS);
  EXPECT_EQ(BackendTest::ReadFile(directory.Path() + "/k.bin"), object);
  EXPECT_EQ(std::filesystem::status(directory.Path() + "/k.bin").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  options.strings[CL_DEV_BACKEND_OPTION_DUMPFILE] = directory.Path() + "/k.asm";
  ASSERT_EQ(session->DumpJITCodeContainer(built.program, &options, false), CL_DEV_SUCCESS);
  const std::string listing = BackendTest::ReadFile(directory.Path() + "/k.asm");
  for (const char* part : {"Sections:", ".text", "SYMBOL TABLE:", "Disassembly of section .text:",
                           "<k>:"})
    EXPECT_NE(listing.find(part), std::string::npos) << part;

  // A link at the name is not followed, and its target is left as it was.
  const std::string target = directory.Write("target", "untouched");
  ASSERT_EQ(symlink(target.c_str(), (directory.Path() + "/link").c_str()), 0);
  options.strings[CL_DEV_BACKEND_OPTION_DUMPFILE] = directory.Path() + "/link";
  EXPECT_EQ(session->DumpJITCodeContainer(built.program, &options, true), CL_DEV_ERROR_FAIL);
  EXPECT_EQ(session->DumpJITCodeContainer(built.program, &options, false), CL_DEV_ERROR_FAIL);
  EXPECT_EQ(session->DumpCodeContainer(built.program->GetProgramIRCodeContainer(), &options),
            CL_DEV_ERROR_FAIL);
  EXPECT_EQ(BackendTest::ReadFile(target), "untouched");
  // Nor is a hard link, another name of the target, written.
  ASSERT_EQ(link(target.c_str(), (directory.Path() + "/hard").c_str()), 0);
  options.strings[CL_DEV_BACKEND_OPTION_DUMPFILE] = directory.Path() + "/hard";
  EXPECT_EQ(session->DumpJITCodeContainer(built.program, &options, true), CL_DEV_ERROR_FAIL);
  EXPECT_EQ(session->DumpCodeContainer(built.program->GetProgramIRCodeContainer(), &options),
            CL_DEV_ERROR_FAIL);
  EXPECT_EQ(BackendTest::ReadFile(target), "untouched");

  // Without a cached executable there is nothing to dump.
  ICLDevBackendProgram_* unbuilt = nullptr;
  const std::string bitcode = BitcodeOf(BackendTest::ReadFixture("build_road.ll"));
  ASSERT_EQ(session->CreateProgram(bitcode.data(), bitcode.size(), &unbuilt), CL_DEV_SUCCESS);
  EXPECT_EQ(session->DumpJITCodeContainer(unbuilt, &options, true), CL_DEV_PROGRAM_NOT_BUILT);
  options.strings[CL_DEV_BACKEND_OPTION_DUMPFILE] = directory.Path() + "/k.ll";
  EXPECT_EQ(session->DumpCodeContainer(unbuilt->GetProgramIRCodeContainer(), &options),
            CL_DEV_SUCCESS);
  EXPECT_NE(BackendTest::ReadFile(directory.Path() + "/k.ll").find("define spir_kernel void @k("),
            std::string::npos);
  session->ReleaseProgram(unbuilt);
}

} // namespace
