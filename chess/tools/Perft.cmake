# quenlark-perft DEPTH [FEN]: leaf counts of the program's own move generation.
add_executable(quenlark-perft ${CMAKE_CURRENT_LIST_DIR}/Perft.cpp)
target_link_libraries(quenlark-perft PRIVATE chess_startup chess_movegen platform)
