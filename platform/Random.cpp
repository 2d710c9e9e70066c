/*
 * Seeds the shared rand() state, from the clock when getrandom falls short.
 */
#include "Random.h"

#include <cstdlib>
#include <ctime>
#include <sys/random.h>

void ReseedRandomFromEntropy() {
  unsigned seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
    seed = static_cast<unsigned>(time(nullptr));
  }
  srand(seed);
}

// Adding 1.0 keeps RAND_MAX itself below 1.
double RandomFraction() { return static_cast<double>(rand()) / (static_cast<double>(RAND_MAX) + 1.0); }
