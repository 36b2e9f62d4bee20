// The cached executable: the container a build writes (bitcode, serialized
// program, the JIT's object) and how a program is reloaded from it.

#include "CPUDetect.h"
#include "ConfigFile.h"
#include "builder/CPUProgramBuilder.h"
#include "builder/JITObjectCheck.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/CPUCompiler.h"
#include "elf/CacheBinaryReader.h"
#include "elf/CacheBinaryWriter.h"
#include "exceptions/Exceptions.h"
#include "jit/ObjectCodeCache.h"
#include "program/CPUProgram.h"
#include "program/CodeContainers.h"
#include "serialization/SerializationService.h"
#include "serialization/SerializationStatus.h"

#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Endian.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;
using Exceptions::DeviceBackendExceptionBase;
using Utils::CPUDetect;

namespace {

// Lower bound of the accepted versions. It is above 0, so the 0 that streamVersion returns for an
// unusable section is refused as too old.
constexpr uint32_t kOldestReadableVersion = 10;
// A reload demands each of these sections; BuildProgramCachedExecutable writes the same four
// names, so a change here has to be made there too.
constexpr const char* kSections[] = {".ocl.ir", ".ocl.meta", ".ocl.obj", ".ocl.ver"};

bool hasAll(const CPUDetect& cpu, std::initializer_list<Utils::ECPUFeatureSupport> features) {
  for (Utils::ECPUFeatureSupport feature : features)
    if (!cpu.IsFeatureSupported(feature))
      return false;
  return true;
}

// Contains the three features of tier 8, so a processor of tier 9 also runs code of tier 8.
bool hasTier9(const CPUDetect& cpu) {
  return hasAll(cpu, {Utils::CFS_AMXTILE, Utils::CFS_AMXINT8, Utils::CFS_AMXBF16,
                      Utils::CFS_AMXFP16, Utils::CFS_PREFETCHI});
}

/// Whether the selected processor runs code of `tier`.
bool runsTier(const CPUDetect& cpu, uint32_t tier) {
  switch (tier) {
  case 1:
    return cpu.IsFeatureSupported(Utils::CFS_SSE41) || cpu.IsFeatureSupported(Utils::CFS_SSE42);
  case 2:
    return cpu.IsFeatureSupported(Utils::CFS_AVX);
  case 3:
    return cpu.IsFeatureSupported(Utils::CFS_AVX2);
  case 4:
    return hasAll(cpu, {Utils::CFS_AVX512BW, Utils::CFS_AVX512DQ, Utils::CFS_AVX512VL});
  case 5:
    return hasAll(cpu, {Utils::CFS_AVX512BW, Utils::CFS_AVX512DQ, Utils::CFS_AVX512VL,
                        Utils::CFS_AVX512VNNI});
  case 6:
    return hasAll(cpu, {Utils::CFS_AVX512BITALG, Utils::CFS_AVX512VBMI2,
                        Utils::CFS_AVX512VPOPCNTDQ});
  case 7:
    return hasAll(cpu, {Utils::CFS_AVX512BITALG, Utils::CFS_AVX512VBMI2,
                        Utils::CFS_AVX512VPOPCNTDQ, Utils::CFS_WBNOINVD, Utils::CFS_CLWB,
                        Utils::CFS_PCONFIG});
  case 8:
    return hasAll(cpu, {Utils::CFS_AMXTILE, Utils::CFS_AMXINT8, Utils::CFS_AMXBF16});
  case 9:
    return hasTier9(cpu);
  case 10:
    // Tier 10 has the features of tier 9; only the processor name tells them apart.
    return hasTier9(cpu) && cpu.GetCPUName() == "tarvo10";
  default:
    return false;
  }
}

/// The ".ocl.ver" word; 0 when the section is missing or short.
uint32_t streamVersion(const ELFUtils::CacheBinaryReader& reader) {
  const void* data = reader.GetSectionData(".ocl.ver");
  // The size is checked before the read, so a section of fewer than 4 bytes is never read past its
  // end.
  if (!data || reader.GetSectionSize(".ocl.ver") < sizeof(uint32_t))
    return 0;
  return llvm::support::endian::read32le(data);
}

} // namespace

// Tests from the highest tier down and takes the first match, since a processor usually meets
// several. One with AVX2 but no AVX-512 fails 9 to 4 and gets 3. Tier 1 is the result when nothing
// matches, without a test of its own.
unsigned GetCachedExecutableTier(const CPUDetect& cpu) {
  unsigned tier = 1;
  if (hasTier9(cpu))
    tier = 9;
  else if (runsTier(cpu, 8))
    tier = 8;
  else if (runsTier(cpu, 7))
    tier = 7;
  else if (runsTier(cpu, 6))
    tier = 6;
  else if (runsTier(cpu, 5))
    tier = 5;
  else if (runsTier(cpu, 4))
    tier = 4;
  else if (runsTier(cpu, 3))
    tier = 3;
  else if (runsTier(cpu, 2))
    tier = 2;
  if (tier == 9 && cpu.GetCPUName() == "tarvo10")
    tier = 10;
  return tier;
}

// Several tiers share a library: 8 to 10 give "a5", 4 to 7 give "a4", and 3 and 2 have one each.
// Any other number below 2 falls to "a1".
const char* GetTierSuffix(unsigned tier) {
  if (tier >= 8)
    return "a5";
  if (tier >= 4)
    return "a4";
  if (tier == 3)
    return "a3";
  return tier == 2 ? "a2" : "a1";
}

bool IsRunnableCachedExecutable(const void* data, size_t size, const CPUDetect& cpu) {
  ELFUtils::CacheBinaryReader reader(data, size);
  // Comes first because the version and the header are read from the same data afterwards.
  if (!reader.IsCachedObject())
    return false;
  const uint32_t version = streamVersion(reader);
  if (version < kOldestReadableVersion || version > SerializationStatus::CurrentBinaryVersion)
    return false;
  const CLElfLib::SElf64Header* header = reader.GetElfHeader();
  const unsigned machine = cpu.Is64BitOS() ? CLElfLib::EM_X86_64 : CLElfLib::EM_860;
  // The header's flags word holds the tier that BuildProgramCachedExecutable passed to the writer.
  return header->Machine == machine && runsTier(cpu, header->Flags);
}

// A cached executable is optional: where a part is missing or the image cannot be written, the
// program gets a null container and the build goes on without an exception.
void CPUProgramBuilder::BuildProgramCachedExecutable(ObjectCodeCache* cache,
                                                     Program* program) const {
  if (!cache->isObjectAvailable()) {
    program->SetObjectCodeContainer(nullptr);
    return;
  }
  // Serialisation takes two calls: the first measures the program, the second fills a buffer of
  // exactly that size. The program must not change in between.
  SerializationService serializer(m_pBackendFactory);
  size_t metaSize = 0;
  serializer.GetSerializationBlobSize(*program, &metaSize);
  const ICLDevBackendCodeContainer* ir = program->GetProgramIRCodeContainer();
  std::unique_ptr<llvm::MemoryBuffer> object = cache->getObject(nullptr);
  if (!ir || !object) {
    program->SetObjectCodeContainer(nullptr);
    return;
  }

  ELFUtils::CacheBinaryWriter writer(CLElfLib::EM_X86_64,
                                     GetCachedExecutableTier(*m_pCompiler->GetCPUDetect()));
  std::vector<char> meta(metaSize, 0);
  serializer.SerializeProgram(*program, meta.data(), meta.size());
  char version[sizeof(uint32_t)];
  // Stored little-endian whatever the host, to match read32le in streamVersion.
  llvm::support::endian::write32le(version, SerializationStatus::CurrentBinaryVersion);
  // The && chain stops at the first section that cannot be added; the size then counts as 0 and
  // the test below drops the image.
  const bool added =
      writer.AddSection(".ocl.ir", static_cast<const char*>(ir->GetCode()), ir->GetCodeSize()) &&
      writer.AddSection(".ocl.meta", meta.data(), meta.size()) &&
      writer.AddSection(".ocl.obj", object->getBufferStart(), object->getBufferSize()) &&
      writer.AddSection(".ocl.ver", version, sizeof(version));
  const size_t size = added ? writer.GetBinarySize() : 0;
  std::vector<char> image(size, 0);
  if (size == 0 || !writer.GetBinary(image.data())) {
    program->SetObjectCodeContainer(nullptr);
    return;
  }
  program->SetObjectCodeContainer(new ObjectCodeContainer(image.data(), image.size()));
}

// Rebuilds the program in dependency order: module, vector-math library, JIT with the stored
// object, then the serialised kernels and their runtime service. Failures are thrown, so a return
// always means true. State already set on the program, such as the binary version, is not rolled
// back by a throw.
bool CPUProgramBuilder::ReloadProgramFromCachedExecutable(Program* program) {
  const ICLDevBackendCodeContainer* container = program->GetProgramCodeContainer();
  ELFUtils::CacheBinaryReader reader(container->GetCode(), container->GetCodeSize());
  // Checked before the runnable test so that the error can name the missing section; a missing
  // ".ocl.ver" would otherwise be reported as a processor mismatch.
  for (const char* name : kSections)
    if (!reader.GetSectionData(name))
      throw CompilerException(std::string("Cached executable without ") + name + " section",
                              CL_DEV_INVALID_BINARY);
  const CPUDetect& cpu = *m_pCompiler->GetCPUDetect();
  if (!IsRunnableCachedExecutable(container->GetCode(), container->GetCodeSize(), cpu))
    throw CompilerException("The cached executable cannot run on this processor",
                            CL_DEV_INVALID_BINARY);
  const uint32_t version = streamVersion(reader);
  program->SetBinaryVersion(version);

  auto* ir = static_cast<const char*>(reader.GetSectionData(".ocl.ir"));
  auto* bitcode = new BitCodeContainer(ir, reader.GetSectionSize(".ocl.ir"), "");
  program->SetBitCodeContainer(bitcode);
  // A view without a copy: the bytes belong to the bitcode container, which was given to the
  // program above. Bitcode is binary and need not end in a zero byte, hence no terminator is
  // required.
  auto view = llvm::MemoryBuffer::getMemBuffer(bitcode->GetMemoryBuffer()->getMemBufferRef(),
                                               /*RequiresNullTerminator=*/false);
  std::unique_ptr<llvm::Module> module = m_pCompiler->ParseModuleIR(view.get());
  Compiler::materializeSpirTriple(module.get());
  program->SetModule(std::move(module));

  // The code calls the vector-math library of the tier it was built for.
  const std::string directory =
      getModuleDirOrOverrideFromEnvOrFallback("vexabifshared.rtl", "", "");
  // The suffix follows the tier in the file, not this processor's: an executable of tier 3
  // reloaded on a processor of tier 9 gets "a3", not "a5".
  LoadVectorMathLibrary(directory, GetTierSuffix(reader.GetElfHeader()->Flags));

  // The linker trusts the object: one whose relocations or symbols point
  // outside its sections is refused before it gets there.
  const char* object = static_cast<const char*>(reader.GetSectionData(".ocl.obj"));
  const size_t objectSize = reader.GetSectionSize(".ocl.obj");
  std::string why;
  if (!CheckJITObject(object, objectSize, why))
    throw CompilerException("Failed to add object to LLJIT: " + why, CL_DEV_ERROR_FAIL);
  // The cache supplies the object to the JIT here and is then kept by the program. Nothing is
  // compiled on this path, so CreateLLJIT gets neither a target machine nor a cache.
  auto cache = std::make_unique<ObjectCodeCache>(program->GetModule(), object, objectSize);
  std::unique_ptr<llvm::orc::LLJIT> jit =
      m_pCompiler->CreateLLJIT(program->GetModule(), nullptr, nullptr);
  if (llvm::Error error = jit->addObjectFile(cache->getObject(nullptr))) {
    llvm::logAllUnhandledErrors(std::move(error), llvm::errs(), "");
    throw CompilerException("Failed to add object to LLJIT", CL_DEV_ERROR_FAIL);
  }
  program->SetLLJIT(std::move(jit));
  static_cast<CPUProgram*>(program)->SetObjectCodeCache(std::move(cache));

  SerializationService serializer(m_pBackendFactory);
  // Cleared so that an empty text after the call means the serializer gave no reason; the fixed
  // message is used then, with the serializer's own error code.
  why.clear();
  const cl_dev_err_code result =
      serializer.ReloadProgram(*program, reader.GetSectionData(".ocl.meta"),
                               reader.GetSectionSize(".ocl.meta"), version, &why);
  if (result != CL_DEV_SUCCESS)
    throw DeviceBackendExceptionBase(why.empty() ? "Failed to reload the program" : why, result);

  // One service is shared by the program and its kernels. The kernel set is read only after
  // ReloadProgram has succeeded.
  zemyx::RefCountThreadSafe<RuntimeServiceImpl> service(new RuntimeServiceImpl());
  program->SetRuntimeService(service);
  UpdateKernelsWithRuntimeService(service, program->GetKernelSet());
  return true;
}

} // namespace Zemyx::OpenCL::DeviceBackend
