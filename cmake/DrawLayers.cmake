# Draws docs/layers.svg from the build's target graph:
#   cmake -DSOURCE_DIR=<project root> -DBINARY_DIR=<build tree> -P cmake/DrawLayers.cmake
cmake_minimum_required(VERSION 3.25)
file(COPY ${SOURCE_DIR}/cmake/CMakeGraphVizOptions.cmake DESTINATION ${BINARY_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --graphviz=${BINARY_DIR}/layers.dot ${BINARY_DIR}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# The legend explains CMake's node shapes, which the picture does not need.
file(READ ${BINARY_DIR}/layers.dot graph)
string(REGEX REPLACE "subgraph clusterLegend {[^}]*}\n" "" graph "${graph}")
file(WRITE ${BINARY_DIR}/layers.dot "${graph}")
find_program(DOT dot REQUIRED)
execute_process(COMMAND ${DOT} -Tsvg ${BINARY_DIR}/layers.dot -o ${SOURCE_DIR}/docs/layers.svg
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "wrote ${SOURCE_DIR}/docs/layers.svg")
