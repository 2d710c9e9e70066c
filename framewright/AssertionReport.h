// AssertionReport: the precondition checks of framewright, kept in every build.
#pragma once

// Writes "Assertion failed: <text>, function <function>, module <module>, line <line>"
// and a line break to standard error (after flushing the console), then aborts.
[[noreturn]] void AssertionReport(const char* conditionText, const char* function, const char* module,
                                  int line);

// `text` is the condition as the report shows it; `module` names the source module.
#define FRAMEWRIGHT_REQUIRE(condition, text, module)                     \
  do {                                                                   \
    if (!(condition)) AssertionReport(text, __func__, module, __LINE__); \
  } while (0)
