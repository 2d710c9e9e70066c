# quenlark-perft DEPTH [FEN]: leaf counts of the program's own move generation.
add_executable(quenlark-perft ${CMAKE_CURRENT_LIST_DIR}/Perft.cpp)
target_link_libraries(quenlark-perft PRIVATE chess_startup chess_movegen platform)

if(QUENLARK_TESTS)
  # The output lines and the exit status of faulty calls.
  add_test(NAME quenlark_perft_lines COMMAND quenlark-perft 2)
  set_tests_properties(quenlark_perft_lines PROPERTIES PASS_REGULAR_EXPRESSION
    "^b1a3: 20\nb1c3: 20\n(.*: 20\n)*h2h3: 20\nnodes 400 time [0-9]+\\.[0-9][0-9][0-9] nps [0-9]+\n$")
  add_test(NAME quenlark_perft_promotion_letters COMMAND quenlark-perft 1 8/4P3/8/8/8/8/k7/4K3 w - - 0 1)
  set_tests_properties(quenlark_perft_promotion_letters PROPERTIES PASS_REGULAR_EXPRESSION
    "^e7e8q: 1\ne7e8n: 1\ne7e8b: 1\ne7e8r: 1\n(.*: 1\n)+nodes 9 time ")
  # Chess960: castling written king-takes-rook in the move lines, counts as Stockfish gives them;
  # the FEN quoted (Shredder-FEN) and as six unquoted fields (X-FEN).
  add_test(NAME quenlark_perft_chess960_lines COMMAND quenlark-perft 3 "1rkr4/pppppppp/8/8/8/8/PPPPPPPP/1RKR4 w DBdb - 0 1")
  set_tests_properties(quenlark_perft_chess960_lines PROPERTIES PASS_REGULAR_EXPRESSION
    "\nc1d1: 528\n(.*\n)*nodes 10720 time ")
  add_test(NAME quenlark_perft_chess960_swap COMMAND quenlark-perft 4 5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w KQkq - 0 1)
  set_tests_properties(quenlark_perft_chess960_swap PROPERTIES PASS_REGULAR_EXPRESSION
    "\nf1g1: 7882\n(.*\n)*nodes 128350 time ")
  foreach(bad "0;bad depth" "x;bad depth" "21;bad depth" "3;8/8/8/8/8/8/8/8 w - - 0 1;bad FEN")
    list(GET bad 0 depth)
    list(GET bad 1 message)
    list(LENGTH bad parts)
    set(fen "")
    if(parts EQUAL 3)
      list(GET bad 1 fen)
      list(GET bad 2 message)
    endif()
    string(MAKE_C_IDENTIFIER "quenlark_perft_fault_${depth}_${fen}" name)
    add_test(NAME ${name} COMMAND sh -c
      "out=$(\"$0\" \"$1\" $2 2>&1 >/dev/null); status=$?; echo \"$out\"; test $status -eq 2 && case \"$out\" in *\"$3\"*) exit 0;; esac; exit 1"
      $<TARGET_FILE:quenlark-perft> ${depth} "${fen}" "${message}")
  endforeach()
endif()
