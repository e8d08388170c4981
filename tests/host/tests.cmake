# The soak runs the demo and every example for hundreds of frames each: about
# a minute on 2 idle cores, several on a loaded machine or with sanitizers.
set_tests_properties(test_host_soak PROPERTIES TIMEOUT 1200)
