// Suites that search in-process without the engine's start-up get a table of
// 1 MiB once per test program (besides the permanent tables of chess_test_support).
#include <gtest/gtest.h>

#include "TranspositionTable.h"

namespace {

class SmallTableEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { AllocateTranspositionTable(1); }
};

const ::testing::Environment* const kSmallTable = ::testing::AddGlobalTestEnvironment(new SmallTableEnvironment);

}  // namespace
