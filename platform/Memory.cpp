#include "Memory.h"

#include <cstdlib>

void* AllocatePageAligned(size_t bytes) {
  void* block = nullptr;
  if (bytes == 0) bytes = kPageSize;
  if (posix_memalign(&block, kPageSize, bytes) != 0) return nullptr;
  return block;
}

void FreePageAligned(void* block) { std::free(block); }
