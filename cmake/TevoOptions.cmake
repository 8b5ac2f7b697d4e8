# One interface target carries the language level, the Qt strictness switches
# and the warnings, so every library and executable is built the same way.
add_library(tevo_options INTERFACE)
target_compile_features(tevo_options INTERFACE cxx_std_20)
target_compile_definitions(tevo_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_URL_CAST_FROM_STRING)
# The version's one home: tevoversion.h, generated from project(VERSION).
configure_file(${CMAKE_CURRENT_LIST_DIR}/tevoversion.h.in ${PROJECT_BINARY_DIR}/include/version/tevoversion.h @ONLY)
target_include_directories(tevo_options INTERFACE ${PROJECT_BINARY_DIR}/include/version)
target_compile_options(tevo_options INTERFACE -Wall -Wextra -pedantic)
if(TEVO_WERROR)
  target_compile_options(tevo_options INTERFACE -Werror)
endif()

# CMake 3.25's Ninja autogen reruns moc only when a file its depfile already
# lists changes, so a source newly found by a glob would miss its .moc file.
# When a target's source list changes, drop the autogen stamp so moc runs.
function(tevo_autogen_on_new_sources target sources)
  if(NOT "${sources}" STREQUAL "${TEVO_AUTOGEN_SOURCES_${target}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    set(TEVO_AUTOGEN_SOURCES_${target} "${sources}" CACHE INTERNAL "")
  endif()
endfunction()

# Each folder of src/ is one static library over all the sources it holds;
# dependencies are declared by the folder so they stay visible.
#
# A library shows only its face: its include folder holds one link per header
# at the top of its folder, so "fleet/fleet.h" resolves for fleet and for what
# links fleet, an include of a folder the library does not link fails to
# build, and the headers in its private/ folder resolve only for the library
# itself and for the targets that ask with tevo_see_private_headers (its
# tests and its own programs).
function(tevo_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/private/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/private/*.h)
  add_library(${name} STATIC ${sources})
  tevo_autogen_on_new_sources(${name} "${sources}")
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)

  # Rebuilt at every configure, so a header moved to private/ leaves no link.
  set(public_dir ${PROJECT_BINARY_DIR}/include/${folder})
  if(IS_SYMLINK ${public_dir}/${folder})
    file(REMOVE ${public_dir}/${folder})
  endif()
  file(REMOVE_RECURSE ${public_dir}/${folder})
  file(MAKE_DIRECTORY ${public_dir}/${folder})
  file(GLOB public_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header ${public_headers})
    get_filename_component(header_name ${header} NAME)
    file(CREATE_LINK ${header} ${public_dir}/${folder}/${header_name} SYMBOLIC)
  endforeach()

  set(private_dir ${PROJECT_BINARY_DIR}/include-private/${folder})
  file(MAKE_DIRECTORY ${private_dir})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${private_dir}/${folder} SYMBOLIC)
  set_property(GLOBAL PROPERTY tevo_private_dir_${folder} ${private_dir})

  target_include_directories(${name} INTERFACE ${public_dir} PRIVATE ${private_dir})
  target_link_libraries(${name} PUBLIC tevo_options ${ARG_DEPENDS})
endfunction()

# Lets a target include the private headers of the library of src/<folder>;
# only that library's tests and programs may (the layers check holds them to it).
function(tevo_see_private_headers target folder)
  get_property(private_dir GLOBAL PROPERTY tevo_private_dir_${folder})
  if(private_dir)
    target_include_directories(${target} PRIVATE ${private_dir})
  endif()
endfunction()

# One QtTest executable per test folder: every *.cpp in it contributes test
# classes through TEVO_TEST_CLASS, and the shared main runs them all. With
# PER_CLASS each class is a CTest test of its own (NAME.Class), so a folder
# of slow process-level cases runs them side by side under ctest -j; a class
# named in SPLIT is one CTest test per test function (NAME.Class.function),
# for a class whose functions each take long. With OWN_TESTS the folder adds its own CTest entries (such as one per row of a
# long table).
function(tevo_add_test_folder name)
  cmake_parse_arguments(ARG "PER_CLASS;OWN_TESTS" "" "DEPENDS;ENVIRONMENT;SPLIT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  tevo_autogen_on_new_sources(${name} "${sources}")
  target_link_libraries(${name} PRIVATE tevo_testsupport ${ARG_DEPENDS})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  tevo_see_private_headers(${name} ${folder})
  if(ARG_OWN_TESTS)
    return()
  endif()
  set(tests "")
  if(ARG_PER_CLASS)
    foreach(source ${sources})
      file(STRINGS ${source} registrations REGEX "^TEVO_TEST_CLASS\\([A-Za-z0-9_]+\\)")
      foreach(registration ${registrations})
        string(REGEX REPLACE "^TEVO_TEST_CLASS\\(([A-Za-z0-9_]+)\\).*$" "\\1" class "${registration}")
        if(class IN_LIST ARG_SPLIT)
          # The test functions are the slots without arguments; the *_data
          # tables and the class's init and clean-up run with each of them.
          file(STRINGS ${source} slots REGEX "^    void [a-z][A-Za-z0-9]*\\(\\)$")
          list(FILTER slots EXCLUDE REGEX "(_data|init[A-Za-z]*|cleanup[A-Za-z]*)\\(\\)$")
          foreach(slot ${slots})
            string(REGEX REPLACE "^    void ([A-Za-z0-9]+)\\(\\)$" "\\1" function "${slot}")
            add_test(NAME ${name}.${class}.${function} COMMAND ${name} ${function})
            list(APPEND tests ${name}.${class}.${function})
          endforeach()
        else()
          add_test(NAME ${name}.${class} COMMAND ${name} ${class})
          list(APPEND tests ${name}.${class})
        endif()
      endforeach()
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}"
    TIMEOUT 300)
endfunction()
