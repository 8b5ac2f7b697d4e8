# What `cmake --build --preset default --target architecture-graph` draws:
# the project's own libraries and programs, without tests, benchmarks,
# fuzzers, generated resources or external libraries.
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^test_" "^bench_" "^fuzz_" "^tevo-loadbench$" "^tevo-render-windows$"
    "_resources_" "^tevo_testsupport$" "^tevo_endtoendsupport$" "^tevo_options$")
