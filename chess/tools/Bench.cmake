# The search benchmark: suite, single-position search and static evaluation.
add_executable(quenlark-bench ${CMAKE_CURRENT_LIST_DIR}/Bench.cpp)
target_link_libraries(quenlark-bench PRIVATE chess_search chess_startup)
