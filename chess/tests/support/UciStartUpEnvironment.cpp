// Suites that run the engine's command loop in-process start it once per test
// program as quenlark-uci starts: its tables, its table of the default size, its book.
#include <gtest/gtest.h>

#include "CommandLoop.h"

namespace {

class UciStartUpEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { UciStartUp(); }
};

const ::testing::Environment* const kUciStartUp = ::testing::AddGlobalTestEnvironment(new UciStartUpEnvironment);

}  // namespace
