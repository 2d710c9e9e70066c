# Installation (`cmake --install build --prefix P`) and the Debian package (`cpack -G DEB` in
# the build folder): the programs, quenlark's launcher and the tools a user runs, all in P/bin.
# Each program finds its data in its own folder, so framewright's sample sits beside it.
set(quenlark_installed quenlark quenlark-uci fourfall framewright
                       quenlark-bench quenlark-perft quenlark-datagen quenlark-pgndata quenlark-train fourfall-bench)
foreach(program ${quenlark_installed})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/chess/console/Quenlark.command DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/framewright/Untitled.xib DESTINATION bin)

set(CPACK_PACKAGE_NAME quenlark)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "quenlark developers <quenlark@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Terminal chess (with a UCI engine), four-in-a-row and a XIB editing demonstration")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the programs link (expat, Fathom, the C++ runtime) become the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(QUENLARK_TESTS)
  # Installs into a temporary prefix and runs each installed program once.
  add_test(NAME installed_programs COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/InstallTest.sh ${CMAKE_BINARY_DIR})
endif()
