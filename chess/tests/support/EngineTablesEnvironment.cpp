// Every suite here reads the permanent tables: fill them once per test program.
#include <gtest/gtest.h>

#include "Startup.h"

namespace {

class EngineTablesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitEngineTables(); }
};

const ::testing::Environment* const kEngineTables =
    ::testing::AddGlobalTestEnvironment(new EngineTablesEnvironment);

}  // namespace
