// The bench suite searched as the bench does, for the signature tests.
#pragma once

#include <cstdint>
#include <string>

// Every position of the suite to the bench's depth from a fresh table: the
// total node count, with each position's bench line added to `lines`; 0
// (and a failed test) when a position does not read.
uint64_t BenchSuiteNodes(std::string& lines);
