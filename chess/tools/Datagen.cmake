# Self-play training data: the record format (shared with the trainer), the games and quenlark-datagen.
add_library(chess_training_data STATIC ${CMAKE_CURRENT_LIST_DIR}/datagen/TrainingRecord.cpp)
target_include_directories(chess_training_data PUBLIC ${CMAKE_CURRENT_LIST_DIR}/datagen)
target_link_libraries(chess_training_data PUBLIC chess_board)
add_library(chess_selfplay STATIC ${CMAKE_CURRENT_LIST_DIR}/datagen/SelfPlay.cpp)
target_include_directories(chess_selfplay PUBLIC ${CMAKE_CURRENT_LIST_DIR}/datagen)
target_link_libraries(chess_selfplay PUBLIC chess_training_data chess_bench chess_console chess_search chess_startup)
add_executable(quenlark-datagen ${CMAKE_CURRENT_LIST_DIR}/datagen/DatagenMain.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/datagen/DatagenFolder.cpp)
target_link_libraries(quenlark-datagen PRIVATE chess_selfplay chess_eval_builtin)
