# The tools are scripts: their tests are shell scripts that run them on real
# programs with the real host.
foreach(tool strobe_new strobe_record install support)
  add_test(NAME test_tools_${tool} COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${tool}_test.sh)
  set_tests_properties(test_tools_${tool} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "STROBE=$<TARGET_FILE:strobe>;STROBE_SOURCE_DIR=${CMAKE_SOURCE_DIR};STROBE_BUILD_DIR=${CMAKE_BINARY_DIR}")
endforeach()
