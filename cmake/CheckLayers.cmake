# Checks that every include between the folders of src/ points down the layer
# map below; the per-library include folders make most upward includes fail to
# build, this also catches a link added against the map. It also holds each
# library's private/ headers to the library and its tests.
#   cmake -DSOURCE_DIR=<project root> -P cmake/CheckLayers.cmake
#
# files < world, storage < fleet < avatars < relay < ui, status < app;
# universe and chat stand on world and files only.
cmake_minimum_required(VERSION 3.25)

set(allowed_files "")
set(allowed_world files)
set(allowed_storage files)
set(allowed_fleet world storage files)
set(allowed_avatars fleet world storage files)
set(allowed_relay avatars fleet world storage files)
set(allowed_ui relay avatars fleet world storage files)
set(allowed_status relay avatars fleet world storage files)
set(allowed_app ui status relay avatars fleet world storage files)
set(allowed_universe world files)
set(allowed_chat world files)

file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
list(FILTER folders EXCLUDE REGEX "\\.")
set(problems "")
foreach(folder ${folders})
  if(NOT DEFINED allowed_${folder})
    string(APPEND problems "src/${folder} has no place in the layer map of cmake/CheckLayers.cmake\n")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"<]*[\"<]([a-z_]+)/.*$" "\\1" target "${line}")
      if(target STREQUAL folder OR NOT target IN_LIST folders)
        continue()
      endif()
      if(NOT target IN_LIST allowed_${folder})
        file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
        string(APPEND problems "${where}: ${folder} may not include ${target}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# A library's private/ headers are its own and its tests': the build keeps
# them off other libraries' include path, this names the file that tries.
file(GLOB_RECURSE everything ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
  ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp)
foreach(file ${everything})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z_]+/private/")
  file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"<]*[\"<]([a-z_]+)/private/.*$" "\\1" owner "${line}")
    if(NOT where MATCHES "^(src|tests)/${owner}/")
      string(APPEND problems "${where}: only ${owner} and its tests may include its private headers: ${line}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "include graph breaks the layer map:\n${problems}")
endif()
list(LENGTH folders count)
message(STATUS "include graph of ${count} folders matches the layer map")
