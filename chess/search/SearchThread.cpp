#include "SearchThread.h"

SearchThread gMainSearchThread = {0, 0, {0}, {}, &gPawnTable, {}, {}, 0, 0, {0}};
