// The table of options: the docs' table is made from it, a name it does not
// hold reaches no setter, each setter writes its own option alone, and a
// reset brings every option back to the default its record announces.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EngineOptions.h"
#include "OptionReply.h"

namespace {

// Every option's value in use, in the table's order.
std::vector<std::pair<std::string, std::string>> OptionValues() {
  std::vector<std::pair<std::string, std::string>> values;
  for (const UciOption& option : gUciOptions) values.emplace_back(option.name, option.current());
  return values;
}

std::string DefaultText(const UciOption& option) {
  return option.kind == UciSpin ? std::to_string(option.defaultValue) : std::string(option.defaultText);
}

// The lines of docs/engine.md between its two markers of the option table.
std::string DocsOptionTable() {
  std::ifstream docs(QUENLARK_ENGINE_DOCS);
  std::string line, table;
  bool inside = false;
  while (std::getline(docs, line)) {
    if (line.rfind("<!-- option table:", 0) == 0) {
      inside = true;
    } else if (line == "<!-- end of the option table -->") {
      return inside ? table : "";
    } else if (inside) {
      table += line + "\n";
    }
  }
  return "";  // a marker missing
}

TEST(EngineOptions, TheDocsTableIsMadeFromTheOptionTable) {
  const std::string table = UciOptionsMarkdown();
  EXPECT_EQ(table.rfind("| Option | Kind | Default | Meaning |\n|---|---|---|---|\n| Hash | spin 1–33554432 | 32 |", 0),
            0u);
  EXPECT_EQ(DocsOptionTable(), table) << "docs/engine.md's table: paste build/quenlark-uci options-markdown";
}

TEST(EngineOptions, ANameNoOptionHoldsReachesNoSetter) {
  ResetUciOptions();
  ASSERT_TRUE(ResizeTranspositionTable(1));
  ASSERT_EQ(SetOption("name Move Overhead value 300"), "");  // not the default, to see a default written
  const auto before = OptionValues();
  // Unknown names, and names a word or a letter away from real ones.
  const char* const names[] = {"Colour",        "Move",         "Overhead",     "Move Overhead Ms",
                               "MoveOverhead",  "Hash Size",    "Clear",        "Clear Hash Now",
                               "MultiPV2",      "UCI_Elo Max",  "Syzygy Path",  "EvalFile Path",
                               "UCI_ShowWDLs",  "Threads Count", "Evaluation Mode", "UCI Opponent"};
  for (const char* name : names) {
    for (const char* value : {" value 1", " value true", " value classic", ""}) {
      EXPECT_EQ(SetOption(std::string("name ") + name + value),
                std::string("info string setoption: no option named ") + name + "\n")
          << name << value;
    }
  }
  EXPECT_EQ(OptionValues(), before);
  ResetUciOptions();
}

// A value of each option that differs from the one in use ("" for none to try).
std::string AnotherValue(const UciOption& option) {
  const std::string now = option.current();
  switch (option.kind) {
    case UciSpin:
      return std::to_string(std::stoi(now) == option.min ? option.min + 1 : option.min);
    case UciCheck:
      return now == "true" ? "false" : "true";
    case UciCombo:
      return now == option.choices[0] ? option.choices[1] : option.choices[0];
    case UciString:
      return now.empty() ? "anything" : "";  // a path is loaded: left to the sessions' tests
    case UciButton:
      return "";
  }
  return "";
}

TEST(EngineOptions, EachOptionsSetterWritesThatOptionAlone) {
  ResetUciOptions();
  ASSERT_TRUE(ResizeTranspositionTable(1));
  int tried = 0;
  for (size_t i = 0; i < gUciOptions.size(); ++i) {
    const UciOption& option = gUciOptions[i];
    const std::string value = AnotherValue(option);
    if (option.kind != UciButton && value.empty()) continue;
    const auto before = OptionValues();
    const std::string command = std::string("name ") + option.name + (value.empty() ? "" : " value " + value);
    EXPECT_EQ(SetOption(command), "") << command;
    auto expected = before;
    if (!expected[i].second.empty()) expected[i].second = value;
    EXPECT_EQ(OptionValues(), expected) << command;
    // And back, through the setter again.
    const std::string was = before[i].second;
    if (!was.empty()) {
      EXPECT_EQ(SetOption(std::string("name ") + option.name + " value " + was), "") << command;
    }
    EXPECT_EQ(OptionValues(), before) << command;
    ++tried;
  }
  EXPECT_EQ(tried, static_cast<int>(gUciOptions.size()) - 2);  // all but the two paths
  ResetUciOptions();
}

TEST(EngineOptions, AResetBringsEveryOptionBackToItsAnnouncedDefault) {
  const char* const changes[] = {"name Ponder value true",       "name OwnBook value false",
                                 "name MultiPV value 4",         "name Move Overhead value 10",
                                 "name Threads value 2",         "name UCI_Chess960 value true",
                                 "name UCI_ShowWDL value true",  "name UCI_Elo value 2000",
                                 "name UCI_LimitStrength value true", "name SyzygyProbeDepth value 9",
                                 "name Syzygy50MoveRule value false", "name SyzygyProbeLimit value 5",
                                 "name Evaluation value classic"};
  for (const char* change : changes) SetOption(change);
  ResetUciOptions();
  for (const UciOption& option : gUciOptions) {
    const std::string now = option.current();
    // The table keeps its size through a reset; the others hold their defaults.
    if (now.empty() || std::string(option.name) == "Hash") continue;
    EXPECT_EQ(now, DefaultText(option)) << option.name;
  }
}

}  // namespace
