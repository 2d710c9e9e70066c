#include "Startup.h"

#include "AttackTables.h"
#include "Board.h"
#include "Castling.h"
#include "DataList.h"
#include "EvalTables.h"
#include "Fatal.h"
#include "HashCodes.h"
#include "PawnStructure.h"

void InitPermanentData() {
  InitSquareNames();
  InitGlobalBitMasks();
  InitRayMasks();
  InitInterposeSquares();
  InitChebyshevDistance();
  InitPawnEvaluationMasks();
  InitHomeSquares();
  InitHashCodes();
  SetStandardCastlingLayout();  // the layout copies the rook files' key codes
  InitNonSliderAttacks();
  InitBishopMagicAttacks();
  InitRookMagicAttacks();
}

void InitEngineTables() {
  DataListRewind();
  // The data list is compiled in; a malformed item is a build fault, not a user error.
  if (!StoreMagicMultipliers(DataListTake(kDataMagicItems))) FatalStop("Bad magic multiplier in data list", 1);
  if (!LoadEvaluationTables(DataListTake(kDataLightSquareItems + kDataEvalBlockItems))) {
    FatalStop("Bad evaluation item in data list", 2);
  }
  InitPermanentData();
  InitPawnHashTable();
  InitPieceValues();
}
