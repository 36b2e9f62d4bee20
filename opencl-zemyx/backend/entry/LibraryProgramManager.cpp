/*
 * Keeps every library program built in a locked list, with one entry marked as held for callers.
 * Building adds an entry and moves the mark, Release clears only the mark, and ReleaseProgramsOf
 * deletes a builder's entries.
 */
#include "entry/LibraryProgramManager.h"

#include "builder/ProgramBuilder.h"
#include "entry/IAbstractBackendFactory.h"
#include "program/Program.h"

namespace Zemyx::OpenCL::DeviceBackend {

LibraryProgramManager* LibraryProgramManager::s_pInstance = nullptr;

void LibraryProgramManager::Init() {
  if (!s_pInstance)
    s_pInstance = new LibraryProgramManager();
}

void LibraryProgramManager::Terminate() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

LibraryProgramManager* LibraryProgramManager::getInstance() { return s_pInstance; }

LibraryProgramManager::~LibraryProgramManager() = default;

void LibraryProgramManager::createProgram(IAbstractBackendFactory* factory,
                                          ProgramBuilder* builder) {
  auto entry = std::make_unique<Entry>();
  entry->builder = builder;
  entry->program.reset(factory->CreateProgram());
  // The build runs without the lock, so lookups are not blocked meanwhile. If it throws, the local
  // entry frees the program and the list stays as it was.
  builder->BuildLibraryProgram(entry->program.get(), entry->name);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_entries.push_back(std::move(entry));
  // Points at the heap entry, not at the vector's slot, so it stays valid when the vector grows.
  m_pHeld = m_entries.back().get();
}

Program* LibraryProgramManager::GetProgram(const char** names) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_pHeld)
    return nullptr;
  // The text belongs to the entry and lasts until that entry is deleted; with no held program,
  // `*names` is left untouched.
  if (names)
    *names = m_pHeld->name.c_str();
  return m_pHeld->program.get();
}

bool LibraryProgramManager::IsLibraryProgram(const ICLDevBackendProgram_* program) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const std::unique_ptr<Entry>& entry : m_entries)
    if (entry->program.get() == program)
      return true;
  return false;
}

void LibraryProgramManager::Release() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pHeld = nullptr;
}

void LibraryProgramManager::ReleaseProgramsOf(const ProgramBuilder* builder) {
  // Declared outside the locked block, so the programs are destroyed after the mutex is released.
  std::vector<std::unique_ptr<Entry>> released;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if ((*it)->builder != builder) {
        ++it;
        continue;
      }
      if (m_pHeld == it->get())
        m_pHeld = nullptr;
      released.push_back(std::move(*it));
      it = m_entries.erase(it);
    }
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
