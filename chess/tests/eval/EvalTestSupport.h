// Shared set-up of the evaluation suites: the engine's tables are loaded once.
#pragma once

#include <gtest/gtest.h>

#include "Startup.h"

class EngineTablesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitEngineTables(); }
};
