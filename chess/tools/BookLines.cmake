add_executable(quenlark-booklines ${CMAKE_CURRENT_LIST_DIR}/BookLines.cpp)
target_link_libraries(quenlark-booklines PRIVATE chess_startup chess_movegen)
