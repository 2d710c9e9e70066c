/*
 * Joins the included lists into one array and hands out consecutive runs through a single shared
 * cursor, so the order of the includes is the order in which start-up has to read.
 */
#include "DataList.h"

const char* const gDataList[] = {
#include "DataMagics.inc"
#include "DataEvalTables.inc"
#include "DataBookLines.inc"
};
const int gDataListCount = static_cast<int>(sizeof gDataList / sizeof gDataList[0]);

namespace {
int sCursor = 0;
}

void DataListRewind() { sCursor = 0; }

const char* const* DataListTake(int count) {
  if (count < 0 || sCursor + count > gDataListCount) return nullptr;
  const char* const* items = &gDataList[sCursor];
  sCursor += count;
  return items;
}

const char* DataListNext() {
  const char* const* item = DataListTake(1);
  return item ? *item : nullptr;
}
