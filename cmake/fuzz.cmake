# Short runs of the fuzz harnesses (content loader, image decoding, settings records, the
# localisation table, play scripts, the promotion document, the promotion picture's check, lines
# of text in the bundled font) in the test suite; scripts/fuzz runs them for minutes. The
# harnesses need clang's libFuzzer, so each test builds its harness in a clang build of its own
# (build/<preset>/fuzz-build, only the engine layer and the harnesses; ccache keeps rebuilds
# cheap) and runs it over its seed corpus in fuzz/corpus for a few seconds. The sanitizer
# preset does not repeat it.
if(KEYHOLE_BUILD_FUZZ)
  # Coverage instrumentation for the code under test.
  target_compile_options(keyhole_engine PRIVATE -fsanitize=fuzzer-no-link)
elseif(KEYHOLE_BUILD_TESTS AND NOT KEYHOLE_SANITIZE)
  find_program(KEYHOLE_FUZZ_CLANG NAMES clang++-14 clang++)
  if(KEYHOLE_FUZZ_CLANG)
    enable_testing()
    # Both runs share one clang build folder, so they take turns.
    function(keyhole_fuzz_test name harness seconds)
      add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DBUILD_DIR=${CMAKE_BINARY_DIR}/fuzz-build
          -DCLANG=${KEYHOLE_FUZZ_CLANG}
          -DHARNESS=${harness}
          -DSECONDS=${seconds}
          -P ${CMAKE_SOURCE_DIR}/fuzz/run.cmake)
      set_tests_properties(${name} PROPERTIES TIMEOUT 280 RESOURCE_LOCK keyhole_fuzz_build)
    endfunction()
    keyhole_fuzz_test(ContentFuzz.ShortRunOverTheSeedCorpus content_loader 15)
    keyhole_fuzz_test(ImageFuzz.ShortRunOverTheSeedCorpus image_decode 10)
    keyhole_fuzz_test(SettingsRecordsFuzz.ShortRunOverTheSeedCorpus settings_records 5)
    keyhole_fuzz_test(LocalizationFuzz.ShortRunOverTheSeedCorpus localization 5)
    keyhole_fuzz_test(PlayScriptFuzz.ShortRunOverTheSeedCorpus play_script 5)
    keyhole_fuzz_test(PromotionDocumentFuzz.ShortRunOverTheSeedCorpus promotion_document 5)
    keyhole_fuzz_test(PictureHeaderFuzz.ShortRunOverTheSeedCorpus picture_header 5)
    keyhole_fuzz_test(FontTextFuzz.ShortRunOverTheSeedCorpus font_text 5)
  endif()
endif()
