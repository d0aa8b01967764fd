# The layering, enforced: each target reaches by its include path exactly the headers of the
# targets it links, and of what those link PUBLIC (the modules their own headers include).
# A module's headers are reached only through its include root, so an include of a module not
# linked does not compile.

# velto_module(NAME [PUBLIC deps...] [PRIVATE deps...]): a static library of the *.cpp files in
# the current folder, its *_test.cpp files left out; a folder with headers only becomes an
# interface library, whose deps are all PUBLIC. Its headers are included as "<folder>/name.h",
# the folder relative to src/. PUBLIC: the deps its headers include, reached by whoever links
# it too; PRIVATE: those only its sources include, reached by nobody else.
function(velto_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velto_module(${name}): say PUBLIC or PRIVATE before ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")  # a folder's tests are a binary of their own
  file(RELATIVE_PATH prefix ${VELTO_SRC} ${CMAKE_CURRENT_SOURCE_DIR})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    # libvelto.so is made of these objects too.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    velto_include_root(${name} PUBLIC ${prefix})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    if(ARG_PRIVATE)
      message(FATAL_ERROR "${name} has headers only: its deps are PUBLIC")
    endif()
    add_library(${name} INTERFACE)
    velto_include_root(${name} INTERFACE ${prefix})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()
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
  velto_test_code(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# velto_include_root(TARGET SCOPE PREFIX [HEADERS name.h...]): TARGET (and, by SCOPE, whoever
# links it) includes headers of the current folder as "PREFIX/name.h": all its *.h, or those
# HEADERS names. The include root is a folder of the build tree holding under PREFIX links to
# those headers alone, so it reaches no other header, nor a subfolder (a module of its own).
function(velto_include_root target scope prefix)
  velto_use_build_flags(${target})
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  if(ARG_HEADERS)
    list(TRANSFORM ARG_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  set(dir ${PROJECT_BINARY_DIR}/include-roots/${target}/${prefix})
  if(IS_SYMLINK ${dir})
    file(REMOVE ${dir})  # a link to the whole folder, as older builds made it
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(GLOB old_links LIST_DIRECTORIES false ${dir}/*)
  foreach(header IN LISTS headers)
    get_filename_component(file_name ${header} NAME)
    file(CREATE_LINK ${header} ${dir}/${file_name} SYMBOLIC)
    list(REMOVE_ITEM old_links ${dir}/${file_name})
  endforeach()
  if(old_links)
    file(REMOVE ${old_links})  # headers gone or no longer reached
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_BINARY_DIR}/include-roots/${target})
endfunction()
