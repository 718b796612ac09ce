# vexmoor_test_suites(<target> PREFIX <prefix> TIMEOUT <seconds>): one CTest
# test for each test suite of a GoogleTest program, named <prefix><suite>
# and running the suite's cases in one process. The suites are listed from
# the program after each build, as gtest_discover_tests does for single
# cases: a process per suite rather than per case spares the sanitizers'
# start and leak check of every case.
function(vexmoor_test_suites target)
  cmake_parse_arguments(arg "" "PREFIX;TIMEOUT" "" ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUTPUT=${list_file}
            -DPREFIX=${arg_PREFIX} -DTIMEOUT=${arg_TIMEOUT} -DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${list_file})
endfunction()
