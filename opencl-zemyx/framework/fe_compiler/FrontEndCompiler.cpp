/*
 * Forwards compile, link and translation requests to one front-end instance and turns its result
 * objects into plain arrays and codes. Each request packs its arguments into a descriptor on the
 * stack, calls the instance and maps std::bad_alloc to -6. Compile, SPIR-V and SPIR requests then
 * share ProcessResults, while LinkProgram does its own copying because it also returns kernel
 * names and a library flag. Initialize must have succeeded before any request, as the instance
 * pointer is used without a check.
 */
#include "FrontEndCompiler.h"

#include "ClangFECompiler.h"

#include <cstring>
#include <new>

namespace Zemyx::OpenCL::Framework {

namespace {

constexpr int kOutOfHostMemory = -6;

char* CopyToNewArray(const char* data, size_t size)
{
  char* copy = new char[size];
  std::memcpy(copy, data, size);
  return copy;
}

} // namespace

FrontEndCompiler::~FrontEndCompiler() { DropInstance(); }

// Shared by the destructor and Initialize. During termination the instance is not released, only
// forgotten; clearing the pointer in both cases makes a second call harmless.
void FrontEndCompiler::DropInstance()
{
  if (frontEndInstance && !IsTerminating())
    frontEndInstance->Release();
  frontEndInstance = nullptr;
}

int FrontEndCompiler::Initialize(const void* description, size_t size)
{
  // The old instance goes first, so after a failed creation the previous one is no longer
  // available.
  DropInstance();
  try {
    return ClangFE::CreateFrontEndInstance(description, size, &frontEndInstance);
  } catch (const std::bad_alloc&) {
    return kOutOfHostMemory;
  }
}

// Takes over the result and releases it on every path, so callers must not touch it afterwards.
// For example, code -15 with the log "bad" and no IR copies 4 bytes of log, sets the size to 0,
// leaves outBinary alone and returns -15.
int FrontEndCompiler::ProcessResults(int code, ClangFE::IOCLFEBinaryResult* result, char** outBinary,
                                     size_t* outBinarySize, char** outLog)
{
  if (code == kOutOfHostMemory) {
    if (result)
      result->Release();
    return kOutOfHostMemory;
  }
  if (outBinarySize)
    *outBinarySize = 0;
  // Without a result there is no log or IR to copy, and the code alone tells the outcome.
  if (!result)
    return code;
  int status = 0;
  try {
    // The log is copied with its NUL, whereas the IR below is raw bytes whose length is known only
    // from outBinarySize.
    if (const char* log = result->GetErrorLog(); log && outLog)
      *outLog = CopyToNewArray(log, std::strlen(log) + 1);
    size_t size = result->GetIRSize();
    if (outBinarySize)
      *outBinarySize = size;
    if (size != 0 && outBinary)
      *outBinary = CopyToNewArray(result->GetIR(), size);
  } catch (const std::bad_alloc&) {
    // Recorded instead of returned, so that the release below still happens; it then takes
    // precedence over the front end's code.
    status = kOutOfHostMemory;
  }
  result->Release();
  // A failure is never answered as success: -66 (bad options), -44 (bad
  // program), -42 (bad binary) and -15 (compile failure) reach the caller.
  return status != 0 ? status : code;
}

int FrontEndCompiler::CompileProgram(const char* programSource, uint32_t inputHeaderCount,
                                     const char** inputHeaders, const char** inputHeaderNames,
                                     const char* options, char** outBinary, size_t* outBinarySize,
                                     char** outLog) const
{
  // A null option text becomes an empty one here, so the front end always receives a string.
  FECompilerAPI::FECompileProgramDescriptor descriptor{programSource, inputHeaderCount, inputHeaders,
                                                       inputHeaderNames, options ? options : ""};
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  int code = 0;
  try {
    code = frontEndInstance->CompileProgram(&descriptor, &result);
  } catch (const std::bad_alloc&) {
    code = kOutOfHostMemory;
  }
  return ProcessResults(code, result, outBinary, outBinarySize, outLog);
}

int FrontEndCompiler::ParseSpirv(const char* container, uint32_t containerSize, const char* options,
                                 uint64_t specConstCount, const uint32_t* specConstIds,
                                 const uint64_t* specConstValues, char** outBinary, size_t* outBinarySize,
                                 char** outLog) const
{
  FECompilerAPI::FESPIRVProgramDescriptor descriptor{container, containerSize, options ? options : "",
                                                     specConstCount, specConstIds, specConstValues};
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  int code = 0;
  try {
    code = frontEndInstance->ParseSPIRV(&descriptor, &result);
  } catch (const std::bad_alloc&) {
    code = kOutOfHostMemory;
  }
  return ProcessResults(code, result, outBinary, outBinarySize, outLog);
}

int FrontEndCompiler::MaterializeSPIR(const char* container, uint32_t containerSize, char** outBinary,
                                      size_t* outBinarySize, char** outLog) const
{
  FECompilerAPI::FESPIRProgramDescriptor descriptor{container, containerSize};
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  int code = 0;
  try {
    code = frontEndInstance->MaterializeSPIR(&descriptor, &result);
  } catch (const std::bad_alloc&) {
    code = kOutOfHostMemory;
  }
  return ProcessResults(code, result, outBinary, outBinarySize, outLog);
}

int FrontEndCompiler::LinkProgram(const void** binaries, uint32_t binaryCount, const size_t* binarySizes,
                                  const char* options, char** outBinary, size_t* outBinarySize,
                                  std::vector<char>& outLog, bool* outIsLibrary, char** outKernelNames) const
{
  // The front end fills this through the pointer in the descriptor; it stays null when no names
  // are produced, which the checks below allow for.
  ClangFE::OCLFELinkKernelNames* names = nullptr;
  FECompilerAPI::FELinkProgramsDescriptor descriptor{binaries, binaryCount, binarySizes, options, &names};
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  int code = 0;
  try {
    code = frontEndInstance->LinkPrograms(&descriptor, &result);
  } catch (const std::bad_alloc&) {
    code = kOutOfHostMemory;
  }
  if (outBinarySize)
    *outBinarySize = 0;
  // Names, log and IR are copied whatever the code is, so a failed link can still deliver its log.
  try {
    if (names && names->GetAllKernelNames() && outKernelNames) {
      const char* text = names->GetAllKernelNames();
      *outKernelNames = CopyToNewArray(text, std::strlen(text) + 1);
    }
    if (result) {
      if (const char* log = result->GetErrorLog()) {
        size_t length = std::strlen(log);
        // The vector's size counts the NUL: a log of 10 characters gives 11 elements.
        outLog.assign(log, log + length + 1);
      }
      size_t size = result->GetIRSize();
      if (outBinarySize)
        *outBinarySize = size;
      if (size != 0 && outBinary)
        *outBinary = CopyToNewArray(result->GetIR(), size);
      // IR type 2 is the one reported as a library; without a result the flag keeps the caller's
      // value.
      if (outIsLibrary)
        *outIsLibrary = result->GetIRType() == 2;
    }
  } catch (const std::bad_alloc&) {
    code = kOutOfHostMemory;
  }
  // Both objects are released after the try block, so running out of memory while copying does not
  // skip it.
  if (result)
    result->Release();
  if (names)
    names->Release();
  return code;
}

bool FrontEndCompiler::CheckCompileOptions(const char* options, char* unknownOut, size_t size) const
{
  return frontEndInstance->CheckCompileOptions(options, unknownOut, size);
}

bool FrontEndCompiler::CheckLinkOptions(const char* options, char* unknownOut, size_t size) const
{
  return frontEndInstance->CheckLinkOptions(options, unknownOut, size);
}

void FrontEndCompiler::GetSpecConstInfo(const char* container, size_t containerSize,
                                        std::vector<std::pair<uint32_t, uint32_t>>& out) const
{
  // Listing the constants needs only the module, so options and specialization values are left
  // empty.
  FECompilerAPI::FESPIRVProgramDescriptor descriptor{container, containerSize, nullptr, 0, nullptr, nullptr};
  ClangFE::OCLFESpecConstInfo* info = frontEndInstance->GetSpecConstInfo(&descriptor);
  // A null list leaves `out` as it was, the same outcome as a module without specialization
  // constants.
  if (!info)
    return;
  for (uint32_t i = 0; i < info->getSpecConstCount(); ++i)
    out.emplace_back(info->getSpecConstId(i), info->getSpecConstSize(i));
  delete info;
}

int FrontEndCompiler::GetInfo(int, size_t, void*, size_t*) const { return -59; }

} // namespace Zemyx::OpenCL::Framework
