# The network tests of the game layer run a real HTTP server on loopback (cpp-httplib, whose
# Debian build puts part of the library in a shared object). The test programs are defined
# later, in tests/, so the link is added once the top-level directory is done.
if(KEYHOLE_BUILD_TESTS)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  function(keyhole_link_httplib_into_game_tests)
    if(TARGET game_tests)
      target_link_libraries(game_tests PRIVATE PkgConfig::CPP_HTTPLIB)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL keyhole_link_httplib_into_game_tests)
endif()
