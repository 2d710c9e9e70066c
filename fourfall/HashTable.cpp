/*
 * Owns the table; zeroed entries have bound 0, which no lookup accepts.
 */
#include "HashTable.h"

#include <cstring>

alignas(64) HashEntry sTT[kHashEntries];

void ClearHashTable() { std::memset(sTT, 0, sizeof sTT); }
