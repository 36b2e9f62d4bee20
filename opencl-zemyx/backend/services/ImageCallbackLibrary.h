#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace llvm::orc {
class LLJIT;
}
namespace Zemyx::OpenCL::Utils {
class CPUDetect;
}

namespace Zemyx::OpenCL::DeviceBackend {

class CPUCompiler;
class ICompilerConfig;

/// How many work-items one callback serves: 1, or 4, 8 or 16 in
/// structure-of-arrays form.
enum VecSize : unsigned { SCALAR = 1, SOA4 = 4, SOA8 = 8, SOA16 = 16 };

/// The fallback callbacks: reads of an undefined sample and coordinate
/// transforms that give one.
enum UndefCbkType : unsigned {
  READ_CBK_UNDEF_INT = 0,
  READ_CBK_UNDEF_FLOAT = 1,
  TRANS_CBK_UNDEF_FLOAT = 2,
  TRANS_CBK_UNDEF_FLOAT_FLOAT = 3,
};

/// An OpenCL sampler value: bit 0 normalized coordinates, bits 1 to 3 the
/// addressing mode, 0x10 nearest and 0x20 linear filtering.
using SamplerType = unsigned;

/// Names one image callback of the library-kernels program.
class CbkDesc {
public:
  virtual std::string GetName() const = 0;
  virtual ~CbkDesc() = default;
};

class UndefCbkDesc : public CbkDesc {
public:
  UndefCbkDesc(UndefCbkType type, VecSize size) : m_type(type), m_size(size) {}
  std::string GetName() const override;

private:
  UndefCbkType m_type;
  VecSize m_size;
};

class TransCbkDesc : public CbkDesc {
public:
  TransCbkDesc(bool integerImage, SamplerType sampler, VecSize size)
      : m_integerImage(integerImage), m_sampler(sampler), m_size(size) {}
  std::string GetName() const override;

private:
  bool m_integerImage;
  SamplerType m_sampler;
  VecSize m_size;
};

class ReadCbkDesc : public CbkDesc {
public:
  ReadCbkDesc(bool clamp, unsigned order, unsigned type, unsigned filter, unsigned imageType,
              VecSize size)
      : m_clamp(clamp), m_order(order), m_type(type), m_filter(filter), m_imageType(imageType),
        m_size(size) {}
  std::string GetName() const override;

private:
  bool m_clamp;
  unsigned m_order;
  unsigned m_type;
  unsigned m_filter;
  unsigned m_imageType;
  VecSize m_size;
};

class WriteCbkDesc : public CbkDesc {
public:
  WriteCbkDesc(unsigned order, unsigned type, VecSize size)
      : m_order(order), m_type(type), m_size(size) {}
  std::string GetName() const override;

private:
  unsigned m_order;
  unsigned m_type;
  VecSize m_size;
};

/// The structure-of-arrays callbacks of a format without forms of its own
/// (the unsampled float read, or the write): each lane gets what the
/// format's one-pixel callbacks give a scalar built-in, from the record's
/// channel order and data type.
class PerLaneCbkDesc : public CbkDesc {
public:
  PerLaneCbkDesc(bool write, VecSize size) : m_write(write), m_size(size) {}
  std::string GetName() const override;

private:
  bool m_write;
  VecSize m_size;
};

class TrapDescriptor : public CbkDesc {
public:
  std::string GetName() const override { return "trap_function"; }
};

/// Integer data types (signed and unsigned 8, 16 and 32 bits); throws
/// "Unknown channel type" outside the OpenCL data types.
bool IsIntDataType(unsigned type);
/// The data types whose structure-of-arrays callbacks are looked up: the
/// unsigned integer types and every type that is not an integer type.
bool IsSOASupported(unsigned type);

/// The callbacks of one library-kernels program, found by name in its JIT.
class ImageCallbackFunctions {
public:
  explicit ImageCallbackFunctions(llvm::orc::LLJIT* jit) : m_pJIT(jit) {}
  /// The callback's address; throws "Internal error. Failed to retreive
  /// pointer to function <name>" (0x80000000) when the library lacks it.
  void* GetCbkPtr(const CbkDesc& desc) const;
  /// The callback's address, or null when the library lacks it.
  void* FindCbkPtr(const CbkDesc& desc) const;
  void* GetTrapCbk() const { return GetCbkPtr(TrapDescriptor()); }

private:
  void* lookUp(const std::string& name, bool report) const;

  llvm::orc::LLJIT* m_pJIT;
  mutable std::mutex m_mutex;
  /// Names looked up before, null for those the library lacks.
  mutable std::unordered_map<std::string, void*> m_found;
};

/// The image callbacks of one processor tier, with the compiler made for it.
class ImageCallbackLibrary {
public:
  ImageCallbackLibrary(const Utils::CPUDetect* cpu, CPUCompiler* compiler);
  ~ImageCallbackLibrary();
  /// Binds the callbacks to the library-kernels program; throws when no
  /// compile service has built one.
  void Build();
  bool LoadExecutable() { return true; }
  const ImageCallbackFunctions* GetFunctions() const { return m_pFunctions.get(); }

private:
  [[maybe_unused]] const Utils::CPUDetect* m_pCPUDetect;
  std::unique_ptr<ImageCallbackFunctions> m_pFunctions;
  std::unique_ptr<CPUCompiler> m_pCompiler;
};

/// The process's image callback libraries, one per processor tier, kept
/// until Terminate.
class ImageCallbackManager {
public:
  static void Init();
  static void Terminate();
  /// Null before Init and after Terminate.
  static ImageCallbackManager* GetInstance();

  /// With `load`, the library of the configured processor's tier, made once.
  bool InitLibrary(const ICompilerConfig& config, bool load, const Utils::CPUDetect* cpu);
  /// The callbacks of `cpu`'s current tier; throws CompilerException
  /// "Requested image function for library that hasn't been loaded".
  const ImageCallbackFunctions* getCallbackFunctions(const Utils::CPUDetect* cpu) const;

private:
  ImageCallbackManager() = default;
  ~ImageCallbackManager();

  mutable std::mutex m_mutex;
  std::map<int, std::unique_ptr<ImageCallbackLibrary>> m_libraries;
  static ImageCallbackManager* s_pInstance;
};

} // namespace Zemyx::OpenCL::DeviceBackend
