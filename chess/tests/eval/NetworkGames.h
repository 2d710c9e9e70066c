// Positions for the network suites: random games with parent links as a search keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "Board.h"

// What the games went through, so a suite can show they covered the special moves.
struct GameCoverage {
  int positions = 0, kingSide = 0, queenSide = 0, enPassant = 0, promotions = 0, promotedTaken = 0,
      nullMoves = 0;
};

// Plays `games` random games from start positions rich in castling, en passant
// and promotions; `visit` sees every position with its ply (0 at the start),
// its parent linked, the earlier plies of the game behind it. Null moves are
// mixed in when `nullMoves`.
void PlayRandomGames(uint32_t seed, int games, bool nullMoves, GameCoverage& coverage,
                     const std::function<void(const GameBoard&, int ply)>& visit);
