# velto_module(NAME DEPS ...): a static library of the *.cpp files in the current folder, its
# *_test.cpp files left out.
# A folder with headers only becomes an interface library.
function(velto_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")  # a folder's tests are a binary of their own
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${VELTO_SRC})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${VELTO_SRC})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  velto_use_build_flags(${name})
endfunction()

# velto_test_dir(NAME LIBS ...): one GoogleTest binary of the *_test.cpp files in the current folder.
function(velto_test_dir name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock_main)
  velto_use_build_flags(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# velto_include_root(TARGET SCOPE PREFIX): TARGET (and, by SCOPE, whoever links it) includes the
# headers of the current folder as "PREFIX/name.h" and reaches no other folder of the tree by
# it: the include root is a folder of the build tree holding only a link PREFIX to this folder.
function(velto_include_root target scope prefix)
  velto_use_build_flags(${target})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${prefix} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${prefix} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
