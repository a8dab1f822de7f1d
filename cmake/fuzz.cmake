# A short run of the content loader's fuzz harness in the test suite. The harness needs clang's
# libFuzzer, so the test builds it in a clang build of its own (build/<preset>/fuzz-build, only
# the engine layer and the harness; ccache keeps rebuilds cheap) and runs it over the seed corpus
# in fuzz/corpus for a few seconds. The sanitizer preset does not repeat it.
if(KEYHOLE_BUILD_FUZZ)
  # Coverage instrumentation for the code under test.
  target_compile_options(keyhole_engine PRIVATE -fsanitize=fuzzer-no-link)
elseif(KEYHOLE_BUILD_TESTS AND NOT KEYHOLE_SANITIZE)
  find_program(KEYHOLE_FUZZ_CLANG NAMES clang++-14 clang++)
  if(KEYHOLE_FUZZ_CLANG)
    enable_testing()
    add_test(NAME ContentFuzz.ShortRunOverTheSeedCorpus
      COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}/fuzz-build
        -DCLANG=${KEYHOLE_FUZZ_CLANG}
        -DHARNESS=content_loader
        -DSECONDS=15
        -P ${CMAKE_SOURCE_DIR}/fuzz/run.cmake)
    set_tests_properties(ContentFuzz.ShortRunOverTheSeedCorpus PROPERTIES TIMEOUT 280)
  endif()
endif()
