# The chess bench suite and its node-count signature, shared by quenlark-bench and the signature test.
add_library(chess_bench STATIC ${CMAKE_CURRENT_LIST_DIR}/ChessBench.cpp)
target_include_directories(chess_bench PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(chess_bench PUBLIC chess_search)
# The search benchmark: suite, single-position search and static evaluation.
add_executable(quenlark-bench ${CMAKE_CURRENT_LIST_DIR}/Bench.cpp)
target_link_libraries(quenlark-bench PRIVATE chess_bench chess_search chess_eval_builtin chess_startup)
