#include "Utils/NameMangleAPI.h"

#include <gtest/gtest.h>

using namespace llvm;

TEST(NameMangle, Smoke) {
  auto fd = NameMangleAPI::demangle("_Z13get_global_idj");
  EXPECT_EQ(NameMangleAPI::mangle(fd), "_Z13get_global_idj");
}
