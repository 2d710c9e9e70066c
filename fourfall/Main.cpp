/*
 * Plays one game and returns its status to the system.
 */
#include "Game.h"

int main() { return PlayFourfall(); }
