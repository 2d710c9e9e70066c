#include "AssertionReport.h"

#include <cstdio>
#include <cstdlib>

#include "Console.h"

void AssertionReport(const char* conditionText, const char* function, const char* module, int line) {
  ConsoleFlush();  // what was printed before the failure stays visible
  std::fprintf(stderr, "Assertion failed: %s, function %s, module %s, line %d\n", conditionText, function,
               module, line);
  std::fflush(stderr);
  std::abort();
}
