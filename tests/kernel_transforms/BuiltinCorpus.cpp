//===- BuiltinCorpus.cpp - Names listed by the corpus tool ----------------===//

#include "BuiltinCorpus.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

const std::vector<CorpusName> &getBuiltinCorpus() {
  static const std::vector<CorpusName> corpus = [] {
    std::vector<CorpusName> names;
    FILE *pipe = popen(ZEMYX_BUILTIN_CORPUS_TOOL " --classify", "r");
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
  }();
  return corpus;
}
