#include "SearchThread.h"

static AccumulatorStack sMainAccumulators;

SearchThread gMainSearchThread = {0, 0, {0}, {}, &gPawnTable, {}, {}, 0, 0, {0}, &sMainAccumulators};
