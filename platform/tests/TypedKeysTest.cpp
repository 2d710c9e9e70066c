// Keys typed while the computer thinks, and the Esc sequences filtered from every line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Console.h"
#include "KeyFilter.h"
#include "Keyboard.h"
#include "TypeAhead.h"

namespace {

std::string Filtered(const std::string& typed) {
  EscapeFilter filter{};
  std::string line;
  unsigned char out[2];
  for (char c : typed) {
    int n = FilterTypedByte(filter, static_cast<unsigned char>(c), out);
    line.append(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  }
  int n = EndTypedBytes(filter, out);
  line.append(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  return line;
}

TEST(EscapeFilterTest, DropsSequencesAndLoneEscapesButKeepsWhatFollows) {
  struct Case {
    const char* typed;
    const char* line;
  };
  const Case cases[] = {
      {"d4", "d4"},
      {"\033d4", "d4"},
      {"\033Nf3", "Nf3"},
      {"\033O-O", "O-O"},
      {"\033O-O-O", "O-O-O"},
      {"\033\033e4", "e4"},
      {"\033[A\033[B\033[C\033[De4", "e4"},  // arrows, as most terminals send them
      {"\033OA\033OB\033OC\033ODe4", "e4"},  // arrows in application mode
      {"e\033[1;5D4", "e4"},                 // Ctrl-Left: parameters, then the final byte
      {"\033[3~e4", "e4"},                   // Delete
      {"\033OP\033OQ\033OR\033OSe4", "e4"},  // F1-F4
      {"\033OH\033OF\033OM\033Oxe4", "e4"},  // Home, End, keypad Enter and 8 in application mode
      {"\033[15~\033[24~e4", "e4"},          // F5 and F12 (xterm), as Esc [ 1 5 ~
      {"\033[11~\033[1;2Pe4", "e4"},         // F1 (VT220), Shift-F1 (xterm)
      {"\033[[A\033[[B\033[[Ee4", "e4"},     // F1, F2 and F5 of the Linux console
      {"\033[[\ne4\n", "\ne4\n"},
      {"\033[[1e4", "1e4"},
      {"\033O\033[Ae4", "Oe4"},
      {"Nf3\033", "Nf3"},
      {"Nf3\033O", "Nf3O"},
      {"\033[\ne4\n", "\ne4\n"},  // a line break cuts a sequence short
      {"\033[12\177e4", "\177e4"},
      {"\033\n", "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filtered(c.typed), c.line) << c.typed;
}

TEST(EscapeFilterTest, OnlyALoneEscapeInOneReadIsAPress) {
  struct Case {
    const char* read;
    bool lone;
  };
  const Case cases[] = {
      {"", false},
      {"Nf3\n", false},
      {"\033", true},
      {"ab\033", true},
      {"\033[A", false},
      {"\033[1;5C", false},
      {"\033OB", false},
      {"\033O", true},
      {"\033O-O", true},
      {"\033OP", false},
      {"\033OSx", false},
      {"\033[15~", false},
      {"\033[[A", false},
      {"\033[", false},
      {"\033Nf3", true},
      {"\033\033[A", true},
      {"\033[Ax\033", true},
      {"x\033[Dy\033OA", false},
  };
  for (const Case& c : cases) {
    std::string read = c.read;
    EXPECT_EQ(HasLoneEscape(reinterpret_cast<const unsigned char*>(read.data()), read.size()), c.lone)
        << read;
  }
}

class TypedAheadTest : public ::testing::Test {
 protected:
  void TearDown() override { ConsoleRestoreStandardStreams(); }

  // The prompt's reads after `typed` was kept, with `input` on standard input.
  std::vector<std::string> Lines(const std::string& typed, const std::string& input) {
    ConsoleRedirectForTest(input);
    ConsoleKeepTypedKeys(reinterpret_cast<const unsigned char*>(typed.data()), typed.size());
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
      LineStatus status = ConsoleReadLine(line);
      if (status == LineStatus::EndOfInput) break;
      lines.push_back(status == LineStatus::TooLong ? "<too long>" : line);
    }
    return lines;
  }
};

TEST_F(TypedAheadTest, KeptLinesComeFirstInOrderAndAreShownAsTheyAreRead) {
  using Lines_ = std::vector<std::string>;
  EXPECT_EQ(Lines("Nf3\ne4\n", "d4\n"), (Lines_{"Nf3", "e4", "d4"}));
  EXPECT_EQ(ConsoleTakeOutput(), "Nf3\ne4\n") << "kept keys are printed, standard input is not";
  // An unfinished line is finished at the keyboard.
  EXPECT_EQ(Lines("Nf", "3\nq\n"), (Lines_{"Nf3", "q"}));
  EXPECT_EQ(ConsoleTakeOutput(), "Nf");
  EXPECT_EQ(Lines("", "e4\n"), (Lines_{"e4"}));
  EXPECT_EQ(ConsoleTakeOutput(), "");
  // An Esc sequence cut by the end of the turn is still dropped whole.
  EXPECT_EQ(Lines("e4\n\033[", "Ad4\n"), (Lines_{"e4", "d4"}));
  EXPECT_EQ(Lines("e4\n\033O", "-O\n"), (Lines_{"e4", "O-O"}));
  EXPECT_EQ(ConsoleTakeOutput(), "e4\n");
}

TEST_F(TypedAheadTest, KeptLinesAreOneEntryPerRead) {
  ConsoleRedirectForTest("");
  std::string typed = "Nf3\nBb5\n";
  ConsoleKeepTypedKeys(reinterpret_cast<const unsigned char*>(typed.data()), typed.size());
  std::string line;
  ASSERT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(ConsoleTakeOutput(), "Nf3\n");
  // More keys typed during the next turn go behind the line still kept.
  typed = "O-O\n";
  ConsoleKeepTypedKeys(reinterpret_cast<const unsigned char*>(typed.data()), typed.size());
  ASSERT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(line, "Bb5");
  EXPECT_EQ(ConsoleTakeOutput(), "Bb5\n");
  ASSERT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(line, "O-O");
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::EndOfInput);
}

TEST_F(TypedAheadTest, EraseKillAndEndOfInputEditAsTheTerminalWould) {
  using Lines_ = std::vector<std::string>;
  const std::string erase = "\x7f", kill = "\x15", end = "\x04";
  EXPECT_EQ(Lines("Nf4" + erase + "3\n", ""), (Lines_{"Nf3"}));
  EXPECT_EQ(Lines("e" + erase + erase + erase + "d4\n", ""), (Lines_{"d4"}));
  EXPECT_EQ(Lines("e4\n" + erase + erase + "d4\n", ""), (Lines_{"e4", "d4"})) << "a finished line stays";
  EXPECT_EQ(Lines("xyz" + kill + "Nf3\n", ""), (Lines_{"Nf3"}));
  EXPECT_EQ(Lines("e4\nxyz" + kill + kill + "d4\n", ""), (Lines_{"e4", "d4"}));
  EXPECT_EQ(Lines("Kd\xc3\xa9" + erase + "2\n", ""), (Lines_{"Kd2"})) << "a UTF-8 character erases whole";
  // End of input on an empty line ends the input there; the keyboard is not read.
  EXPECT_EQ(Lines("e4\n" + end + "d4\n", "Nf3\n"), (Lines_{"e4"}));
  EXPECT_EQ(Lines(end, "Nf3\n"), (Lines_{}));
  // After some characters it hands them over uneditable; a second one ends the input.
  EXPECT_EQ(Lines("Nf" + end + erase + "3\n", ""), (Lines_{"Nf3"}));
  EXPECT_EQ(Lines("Nf3" + end + end + "e4\n", "d4\n"), (Lines_{"Nf3"}));
}

TEST_F(TypedAheadTest, WordEraseTakesBackTheLastWordAsTheTerminalDoes) {
  using Lines_ = std::vector<std::string>;
  const std::string word = "\x17";
  struct Case {
    std::string typed;
    Lines_ lines;
  };
  const Case cases[] = {
      {"xyz" + word + "Nf3\n", {"Nf3"}},
      {"e4 Nf3" + word + "d4\n", {"e4 d4"}},
      {"Nf3  " + word + "e4\n", {"e4"}},          // the blanks after the word go with it
      {"e8=Q" + word + "R\n", {"e8=R"}},          // a sign ends the word
      {"O-O" + word + word + "x\n", {"x"}},        // and the next word erase takes it too
      {"a \xc3\xa9t" + word + "z\n", {"a \xc3\xa9z"}},  // a non-ASCII letter ends it as well
      {"e4\n" + word + word + "d4\n", {"e4", "d4"}},  // a finished line stays
      {word + "e4\n", {"e4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.typed, ""), c.lines) << c.typed;
}

TEST_F(TypedAheadTest, OtherControlBytesAreDropped) {
  using Lines_ = std::vector<std::string>;
  std::string typed = "N\x01" "f\x02\x1f" "3\t\r\n";
  typed += std::string(1, '\0') + "e\x7f\x7f\x0b\x16" + "d4\n";
  EXPECT_EQ(Lines(typed, ""), (Lines_{"Nf3", "d4"}));
  EXPECT_EQ(ConsoleTakeOutput(), "Nf3\nd4\n");
}

TEST_F(TypedAheadTest, EditKeysComeFromTheTerminalSettings) {
  using Lines_ = std::vector<std::string>;
  // Ctrl-H erases, Ctrl-R erases a word, Ctrl-X kills, no end-of-input key: Backspace,
  // Ctrl-W, Ctrl-U and Ctrl-D are then control bytes like any other.
  TypeAheadSetEditKeys('\b', 'R' - 64, 'X' - 64, -1);
  EXPECT_EQ(Lines("Nf4\b3\n\x7f\nab\030d4\ne4 Nf3\x12\x17\x15" "d4\n\x04\n", ""),
            (Lines_{"Nf3", "", "d4", "e4 d4", ""}));
  TypeAheadSetEditKeys(127, -1, 21, 4);
  EXPECT_EQ(Lines("e4 xyz\x17\n", ""), (Lines_{"e4 xyz"})) << "no word erase";
  TypeAheadSetEditKeys(127, 23, 21, 4);
}

TEST_F(TypedAheadTest, WhatOverflowsTheBufferIsDroppedAndItsLineIsTooLong) {
  using Lines_ = std::vector<std::string>;
  // Lines that fit the buffer exactly are all kept.
  std::string full;
  while (full.size() + 4 <= static_cast<size_t>(kTypeAheadBytes)) full += "Nf3\n";
  Lines_ kept(full.size() / 4, "Nf3");
  Lines_ expected = kept;
  expected.push_back("q");
  EXPECT_EQ(Lines(full, "q\n"), expected);
  // The next line does not fit: it answers as too long, and the keys after it are dropped.
  expected = kept;
  expected.push_back("<too long>");
  expected.push_back("q");
  EXPECT_EQ(Lines(full + "e4\nd4\n", "q\n"), expected);
  // An unfinished line cut by the end of the buffer is too long as well.
  std::string longLine(kTypeAheadBytes + 10, 'x');
  EXPECT_EQ(Lines("e4\n" + longLine + "\n", "q\n"), (Lines_{"e4", "<too long>", "q"}));
  EXPECT_EQ(ConsoleTakeOutput().substr(0, 3), "e4\n");
}

TEST_F(TypedAheadTest, EveryDrainTakesAllTheInjectedKeysAtOnce) {
  ConsoleRedirectForTest("");
  std::string typed(300, 'x');
  typed += "\033";
  KeyboardInjectKeysForTest(typed);
  EXPECT_EQ(KeyboardDrainKeys(), kEscapeByte) << "the Esc behind 300 keys is seen by the same drain";
  EXPECT_EQ(KeyboardDrainKeys(), -1);
  KeyboardInjectKeysForTest("e4\n\033[A");
  EXPECT_EQ(KeyboardDrainKeys(), -1) << "an arrow key is no press of Esc";
  std::string line;
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::TooLong) << "300 x and e4: one line of 302";
  EXPECT_EQ(ConsoleReadLine(line), LineStatus::EndOfInput);
}

// One drain takes several reads: a lone Esc in any of them stops, whatever
// the reads after it hold, and keys alone, however many reads, never do.
TEST_F(TypedAheadTest, ADrainOfSeveralReadsStopsOnALoneEscInAnyOfThem) {
  ConsoleRedirectForTest("");
  const struct {
    std::vector<std::string> reads;
    int result;
  } drains[] = {
      {{"\033", "x"}, kEscapeByte},
      {{"a", "\033", "b", "c"}, kEscapeByte},
      {{"e4", "\033[A"}, -1},
      {{"Nf3", "\n", "q"}, -1},
      {{"\033[", "A"}, -1},
  };
  for (const auto& d : drains) {
    std::string shown;
    for (const std::string& read : d.reads) {
      KeyboardInjectKeysForTest(read);
      shown += "[" + read + "]";
    }
    EXPECT_EQ(KeyboardDrainKeys(), d.result) << shown;
    EXPECT_EQ(KeyboardDrainKeys(), -1) << "every read was taken: " << shown;
  }
  TypeAheadClear();
}

TEST_F(TypedAheadTest, AnEscThatEndsAReadIsAPressWhateverTheNextReadBrings) {
  ConsoleRedirectForTest("");
  struct Drain {
    const char* read;
    int result;
  };
  const Drain drains[] = {
      {"\033OP\033[[A\033[15~", -1},  // keys that send Esc are no press
      {"x\033", kEscapeByte},          // an Esc alone at the end of one read
      {"[A", -1},                      // and the next read does not make it a key
      {"\033", kEscapeByte},
      {"OQ", -1},
      {"\033", kEscapeByte},
      {"O-O\n", -1},
  };
  for (const Drain& d : drains) {
    KeyboardInjectKeysForTest(d.read);
    EXPECT_EQ(KeyboardDrainKeys(), d.result) << d.read;
  }
  std::string line;
  ASSERT_EQ(ConsoleReadLine(line), LineStatus::Ok);
  EXPECT_EQ(line, "xO-O") << "no Esc, nor the keys' sequences, in the line";
}

}  // namespace
