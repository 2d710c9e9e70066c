# Self-play training data: the games and quenlark-datagen (the record is chess_nnue's).
add_library(chess_selfplay STATIC ${CMAKE_CURRENT_LIST_DIR}/datagen/SelfPlay.cpp)
target_include_directories(chess_selfplay PUBLIC ${CMAKE_CURRENT_LIST_DIR}/datagen)
target_link_libraries(chess_selfplay PUBLIC chess_nnue chess_bench chess_console chess_search chess_startup)
add_executable(quenlark-datagen ${CMAKE_CURRENT_LIST_DIR}/datagen/DatagenMain.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/datagen/DatagenFolder.cpp)
target_link_libraries(quenlark-datagen PRIVATE chess_selfplay chess_eval_builtin)
