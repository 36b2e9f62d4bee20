//===- BuiltinCorpus.cpp - Names listed by the corpus tool ----------------===//

#include "BuiltinCorpus.h"

#include <cstdio>

// Runs the external corpus tool through a pipe and turns each tab-separated line into a name and a
// flag that is set for the exact word grammar. A tool that cannot start or exits non-zero gives an
// empty list. The argument-free result is cached for the process, even when empty.
std::vector<CorpusName> runCorpusTool(const std::string &arguments) {
  std::vector<CorpusName> names;
  std::string command =
      std::string(ZEMYX_BUILTIN_CORPUS_TOOL) + " --classify " + arguments;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return names;
  std::string text;
  for (int c; (c = fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      text += static_cast<char>(c);
      continue;
    }
    size_t tab = text.find('\t');
    if (tab != std::string::npos)
      names.push_back({text.substr(0, tab), text.substr(tab + 1) == "grammar"});
    text.clear();
  }
  if (pclose(pipe) != 0)
    names.clear();
  return names;
}

const std::vector<CorpusName> &getBuiltinCorpus() {
  static const std::vector<CorpusName> corpus = runCorpusTool("");
  return corpus;
}
