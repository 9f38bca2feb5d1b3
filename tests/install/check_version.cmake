# The version is given once, in project(): the data command must report it
# and the Debian package's newest changelog entry must be it, revision aside.
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^sarvelik \\(([^)-]+)-[0-9]+\\) ")
  message(FATAL_ERROR "debian/changelog: cannot read the version in: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog says ${CMAKE_MATCH_1}, project() says ${VERSION}")
endif()
execute_process(COMMAND ${DATA_COMMAND} --version OUTPUT_VARIABLE out RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "sarvelik-data ${VERSION}")
  message(FATAL_ERROR "sarvelik-data --version says \"${out}\" (${rc}), project() says ${VERSION}")
endif()
