#include <gtest/gtest.h>

#include "EvalTestSupport.h"

// Registered before main runs; gtest_main calls InitEngineTables through it once.
static ::testing::Environment* const sEngineTables =
    ::testing::AddGlobalTestEnvironment(new EngineTablesEnvironment);
