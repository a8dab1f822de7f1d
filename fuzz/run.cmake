# Builds one fuzz harness with clang and runs it briefly over its seed corpus:
#   cmake -DSOURCE_DIR=.. -DBUILD_DIR=.. -DCLANG=clang++-14 -DHARNESS=content_loader -DSECONDS=15
#         -P fuzz/run.cmake
# Fails when the build fails or the fuzzer finds a crash, a leak or a sanitizer report.
string(REGEX REPLACE "\\+\\+" "" CLANG_C "${CLANG}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_CXX_COMPILER=${CLANG} -DCMAKE_C_COMPILER=${CLANG_C}
    -DCMAKE_CXX_FLAGS=-Wno-unknown-warning-option
    -DKEYHOLE_SANITIZE=ON -DKEYHOLE_BUILD_FUZZ=ON
    -DKEYHOLE_BUILD_TESTS=OFF -DKEYHOLE_BUILD_BENCH=OFF
  RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
  message(FATAL_ERROR "configuring the fuzz build failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target fuzz_${HARNESS}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "building fuzz_${HARNESS} failed")
endif()
# New inputs go to a scratch corpus, so the seeds in the repository stay as they are.
set(work ${BUILD_DIR}/corpus-${HARNESS})
file(MAKE_DIRECTORY ${work})
execute_process(
  COMMAND ${BUILD_DIR}/fuzz/fuzz_${HARNESS} ${work} ${SOURCE_DIR}/fuzz/corpus/${HARNESS}
    -max_total_time=${SECONDS} -max_len=4096 -timeout=10 -rss_limit_mb=2048
    -artifact_prefix=${BUILD_DIR}/ -print_final_stats=1
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "fuzz_${HARNESS} found a problem (status ${status}); see the artifact in ${BUILD_DIR}")
endif()
