/*
 * Holds the start values, kept until an L or S command.
 */
#include "Settings.h"

int gLevel = 15;
int gPlayMode = 1;
