# Lua 5.1's own test suite, run inside the host by the lua_suite tests.
set(STROBE_LUA_SUITE_DIR "${PROJECT_SOURCE_DIR}/../shared/lua-5.1-tests" CACHE PATH "Directory of Lua 5.1's own test files")
foreach(target test_profiler_lua_suite test_profiler_lua_suite_rerun test_profiler_lua_suite_sampled)
  target_compile_definitions(${target} PRIVATE LUA_SUITE_DIR="${STROBE_LUA_SUITE_DIR}/")
endforeach()

# The share tests compare a frame's parts timed alone with the same parts
# profiled, a few hundred rounds each; a test run beside them on a two-core
# machine disturbs most rounds, so they run alone.
set_tests_properties(test_profiler_own_time test_profiler_sampling PROPERTIES RUN_SERIAL TRUE)
