# Properties for the tests gtest_discover_tests finds, set after they are added.
# gtest_discover_tests passes its PROPERTIES on as one flat list, so a list value (an ENVIRONMENT of
# several variables) is split into separate arguments and the properties after it are misread or lost.
# Here each value stays one argument.
#   discovered_test_properties(TARGET NAME VALUE [NAME VALUE]...)
function(discovered_test_properties target)
  # Read argument by argument: ARGN would split a list value into its items.
  math(EXPR odd "${ARGC} % 2")
  if(ARGC LESS 3 OR NOT odd)
    message(FATAL_ERROR "discovered_test_properties(${target}): give NAME VALUE pairs")
  endif()
  set(pairs "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 1 ${last} 2)
    math(EXPR j "${i} + 1")
    string(APPEND pairs " ${ARGV${i}} [==[${ARGV${j}}]==]")
  endforeach()
  # gtest_discover_tests' own script (added to TEST_INCLUDE_FILES first) names the tests it added in
  # ${target}_TESTS.
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
  file(WRITE "${script}"
       "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES${pairs})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
