# sarvelik_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>])
# A QtTest executable run headless under CTest.
function(sarvelik_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_ACCESSIBILITY=1;LC_ALL=C.UTF-8")
endfunction()

# Runs a test added by sarvelik_add_test once more, as <name>_<at>, on the
# headless platform's screen described by tests/support/screens/<screen>.json,
# with the environment given after ENV added. The runs of one test take
# turns: a window test's word table lies in Data beside its executable.
function(sarvelik_add_scaled_test name at screen)
  cmake_parse_arguments(T "" "" "ENV" ${ARGN})
  get_test_property(${name} TIMEOUT timeout)
  add_test(NAME ${name}_${at} COMMAND ${name})
  set_tests_properties(${name}_${at} PROPERTIES
    TIMEOUT ${timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/${screen}.json;QT_ACCESSIBILITY=1;LC_ALL=C.UTF-8;${T_ENV}"
    RESOURCE_LOCK ${name})
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${name})
endfunction()
