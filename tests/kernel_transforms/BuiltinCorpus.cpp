//===- BuiltinCorpus.cpp - Names listed by the corpus tool ----------------===//

#include "BuiltinCorpus.h"

#include <cstdio>
#include <cstring>

std::vector<CorpusName> runCorpusTool(const std::string &arguments) {
  std::vector<CorpusName> names;
  std::string command =
      std::string(ZEMYX_BUILTIN_CORPUS_TOOL) + " --classify " + arguments;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return names;
  char line[4096];
  while (fgets(line, sizeof(line), pipe)) {
    std::string text(line, strcspn(line, "\r\n"));
    size_t tab = text.find('\t');
    if (tab == std::string::npos)
      continue;
    names.push_back({text.substr(0, tab), text.substr(tab + 1) == "grammar"});
  }
  if (pclose(pipe) != 0)
    names.clear();
  return names;
}

const std::vector<CorpusName> &getBuiltinCorpus() {
  static const std::vector<CorpusName> corpus = runCorpusTool("");
  return corpus;
}
