#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

class IAbstractBackendFactory;
class ICLDevBackendProgram_;
class Program;
class ProgramBuilder;

/// Holds the library-kernels program that every compile service builds. A
/// program it stops holding (replaced by a newer one, or released by a
/// service) is kept while the service that built it lives: devices may still
/// use it, and its code lives in that service's compiler.
class LibraryProgramManager {
public:
  static void Init();
  static void Terminate();
  /// Null before Init and after Terminate.
  static LibraryProgramManager* getInstance();

  /// Builds a new library program with `builder` and holds it in place of
  /// the one held before. A failed build throws and changes nothing.
  void createProgram(IAbstractBackendFactory* factory, ProgramBuilder* builder);
  /// The held program, null when none; `names`, when given, receives its
  /// kernel names joined by ";".
  Program* GetProgram(const char** names = nullptr) const;
  bool IsLibraryProgram(const ICLDevBackendProgram_* program) const;
  /// Stops holding the program.
  void Release();
  /// Deletes every library program `builder` built (the held one included):
  /// their modules belong to the builder's compiler, which goes next.
  void ReleaseProgramsOf(const ProgramBuilder* builder);

private:
  LibraryProgramManager() = default;
  ~LibraryProgramManager();

  struct Entry {
    std::unique_ptr<Program> program;
    std::string name;
    const ProgramBuilder* builder = nullptr;
  };

  mutable std::mutex m_mutex;
  Entry* m_pHeld = nullptr;
  /// Every library program built, the held one included; their names stay
  /// where callers were given them.
  std::vector<std::unique_ptr<Entry>> m_entries;
  static LibraryProgramManager* s_pInstance;
};

} // namespace Zemyx::OpenCL::DeviceBackend
