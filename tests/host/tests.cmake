# The soak runs the demo and every example for hundreds of frames each: about
# a minute on 2 idle cores, several on a loaded machine or with sanitizers.
set_tests_properties(test_host_soak PROPERTIES TIMEOUT 1200)

# Preloaded into the host by the soak test, which reads the heap in use through it.
add_library(heap_in_use_preload SHARED ${CMAKE_CURRENT_LIST_DIR}/heap_in_use_preload.c)
target_link_libraries(heap_in_use_preload PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(test_host_soak heap_in_use_preload)
target_compile_definitions(test_host_soak PRIVATE HEAP_IN_USE_PRELOAD="$<TARGET_FILE:heap_in_use_preload>")
