// Random: the standard generator (srand/rand) reseeded from the system's entropy source.
#pragma once

void ReseedRandomFromEntropy();

// A uniformly distributed value in [0, 1) from rand().
double RandomFraction();
