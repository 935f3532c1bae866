# Runs one fuzz target for a bounded time over its working corpus in the build
# tree, which starts as a copy of the seeds and keeps what the runs find.
# QUORVEL_FUZZ_SECONDS in the environment gives the time (20 s by default).
set(seconds 20)
if(DEFINED ENV{QUORVEL_FUZZ_SECONDS})
  set(seconds $ENV{QUORVEL_FUZZ_SECONDS})
endif()

file(MAKE_DIRECTORY ${CORPUS} ${ARTIFACTS})
file(COPY ${SEEDS}/ DESTINATION ${CORPUS})

execute_process(
  COMMAND ${FUZZER} -max_total_time=${seconds} -timeout=10 -print_final_stats=1
          -artifact_prefix=${ARTIFACTS}/ ${CORPUS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the input that broke it is in ${ARTIFACTS}")
endif()
