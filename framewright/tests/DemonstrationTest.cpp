// The demonstration as a whole: the sample's complete output, and every way it ends early.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Demonstration.h"
#include "TestSupport.h"

namespace {

// status has no initial value of its own; Demonstrate fills it in from inside the captured call.
struct DemoRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the demonstration inside the test process. Standard error is captured apart from the
// console output, so a test can tell which stream a message went to. gtest allows one stderr
// capture at a time, so each one started here has to be collected before the next run.
DemoRun Demonstrate(bool folderKnown, const std::string& folder) {
  DemoRun run;
  testing::internal::CaptureStderr();
  run.out = CapturedConsole([&] { run.status = RunDemonstration(folderKnown, folder); });
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// The document has to be stored as Untitled.xib, because callers hand RunDemonstration a folder
// and never a file name.
DemoRun DemonstrateDocument(const std::string& name, const std::string& xml) {
  std::string folder = MakeScratchFolder(name);
  WriteFile(folder + "/Untitled.xib", xml);
  return Demonstrate(true, folder);
}

// The visible text of a line: escapes taken out.
std::string WithoutEscapes(const std::string& text) {
  std::string out;
  bool inEscape = false;
  for (char c : text) {
    if (inEscape) {
      // The first ASCII letter ends an escape and is dropped with it: in "\x1b[34marchive" the
      // characters [34 are skipped, m closes the sequence, and "archive" is kept.
      inEscape = !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    } else if (c == '\x1b') {
      inEscape = true;
    } else {
      out += c;
    }
  }
  return out;
}

// The path of the expectation file, not its text; the tests read it when they need it.
const std::string kSampleExpected = std::string(FRAMEWRIGHT_TEST_DATA) + "/SampleDemonstration.txt";

}  // namespace

TEST(Demonstration, SampleOutputIsExactlyAsExpected) {
  std::string sample = std::string(FRAMEWRIGHT_SOURCE_DIR) + "/Untitled.xib";
  std::string before = ReadFile(sample);
  DemoRun run = Demonstrate(true, FRAMEWRIGHT_SOURCE_DIR);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::string expected = ReadFile(kSampleExpected);
  // Without this check, an empty expectation would match a run that printed nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run.out, expected) << Visible(run.out);
  EXPECT_EQ(ReadFile(sample), before);  // changes stay in memory

  // A few landmarks, checked on their own so a wrong expectation file cannot hide them.
  EXPECT_EQ(run.out.substr(0, 120),
            std::string("{{72, 340}, {480, 270}}\n{{100, 200}, {300, 400}}\n\n"
                        "Fen\xc3\xaatre des r\xc3\xa9glages\nFZZZZZZZZZZ!\n\n1\n123456789\n\n"
                        "                [document]\n")
                .substr(0, 120));
  std::string visible = WithoutEscapes(run.out);
  size_t closeBox = visible.find("integer  value = 123456789  key = hasCloseBox");
  ASSERT_NE(closeBox, std::string::npos);
  // rfind gives the newline that ends the previous line, so one is added to reach the first
  // character of this one.
  size_t lineStart = visible.rfind('\n', closeBox) + 1;
  size_t lineEnd = visible.find('\n', closeBox);
  // 75 columns of text and padding, then the closing dot as the 76th.
  EXPECT_EQ(lineEnd - lineStart, 76u);
  EXPECT_EQ(visible[lineEnd - 1], '.');
  // The getters print the same rectangle and title before the tree, so these searches start at
  // "[document]" to find the tree's own copies.
  size_t rect = visible.find("{{100, 200}, {300, 400}}", visible.find("[document]"));
  size_t title = visible.find("FZZZZZZZZZZ!", visible.find("[document]"));
  EXPECT_NE(rect, std::string::npos);
  EXPECT_LT(rect, title);
  // A missing title fails here too, since npos is larger than any real position.
  EXPECT_LT(title, closeBox);
  // The first rectangle was printed before the tree but must be gone from it, which shows that the
  // setter changed the tree itself.
  EXPECT_EQ(visible.find("{{72, 340}", visible.find("[document]")), std::string::npos);
  // The terminal gets its own colour back after the last line, black values and all kept before it.
  const std::string reset = "\x1b[0m";
  ASSERT_GE(run.out.size(), reset.size() + 1);
  EXPECT_EQ(run.out.substr(run.out.size() - reset.size() - 6), "\x1b[30m\n" + reset);
  // find gives the first match, so a match at the very end means the reset occurs exactly once.
  EXPECT_EQ(run.out.find(reset), run.out.size() - reset.size());
}

TEST(Demonstration, TheBuiltProgramFindsTheSampleBesideItselfFromAnyFolder) {
  std::string program = FRAMEWRIGHT_PROGRAM;
  std::string copy = std::filesystem::path(program).parent_path().string() + "/Untitled.xib";
  std::string before = ReadFile(copy);
  // The expected output belongs to the source sample, so comparing it means something only while
  // the copy beside the program is identical.
  ASSERT_EQ(before, ReadFile(std::string(FRAMEWRIGHT_SOURCE_DIR) + "/Untitled.xib"));
  // Starting in / makes a lookup relative to the current folder miss the sample, and 2>&1 lets any
  // stray error text spoil the comparison below.
  std::string command = "cd / && '" + program + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = ::pclose(pipe);
  // pclose returns a wait status, not an exit code; WEXITSTATUS has a meaning only after a normal
  // exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, ReadFile(kSampleExpected));
  EXPECT_EQ(ReadFile(copy), before);
}

TEST(Demonstration, MissingOrUnreadableDocumentEndsSilently) {
  DemoRun missing = Demonstrate(true, MakeScratchFolder("missing"));
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "");

  std::string folder = MakeScratchFolder("unreadable");
  // On Linux a folder can be opened for reading and fails only at the first read, so this takes a
  // different path from a missing file.
  std::filesystem::create_directory(folder + "/Untitled.xib");  // a folder cannot be read as a file
  DemoRun unreadable = Demonstrate(true, folder);
  EXPECT_EQ(unreadable.status, 0);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err, "");
}

TEST(Demonstration, MalformedDocumentsAreReportedOnBothStreams) {
  struct Case {
    const char* name;
    std::string xml;
    std::string err;
  };
  std::string deep;
  for (int i = 0; i < 1001; ++i) deep += "<object class=\"NSView\">\n";
  // Columns count from 1. In "mismatched", two spaces and <data> fill columns 1 to 8 and </ fills
  // 9 and 10, so the error points at the name in column 11. In "unclosed", the 15 characters put
  // the end of input at column 16.
  const Case cases[] = {
      {"mismatched", "<archive>\n  <data></archive>\n",
       "XML parse error: mismatched tag (line 2, column 11)\n"},
      {"empty", "", "XML parse error: no element found (line 1, column 1)\n"},
      {"unclosed", "<archive><data>", "XML parse error: no element found (line 1, column 16)\n"},
      {"deep", deep, "XML parse error: elements nested deeper than 1000 levels (line 1001, column 1)\n"},
  };
  for (const Case& c : cases) {
    DemoRun run = DemonstrateDocument(c.name, c.xml);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.out, "CFXMLTreeCreateFromDataWithError() failed\n") << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

// The document parses, so nothing goes to standard error; the run stops at the search, before any
// accessor or the tree printer writes a line.
TEST(Demonstration, DocumentWithoutWindowTemplateSaysOnlyThat) {
  DemoRun run = DemonstrateDocument(
      "notemplate",
      "<archive><object class=\"IBHIMenu\"><string key=\"title\">m</string></object></archive>");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "GetXIBFirstDescendantWindowTemplate(): no window template\n");
  EXPECT_EQ(run.err, "");
}

TEST(Demonstration, EmptyTemplateGivesEveryMessageAndEmptyLines) {
  DemoRun run =
      DemonstrateDocument("emptytemplate", "<archive><object class=\"IBHIWindowTemplate\"/></archive>");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // No failed accessor ends the run: each getter's message is followed by the printed null, each
  // setter leaves the tree as it was, and the tree is still printed. The last line's text takes 42
  // columns (8 indent, 6 object, 2 spaces, 5 class, 3 for the equals sign, 18 value), escapes
  // counting for none, so 33 spaces bring the dot to its place after column 75.
  EXPECT_EQ(run.out,
            "GetXIBWindowRectAsString(): no rect element\n[NULL];\n\n"
            "SetXIBWindowRectAsString(): no rect element\n"
            "GetXIBWindowRectAsString(): no rect element\n[NULL];\n\n\n"
            "GetXIBWindowTitle(): no title element\n[NULL];\n\n"
            "SetXIBWindowTitle(): no title element\n"
            "GetXIBWindowTitle(): no title element\n[NULL];\n\n\n"
            "GetXIBWindowAttribute(): no child\n[NULL];\n\n"
            "SetXIBWindowAttribute(): no child\n"
            "GetXIBWindowAttribute(): no child\n[NULL];\n\n\n"
            "                [document]\n"
            "    \x1b[34marchive\x1b[30m\n"
            "        \x1b[34mobject\x1b[30m  \x1b[31mclass\x1b[36m = \x1b[30mIBHIWindowTemplate" +
                std::string(75 - 42, ' ') + ".\n\x1b[0m")
      << Visible(run.out);
}

// The one ending here with a nonzero status; its message goes to standard output, not standard
// error.
TEST(Demonstration, UnknownProgramFolderEndsWithStatusOne) {
  DemoRun run = Demonstrate(false, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "framewright: cannot find the folder that holds the program\n");
  EXPECT_EQ(run.err, "");
}
