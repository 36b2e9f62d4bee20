// Files that configuration names (logs, dumps) are opened so that the name
// cannot be aimed at another file: a link, a pipe, a directory or a file of
// another user at the name is refused and left as it was; a new file is
// private; an own file is reused.

#include "ForkedChild.h"
#include "PrivateOutputFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <functional>
#include <string>

using Zemyx::OpenCL::Utils::OpenPrivateOutputFile;

namespace {

// A path that cannot be opened gives an empty string, not an error, so the callers compare with
// non-empty text.
std::string ReadAll(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

TEST(PrivateOutputFile, OnlyANewFileOrAnOwnFileWithOneLinkIsWritten)
{
  ZemyxTest::ForkedChild dir;
  const std::filesystem::path victim = dir.Dir() / "victim";
  const struct {
    const char* name;
    /// Makes what lies at the name; false when this host cannot.
    std::function<bool(const std::filesystem::path&)> make;
    bool opens;
    // Searched for inside the error text, and only when the open is refused; the empty strings of
    // the opening cases are not looked at.
    const char* error;
  } cases[] = {
      {"nothing", [](const std::filesystem::path&) { return true; }, true, ""},
      {"an own file",
       [](const std::filesystem::path& at) {
         std::ofstream(at) << "old contents";
         return true;
       },
       true, ""},
      {"a hard link",
       [&](const std::filesystem::path& at) { return link(victim.c_str(), at.c_str()) == 0; }, false,
       "exists and is no regular file of this user with one link"},
      {"a symbolic link",
       [&](const std::filesystem::path& at) { return symlink(victim.c_str(), at.c_str()) == 0; }, false,
       "exists and is no regular file of this user with one link"},
      {"a pipe", [](const std::filesystem::path& at) { return mkfifo(at.c_str(), 0600) == 0; }, false,
       "exists and is no regular file of this user with one link"},
      {"a directory", [](const std::filesystem::path& at) { return mkdir(at.c_str(), 0700) == 0; }, false,
       "exists and is no regular file of this user with one link"},
      {"a file of another user",
       [](const std::filesystem::path& at) {
         std::ofstream(at) << "theirs";
         // Giving a file away takes root, so for an ordinary user this yields false and the case
         // is skipped.
         return geteuid() == 0 && chown(at.c_str(), 65534, 65534) == 0;
       },
       false, "exists and is no regular file of this user with one link"},
      {"a missing folder", [](const std::filesystem::path&) { return true; }, false, "cannot create"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Written anew each round; the temporary stream closes at the semicolon, so the text is in
      // the file before a link to it is opened.
      std::ofstream(victim) << "precious";
    }
    // A new name per case (log0, log1, ...) keeps leftovers of one case from deciding the next.
    // The folder "missing" is not created.
    const std::filesystem::path at = std::string(c.name) == "a missing folder"
                                         ? dir.Dir() / "missing" / "log"
                                         : dir.Dir() / ("log" + std::to_string(index++));
    if (!c.make(at)) {
      std::cout << "skipped on this host: " << c.name << "\n";
      continue;
    }
    std::string error;
    const int fd = OpenPrivateOutputFile(at.string(), error);
    EXPECT_EQ(c.opens, fd >= 0) << error;
    if (fd >= 0) {
      EXPECT_TRUE(error.empty());
      // Five bytes are fewer than the twelve of "old contents": if the own file were not emptied
      // on reuse, reading it back would give "freshontents".
      ASSERT_EQ(5, write(fd, "fresh", 5));
      struct stat info {};
      ASSERT_EQ(0, fstat(fd, &info));
      // Holds for the reused file too, which the stream created with whatever the umask left, for
      // example 0644 under umask 022.
      EXPECT_EQ(0600u, info.st_mode & 0777u);
      EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
      close(fd);
      EXPECT_EQ("fresh", ReadAll(at));
    } else {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
    // Checked after a refusal as well: an open that truncated through a link before looking at it
    // would report an error and still leave the victim empty.
    EXPECT_EQ("precious", ReadAll(victim));
  }
}
