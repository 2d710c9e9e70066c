if(QUENLARK_TESTS)
  # The UCI referee's rules, clocks, line checks and Elo figures, and whole games against its
  # stand-in engine (Python, standard library only; a few seconds).
  add_test(NAME quenlark_uci_referee COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/UciRefereeTest.py)
endif()
