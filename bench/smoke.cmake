# Checks of the benchmark tools themselves, run by CTest (no timings judged):
#   cmake -DBIN=<dir of the programs> -DWORK=<scratch dir> -DCHECK=<name> -P smoke.cmake
# reproducible: the same seed makes the same file, another seed another one.
# answers:      on a small made-up table, the program's answers to every
#               sampled text equal the bare engine's, for the store and for the
#               windows driven offscreen (each bench fails otherwise), and the
#               program starts up to its first frame.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(table lekvor_tablo.DB)

if(CHECK STREQUAL "reproducible")
  run(${BIN}/sarvelik-bench-data synthetic ${WORK}/a 3000 --seed 5)
  run(${BIN}/sarvelik-bench-data synthetic ${WORK}/b 3000 --seed 5)
  run(${BIN}/sarvelik-bench-data synthetic ${WORK}/c 3000 --seed 6)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${table} ${WORK}/b/${table}
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "seed 5 made two different tables")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${table} ${WORK}/c/${table}
                  RESULT_VARIABLE same)
  if(same EQUAL 0)
    message(FATAL_ERROR "seeds 5 and 6 made the same table")
  endif()
elseif(CHECK STREQUAL "answers")
  run(${BIN}/sarvelik-bench-data synthetic ${WORK}/t 3000 --seed 3)
  run(${BIN}/sarvelik-bench-store --data ${WORK}/t --scale 0.3 --seed 3)
  foreach(area search entry startup)
    run(${BIN}/sarvelik-bench-${area} --data ${WORK}/t --scale 0.3 --seed 3)
  endforeach()
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
