/*
 * Gets page-aligned blocks from posix_memalign, their contents uninitialised, and memory size from
 * sysconf.
 */
#include "Memory.h"

#include <unistd.h>

#include <cstdlib>

void* AllocatePageAligned(size_t bytes) {
  void* block = nullptr;
  // posix_memalign may answer zero bytes with null, so a full page is requested instead.
  if (bytes == 0) bytes = kPageSize;
  if (posix_memalign(&block, kPageSize, bytes) != 0) return nullptr;
  return block;
}

void FreePageAligned(void* block) { std::free(block); }

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return UINT64_MAX;  // unknown: let the allocation decide
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}
