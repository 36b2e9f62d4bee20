#include "services/ImageCallbackLibrary.h"

#include "CPUDetect.h"
#include "ClUtils.h"
#include "compiler/CPUCompiler.h"
#include "entry/LibraryProgramManager.h"
#include "exceptions/Exceptions.h"
#include "program/Program.h"

#include <CL/cl.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/Support/raw_ostream.h>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;
using Exceptions::DeviceBackendExceptionBase;

namespace {

constexpr unsigned kNearestFilter = 0x1140; // CL_FILTER_NEAREST

std::string vecSizeToPrefix(VecSize size) {
  switch (size) {
  case SCALAR:
    return "";
  case SOA4:
    return "soa4_";
  case SOA8:
    return "soa8_";
  case SOA16:
    return "soa16_";
  }
  throw DeviceBackendExceptionBase("Internal error. Unsupported vector size", CL_DEV_ERROR_FAIL);
}

/// The OpenCL enumerator name without its "CL_".
std::string withoutCLPrefix(const std::string& name) { return name.substr(3); }

std::string channelOrderToPrefix(unsigned order) {
  return withoutCLPrefix(channelOrderToString(order));
}

std::string channelDataTypeToPrefix(unsigned type) {
  return withoutCLPrefix(channelTypeToString(type));
}

std::string imgTypeToDimPrefix(unsigned imageType) {
  switch (imageType) {
  case CL_MEM_OBJECT_IMAGE2D:
  case CL_MEM_OBJECT_IMAGE2D_ARRAY:
    return "2D";
  case CL_MEM_OBJECT_IMAGE3D:
    return "3D";
  case CL_MEM_OBJECT_IMAGE1D:
  case CL_MEM_OBJECT_IMAGE1D_ARRAY:
  case CL_MEM_OBJECT_IMAGE1D_BUFFER:
    return "1D";
  default:
    throw DeviceBackendExceptionBase("Invalid type of image object", CL_DEV_ERROR_FAIL);
  }
}

std::string addressingMode(SamplerType sampler) {
  switch (sampler & 0xE) {
  case 0:
    return "NONE";
  case 2:
  case 4:
    return "CLAMP_TO_EDGE";
  case 6:
    return "REPEAT";
  case 8:
    return "MIRRORED_REPEAT";
  default:
    return "Unknown";
  }
}

} // namespace

std::string UndefCbkDesc::GetName() const {
  const std::string prefix = vecSizeToPrefix(m_size);
  switch (m_type) {
  case READ_CBK_UNDEF_INT:
    return prefix + "read_sample_UNDEFINED_QUAD_INT";
  case READ_CBK_UNDEF_FLOAT:
    return prefix + "read_sample_UNDEFINED_QUAD_FLOAT";
  case TRANS_CBK_UNDEF_FLOAT:
    return prefix + "trans_coord_float_UNDEFINED";
  case TRANS_CBK_UNDEF_FLOAT_FLOAT:
    return prefix + "trans_coord_float_float_UNDEFINED";
  }
  throw DeviceBackendExceptionBase("Type of undefined callback is invalid!", CL_DEV_ERROR_FAIL);
}

std::string TransCbkDesc::GetName() const {
  return vecSizeToPrefix(m_size) + "trans_coord_float_" + (m_integerImage ? "" : "float_") +
         addressingMode(m_sampler) + "_" + ((m_sampler & 1) ? "TRUE" : "FALSE") + "_" +
         ((m_sampler & 0x20) ? "LINEAR" : "NEAREST");
}

std::string ReadCbkDesc::GetName() const {
  const std::string filter =
      m_filter == kNearestFilter ? "NEAREST_" : "LINEAR" + imgTypeToDimPrefix(m_imageType) + "_";
  return vecSizeToPrefix(m_size) + "read_sample_" + filter + (m_clamp ? "CLAMP" : "NO_CLAMP") +
         "_" + channelOrderToPrefix(m_order) + "_" + channelDataTypeToPrefix(m_type);
}

std::string WriteCbkDesc::GetName() const {
  return vecSizeToPrefix(m_size) + "write_sample_" + channelOrderToPrefix(m_order) + "_" +
         channelDataTypeToPrefix(m_type);
}

std::string PerLaneCbkDesc::GetName() const {
  return vecSizeToPrefix(m_size) + (m_write ? "write_sample_PER_LANE_FLOAT"
                                            : "read_sample_PER_LANE_FLOAT");
}

bool IsIntDataType(unsigned type) {
  if (type < CL_SNORM_INT8 || type > CL_FLOAT)
    throw DeviceBackendExceptionBase("Unknown channel type", CL_DEV_ERROR_FAIL);
  return type >= CL_SIGNED_INT8 && type <= CL_UNSIGNED_INT32;
}

bool IsSOASupported(unsigned type) {
  if (type < CL_SNORM_INT8 || type > CL_FLOAT)
    throw DeviceBackendExceptionBase("Unknown channel type", CL_DEV_ERROR_FAIL);
  return !IsIntDataType(type) || (type >= CL_UNSIGNED_INT8 && type <= CL_UNSIGNED_INT32);
}

void* ImageCallbackFunctions::lookUp(const std::string& name, bool report) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto known = m_found.find(name);
  if (known != m_found.end())
    return known->second;
  void* address = nullptr;
  auto symbol = m_pJIT->lookup(name);
  if (symbol)
    address = symbol->toPtr<void*>();
  else if (report)
    llvm::logAllUnhandledErrors(symbol.takeError(), llvm::errs(), "");
  else
    llvm::consumeError(symbol.takeError());
  m_found.emplace(name, address);
  return address;
}

void* ImageCallbackFunctions::GetCbkPtr(const CbkDesc& desc) const {
  const std::string name = desc.GetName();
  void* address = lookUp(name, /*report=*/true);
  if (!address)
    throw DeviceBackendExceptionBase("Internal error. Failed to retreive pointer to function " +
                                         name,
                                     CL_DEV_ERROR_FAIL);
  return address;
}

void* ImageCallbackFunctions::FindCbkPtr(const CbkDesc& desc) const {
  return lookUp(desc.GetName(), /*report=*/false);
}

ImageCallbackLibrary::ImageCallbackLibrary(const Utils::CPUDetect* cpu, CPUCompiler* compiler)
    : m_pCPUDetect(cpu), m_pCompiler(compiler) {}

ImageCallbackLibrary::~ImageCallbackLibrary() = default;

void ImageCallbackLibrary::Build() {
  LibraryProgramManager* holder = LibraryProgramManager::getInstance();
  Program* program = holder ? holder->GetProgram() : nullptr;
  llvm::orc::LLJIT* jit = program ? program->GetLLJIT() : nullptr;
  if (!jit)
    throw DeviceBackendExceptionBase("Image callbacks need the library-kernels program, which "
                                     "no compile service has built",
                                     CL_DEV_ERROR_FAIL);
  m_pFunctions = std::make_unique<ImageCallbackFunctions>(jit);
}

ImageCallbackManager* ImageCallbackManager::s_pInstance = nullptr;

void ImageCallbackManager::Init() {
  if (!s_pInstance)
    s_pInstance = new ImageCallbackManager();
}

void ImageCallbackManager::Terminate() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

ImageCallbackManager* ImageCallbackManager::GetInstance() { return s_pInstance; }

ImageCallbackManager::~ImageCallbackManager() = default;

bool ImageCallbackManager::InitLibrary(const ICompilerConfig& config, bool load,
                                       const Utils::CPUDetect* cpu) {
  if (!load)
    return true;
  auto compiler = std::make_unique<CPUCompiler>(config);
  const int tier = compiler->GetCPUDetect()->GetCPU();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_libraries.count(tier))
    return true;
  auto library = std::make_unique<ImageCallbackLibrary>(cpu, compiler.release());
  library->Build();
  library->LoadExecutable();
  m_libraries.emplace(tier, std::move(library));
  return true;
}

const ImageCallbackFunctions*
ImageCallbackManager::getCallbackFunctions(const Utils::CPUDetect* cpu) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto found = m_libraries.find(cpu->GetCPU());
  if (found == m_libraries.end())
    throw CompilerException("Requested image function for library that hasn't been loaded",
                            CL_DEV_ERROR_FAIL);
  return found->second->GetFunctions();
}

} // namespace Zemyx::OpenCL::DeviceBackend
