# PGN games from match runners as training records: the reader and quenlark-pgndata.
add_library(chess_pgn_games STATIC ${CMAKE_CURRENT_LIST_DIR}/datagen/PgnGames.cpp)
target_include_directories(chess_pgn_games PUBLIC ${CMAKE_CURRENT_LIST_DIR}/datagen)
target_link_libraries(chess_pgn_games PUBLIC chess_nnue chess_movegen chess_search)
add_executable(quenlark-pgndata ${CMAKE_CURRENT_LIST_DIR}/datagen/PgnDataMain.cpp)
target_link_libraries(quenlark-pgndata PRIVATE chess_pgn_games chess_startup)
