// Memory: page-aligned blocks for the large tables, allocated once and never freed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kPageSize = 4096;

// A block of at least `bytes` bytes starting on a page boundary, or nullptr.
void* AllocatePageAligned(size_t bytes);
void FreePageAligned(void* block);
// The machine's physical memory in bytes (the most any block could be).
uint64_t PhysicalMemoryBytes();
