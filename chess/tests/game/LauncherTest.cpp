// The launcher Quenlark.command started through links from another folder, as from
// ~/bin: it finds the program beside itself, not beside the link.
#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ProgramRun.h"

namespace {

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    launcher_ = std::string(cwd) + "/Quenlark.command";
    char pattern[] = "/tmp/quenlark-launcher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* folder : kFolders) ASSERT_EQ(mkdir((root_ + folder).c_str(), 0700), 0);
  }
  void TearDown() override {
    for (const std::string& path : made_) unlink(path.c_str());
    for (int i = sizeof kFolders / sizeof kFolders[0] - 1; i >= 0; --i) rmdir((root_ + kFolders[i]).c_str());
    rmdir(root_.c_str());
  }
  static constexpr const char* kFolders[] = {"/links", "/more", "/elsewhere", "/elsewhere/deeper",
                                             "/elsewhere/deeper/still"};
  // A link at `path` below the root holding `target`; "@" stands for the launcher's
  // absolute path, "@relative" for a relative path to it from a folder just below the root.
  void Link(const std::string& path, std::string target) {
    if (target == "@") target = launcher_;
    if (target == "@relative") target = "../../.." + launcher_;
    ASSERT_EQ(symlink(target.c_str(), (root_ + path).c_str()), 0) << path;
    made_.push_back(root_ + path);
  }

  std::string launcher_, root_;
  std::vector<std::string> made_;
};

TEST_F(LauncherTest, FindsTheProgramThroughAnyChainOfLinks) {
  const std::string firstScreen = RunProgram("./quenlark", "", 30).output;
  ASSERT_NE(firstScreen.find("Quenlark 1.4"), std::string::npos);
  Link("/links/quenlark", "@");                // a link named like the program
  Link("/links/relative", "@relative");        // a relative link
  Link("/more/second", "@relative");           // a chain of two links, each relative,
  Link("/links/first", "../more/second");      // in two folders
  Link("/links/direct", "../links/quenlark");  // a link to a link named quenlark
  // Each link is started from a folder beside the links, from one two levels further
  // down and from /: a relative link resolved from the current folder instead of its
  // own lands elsewhere from at least one of them.
  struct Start {
    std::string folder, toRoot;  // the folder, and the path from it to the root
  };
  const Start starts[] = {{root_ + "/elsewhere", ".."},
                          {root_ + "/elsewhere/deeper/still", "../../.."},
                          {"/", root_.substr(1)}};
  const char* links[] = {"/links/quenlark", "/links/relative", "/links/first", "/links/direct"};
  for (const Start& start : starts) {
    for (const char* link : links) {
      std::string run = start.toRoot + link;
      ProgramRun result = RunProgram(run, "", 20, start.folder);
      EXPECT_FALSE(result.timedOut) << run << " from " << start.folder;
      EXPECT_EQ(result.exitStatus, 0) << run << " from " << start.folder;
      EXPECT_TRUE(result.output == firstScreen)
          << run << " from " << start.folder << " printed " << result.output.size() << " bytes";
    }
  }
  // Started directly, from another folder, it works as before.
  ProgramRun direct = RunProgram(launcher_, "", 20, root_ + "/elsewhere");
  EXPECT_EQ(direct.exitStatus, 0);
  EXPECT_TRUE(direct.output == firstScreen) << direct.output.size() << " bytes";
}

}  // namespace
