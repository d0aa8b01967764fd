# velto_build_flags: the compiler and linker flags of the project's own targets, as usage
# requirements of one interface target that those targets link rather than directory-wide
# options, so that they reach the project's targets and nothing else built beside them. A
# packager's build type (None) gets the warnings alone; its own flags (CMAKE_CXX_FLAGS) do the rest.
add_library(velto_build_flags INTERFACE)

target_compile_options(velto_build_flags INTERFACE -Wall -Wextra -Wpedantic
                                                   $<$<BOOL:${VELTO_WERROR}>:-Werror>)

# The hardening a Debian 12 package build gives (dpkg-buildflags, plus BINDNOW), for the
# Release and RelWithDebInfo build types only: position-independent executables, fortified
# libc calls, strong stack protection and read-only relocations bound at start. Debug, the
# sanitizer and the fuzz builds get none of it: _FORTIFY_SOURCE warns without optimisation,
# and -Werror would make that a failure. -fPIE and -pie go to executables alone: a library's
# objects are position-independent code already (velto_module), and -shared -pie fails.
set(release_configs "$<CONFIG:Release,RelWithDebInfo>")
# A _FORTIFY_SOURCE the flags already define or undefine is the packager's choice (a level 3,
# say), and stays as it is.
string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}" MATCHES "-[DU] *_FORTIFY_SOURCE")
  target_compile_options(velto_build_flags INTERFACE "$<${release_configs}:-D_FORTIFY_SOURCE=2>")
endif()
unset(config)
set(executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
target_compile_options(velto_build_flags INTERFACE
  "$<${release_configs}:-fstack-protector-strong>"
  "$<${release_configs}:-Wformat;-Werror=format-security>"
  "$<$<AND:${release_configs},${executable}>:-fPIE>")
target_link_options(velto_build_flags INTERFACE
  "$<$<AND:${release_configs},${executable}>:-pie>"
  "$<${release_configs}:LINKER:-z,relro,-z,now>")

# The same build at another path gives the same bytes: the source and build folders are
# recorded as "." and "build" in debug information, __FILE__ and the build-id that covers them.
# The build folder comes last, so that GCC tries it first when it lies inside the source folder.
# Debug builds keep the real paths, for debuggers and sanitizer reports.
target_compile_options(velto_build_flags INTERFACE
  "$<${release_configs}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
  "$<${release_configs}:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
unset(release_configs)
unset(executable)

# Every function in a section of its own, but in a debug build: velto's layout orders them
# (cmake/VeltoLayout.cmake). Release also drops the functions and data the binary never reaches.
target_compile_options(velto_build_flags INTERFACE
  "$<$<NOT:$<CONFIG:Debug>>:-ffunction-sections>"
  "$<$<CONFIG:Release>:-fdata-sections>")
target_link_options(velto_build_flags INTERFACE "$<$<CONFIG:Release>:LINKER:--gc-sections>")

# velto_use_build_flags(TARGET): TARGET is built with velto_build_flags, and so is whatever
# links it (the velto binary, a test or a benchmark on top of a module), so that every file of
# the project compiles alike.
function(velto_use_build_flags target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE velto_build_flags)
  elseif(type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE velto_build_flags)
  else()
    target_link_libraries(${target} PUBLIC velto_build_flags)
  endif()
endfunction()

# velto_test_code(TARGET...): the targets are test code (the tests, their support, the sandbox,
# the benchmarks) and compile with VELTO_TEST_CODE_FLAGS after the build type's own flags: the
# ci preset builds them at -O1, which compiles much faster, and the product at Release's -O3.
set(VELTO_TEST_CODE_FLAGS "" CACHE STRING "Compile options of the test code, after the build type's")
function(velto_test_code)
  separate_arguments(flags UNIX_COMMAND "${VELTO_TEST_CODE_FLAGS}")
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${flags})
  endforeach()
endfunction()
