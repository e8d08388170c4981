# Lua 5.1's own test suite, run inside the host by the lua_suite tests.
set(STROBE_LUA_SUITE_DIR "${PROJECT_SOURCE_DIR}/../shared/lua-5.1-tests" CACHE PATH "Directory of Lua 5.1's own test files")
foreach(target test_profiler_lua_suite test_profiler_lua_suite_rerun test_profiler_lua_suite_sampled test_profiler_trace_capture)
  target_compile_definitions(${target} PRIVATE LUA_SUITE_DIR="${STROBE_LUA_SUITE_DIR}/")
endforeach()

# Captured traces and folded stacks opened in speedscope (installed by
# tools/setup.sh) under headless Chromium.
set(STROBE_SPEEDSCOPE_DIR "$ENV{STROBE_TOOLS_DIR}" CACHE PATH "Folder that holds node_modules/speedscope")
if(NOT STROBE_SPEEDSCOPE_DIR)
  set(STROBE_SPEEDSCOPE_DIR "/usr/local/share/strobe-tools" CACHE PATH "Folder that holds node_modules/speedscope" FORCE)
endif()
add_test(NAME test_profiler_trace_viewer COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/trace_viewer_test.py)
set_tests_properties(test_profiler_trace_viewer PROPERTIES TIMEOUT 300 ENVIRONMENT
  "STROBE=$<TARGET_FILE:strobe>;SPEEDSCOPE_DIR=${STROBE_SPEEDSCOPE_DIR}/node_modules/speedscope/dist/release")

# The share tests compare a frame's parts timed alone with the same parts
# profiled, a few hundred rounds each; a test run beside them on a two-core
# machine disturbs most rounds, so they run alone.
set_tests_properties(test_profiler_own_time test_profiler_sampling PROPERTIES RUN_SERIAL TRUE)
