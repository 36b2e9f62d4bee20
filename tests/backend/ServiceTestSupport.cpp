/*
 * Writes small kernel modules as LLVM text, compiles them through one back-end service and runs or
 * dissects the result. A ServiceSession starts the back end, holds the service and remembers the
 * programs Build creates, so that its destructor can release them. Build stops before
 * finalisation, so a test calls FinalizeProgram itself before it passes the program to RunFill.
 * Binary yields the cached executable's bytes, which ReadContainer splits into sections and
 * RewriteContainer reassembles through WriteContainer.
 */
#include "ServiceTestSupport.h"

#include "config/BackendConfiguration.h"
#include "elf/CElfReader.h"
#include "elf/CacheBinaryWriter.h"
#include "kernel/Kernel.h"
#include "services/CPUCompileService.h"

#include <gtest/gtest.h>

#include <numeric>

namespace BackendTest {

using namespace Zemyx::OpenCL::DeviceBackend;

std::string FillKernel(const std::string& name, const std::string& attachments) {
  return "define spir_kernel void @" + name + "(ptr addrspace(1) %out) " + attachments + R"( {
entry:
  %gid = call spir_func i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  %v64 = add i64 %gid, 1
  %v = trunc i64 %v64 to i32
  store i32 %v, ptr addrspace(1) %p
  ret void
}
)";
}

// The work-group size comes from one of two slots: the last group takes %l1, the others %l0. The
// base index is group times %l0 even in the last group, as the groups before it are full. For 100
// items in groups of 8, group 12 starts at 96 and, with %l1 at 4, writes 97 to 100. The loop tests
// at its end, so a group must hold at least one item.
std::string FillVariant(const std::string& name, const std::string& attachments) {
  return "define void @" + name + "(ptr %args, ptr %wg, ptr %rt) \"referenced-indirectly\" " +
         attachments + R"( {
entry:
  %out = load ptr, ptr %args
  %u = getelementptr i8, ptr %args, i64 8
  %g = load i64, ptr %wg
  %ngp = getelementptr i64, ptr %u, i64 27
  %ng = load i64, ptr %ngp
  %last = sub i64 %ng, 1
  %isTail = icmp eq i64 %g, %last
  %l0p = getelementptr i64, ptr %u, i64 21
  %l1p = getelementptr i64, ptr %u, i64 24
  %l0 = load i64, ptr %l0p
  %l1 = load i64, ptr %l1p
  %n = select i1 %isTail, i64 %l1, i64 %l0
  %base = mul i64 %g, %l0
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %next, %loop ]
  %gid = add i64 %base, %i
  %p = getelementptr i32, ptr %out, i64 %gid
  %v64 = add i64 %gid, 1
  %v = trunc i64 %v64 to i32
  store i32 %v, ptr %p
  %next = add i64 %i, 1
  %done = icmp uge i64 %next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";
}

std::vector<int32_t> OneUpTo(size_t count) {
  std::vector<int32_t> values(count);
  std::iota(values.begin(), values.end(), 1);
  return values;
}

// Metadata numbers 898 and 899 are taken here, so `body` and the attachments in it must use
// others. Kernels "a" and "b" give the list "ptr @a, ptr @b".
std::string SpirModule(const std::string& body, const std::vector<std::string>& kernels) {
  std::string list;
  for (const std::string& kernel : kernels)
    list += (list.empty() ? "ptr @" : ", ptr @") + kernel;
  return "target triple = \"spir64-unknown-unknown\"\n" + body +
         "\ndeclare spir_func i64 @_Z13get_global_idj(i32)\n!sycl.kernels = !{!899}\n" +
         "!899 = !{" + list + "}\n!opencl.ocl.version = !{!898}\n!898 = !{i32 3, i32 0}\n";
}

ServiceSession::ServiceSession(const TestOptions& options) {
  StartBackend();
  EXPECT_EQ(GetDeviceBackendFactory()->GetCompilationService(&options, &m_service),
            CL_DEV_SUCCESS);
}

ServiceSession::ServiceSession(const TestOptions& options, BuildRoad road) {
  StartBackend();
  m_service = new CPUCompileService(
      BackendConfiguration::GetInstance()->GetCPUCompilerConfig(&options, false), std::string(), road);
}

ServiceSession::~ServiceSession() {
  if (!m_service)
    return;
  // Programs are released through the service, so they must go before it does.
  for (ICLDevBackendProgram_* program : m_programs)
    m_service->ReleaseProgram(program);
  m_service->Release();
}

BuiltProgram ServiceSession::Build(const std::string& bytes, const char* buildOptions) {
  BuiltProgram built;
  if (!m_service) {
    built.created = CL_DEV_ERROR_FAIL;
    return built;
  }
  built.created = m_service->CreateProgram(bytes.data(), bytes.size(), &built.program);
  if (built.created != CL_DEV_SUCCESS)
    return built;
  // Recorded before the build, so a program whose build fails is released as well.
  m_programs.push_back(built.program);
  built.built = m_service->BuildProgram(built.program, nullptr, buildOptions);
  built.log = built.program->GetBuildLog() ? built.program->GetBuildLog() : "";
  return built;
}

std::string ServiceSession::Binary(const ICLDevBackendProgram_* program) {
  const ICLDevBackendCodeContainer* container = program->GetProgramCodeContainer();
  if (!container)
    return std::string();
  return std::string(static_cast<const char*>(container->GetCode()), container->GetCodeSize());
}

std::vector<int32_t> ServiceSession::RunFill(const ICLDevBackendProgram_* program,
                                             const char* name, size_t global, size_t local) {
  // A fill kernel writes values from 1 up, so a zero left in the result marks a work-item that did
  // not run, or a kernel that was not found.
  std::vector<int32_t> out(global, 0);
  const ICLDevBackendKernel_* found = nullptr;
  EXPECT_EQ(program->GetKernelByName(name, &found), CL_DEV_SUCCESS) << name;
  if (!found)
    return out;
  const Kernel& kernel = *static_cast<const Kernel*>(found);
  ArgumentBuffer buffer(kernel);
  buffer.Set(0, out.data());
  buffer.SetRange({global}, {local});
  EXPECT_EQ(kernel.PrepareKernelArguments(buffer.Data(), nullptr, 0, 2, false), CL_DEV_SUCCESS);
  for (cl_dev_err_code result : RunAllGroups(kernel, buffer, 2))
    EXPECT_EQ(result, CL_DEV_SUCCESS);
  return out;
}

const std::string* Container::Section(const std::string& name) const {
  for (const auto& [sectionName, bytes] : sections)
    if (sectionName == name)
      return &bytes;
  return nullptr;
}

std::optional<Container> ReadContainer(const std::string& bytes) {
  CLElfLib::CElfReader* reader = CLElfLib::CElfReader::Create(bytes.data(), bytes.size());
  if (!reader)
    return std::nullopt;
  Container container;
  const CLElfLib::SElf64Header* header = reader->GetElfHeader();
  container.type = header->Type;
  container.machine = header->Machine;
  container.flags = header->Flags;
  // Section 0 is the null section, the last one the string table.
  for (unsigned i = 1; i + 1 < header->NumSectionHeaderEntries; ++i) {
    // The bytes are copied into strings because the reader is deleted before the container is
    // returned. Writing the bound as i + 1 keeps a header count of 0 from wrapping around.
    const char* data = nullptr;
    size_t size = 0;
    const char* name = reader->GetSectionName(i);
    if (reader->GetSectionData(i, data, size) == 0 && name)
      container.sections.emplace_back(name, std::string(data, size));
  }
  CLElfLib::CElfReader::Delete(reader);
  return container;
}

std::string WriteContainer(uint32_t machine, uint32_t flags,
                           const std::vector<std::pair<std::string, std::string>>& sections) {
  Zemyx::OpenCL::ELFUtils::CacheBinaryWriter writer(
      static_cast<CLElfLib::E_EH_MACHINE>(machine), flags);
  for (const auto& [name, bytes] : sections)
    EXPECT_TRUE(writer.AddSection(name.c_str(), bytes.data(), bytes.size()));
  // The size is asked for after the last AddSection, as the image has to hold every section.
  std::string image(writer.GetBinarySize(), '\0');
  EXPECT_TRUE(writer.GetBinary(image.data()));
  return image;
}

std::string RewriteContainer(const std::string& bytes,
                             const std::map<std::string, std::optional<std::string>>& changes) {
  std::optional<Container> container = ReadContainer(bytes);
  EXPECT_TRUE(container);
  if (!container)
    return std::string();
  std::vector<std::pair<std::string, std::string>> sections;
  for (const auto& [name, data] : container->sections) {
    // Walking the old sections keeps their order. A name in `changes` that the container lacks has
    // no effect, so this replaces and drops sections but adds none.
    auto change = changes.find(name);
    if (change == changes.end())
      sections.emplace_back(name, data);
    else if (change->second)
      sections.emplace_back(name, *change->second);
  }
  return WriteContainer(container->machine, container->flags, sections);
}

} // namespace BackendTest
