/*
 * Runs one OpenCL C compile behind a plain C-style interface and checks option texts without
 * compiling. Compile copies its pointer arguments into strings, hands them to a ClangCompileJob,
 * and lets the job write bitcode and diagnostics straight into the result object. The option check
 * shares none of that state: it splits the text, then looks for the first option not accepted.
 */
#include "Krestfe.h"

#include "ClangCompileJob.h"
#include "CompileOptions.h"
#include "KrestfeBinaryResult.h"

#include <cstring>
#include <new>

namespace Zemyx::OpenCL::Krestfe {

namespace {

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

} // namespace

int Compile(const char* source, const char** headers, unsigned headerCount, const char** headerNames,
            const char* /*extraBuffer*/, size_t /*extraBufferSize*/, const char* options,
            const char* internalOptions, const char* openclVersion,
            ClangFE::IOCLFEBinaryResult** result, const char* includeDirectory)
{
  auto* output = new (std::nothrow) KrestfeBinaryResult();
  if (!output) {
    if (result)
      *result = nullptr;
    return -6;
  }
  int code = 0;
  try {
    std::vector<ClangCompileJob::Header> headerList;
    for (unsigned i = 0; i < headerCount; ++i) {
      // A missing name is an error, but a null text under a valid name counts as an empty header.
      if (!headers || !headerNames || !headerNames[i]) {
        output->Log() += "error: header " + std::to_string(i) + " has no name\n";
        code = ClangCompileJob::kCompileFailure;
        break;
      }
      headerList.push_back({headerNames[i], TextOrEmpty(headers[i])});
    }
    if (code == 0) {
      ClangCompileJob job(TextOrEmpty(source), std::move(headerList), TextOrEmpty(options),
                          TextOrEmpty(internalOptions), TextOrEmpty(openclVersion));
      if (includeDirectory)
        job.AddIncludeDirectory(includeDirectory);
      code = job.Run(output->IR(), output->Log());
    }
  } catch (const std::bad_alloc&) {
    // Bitcode written before memory ran out is dropped, so a failed compile does not hand out
    // partial IR; the log is kept.
    output->IR().clear();
    code = -6;
  }
  if (result)
    *result = output;
  else
    output->Release();
  return code;
}

bool CheckCompileOptions(const char* options, char* unknownOut, size_t unknownOutSize)
{
  std::vector<std::string> arguments;
  std::string rejected;
  bool accepted = TokenizeOptions(options ? options : "", arguments, rejected) &&
                  FindUnacceptedOption(arguments, rejected);
  if (!accepted && unknownOut && unknownOutSize > 0) {
    // One byte stays reserved for the terminator: with a size of 8, a 12-character option is cut
    // to 7 characters and the NUL goes to index 7.
    size_t length = std::min(rejected.size(), unknownOutSize - 1);
    std::memcpy(unknownOut, rejected.data(), length);
    unknownOut[length] = '\0';
  }
  return accepted;
}

} // namespace Zemyx::OpenCL::Krestfe
