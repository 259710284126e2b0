# Runs the fuzzer for a bounded time on a fresh copy of the seed corpus, so
# the inputs it adds never land in the source tree.
# The seed is fixed, so that a run in CI finds the same inputs each time: a
# fault fails every run, not one in three.
# usage: cmake -DFUZZER=... -DCORPUS=... -DDICT=... -DWORK=... -DSECONDS=... [-DSEED=...] -P run_fuzz.cmake
if(NOT DEFINED SEED OR SEED STREQUAL "")
  set(SEED 1)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/artifacts)
file(COPY ${CORPUS}/ DESTINATION ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -seed=${SEED} -timeout=1 -dict=${DICT}
    -artifact_prefix=${WORK}/artifacts/ -print_final_stats=1 ${WORK}/corpus
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(GLOB found ${WORK}/artifacts/*)
  message(FATAL_ERROR "fuzz_folio failed (${status}); inputs: ${found}\n"
    "Add each to tests/fuzz_regressions/ with a note once it is fixed.")
endif()
