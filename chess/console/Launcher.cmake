# The launcher script the game's messages name, placed beside the quenlark executable
# (configure_file copies it again whenever it changes).
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Quenlark.command ${CMAKE_BINARY_DIR}/Quenlark.command COPYONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
