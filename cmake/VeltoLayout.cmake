# velto_layout(TARGET LIST): TARGET, an executable, is linked with the functions LIST names
# (a linker-script fragment of input sections, made by scripts/session-layout) at the start of its
# text, in every build type but Debug, where functions have sections of their own
# (velto_build_flags). Where the toolchain cannot do it, the binary is linked in the plain order.
#
# The list goes into the linker's own script, which GNU ld prints (--verbose): a script of our
# own that only added a section would give the binary a second text section, whose symbols
# valgrind and debuggers do not read. A linker that prints no script (lld, gold) gets no layout.
include(CheckLinkerFlag)

function(velto_layout target list)
  set(script_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.ld)
  separate_arguments(link_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} ${link_flags} -pie -Wl,-z,relro,-z,now -Wl,--verbose
            -o ${CMAKE_CURRENT_BINARY_DIR}/linker-probe
    OUTPUT_VARIABLE probe ERROR_QUIET)
  # The script stands between two rules of '='; the text section opens with this line.
  set(rule "==================================================\n")
  set(text_start "\n  .text           :\n  {\n")
  string(FIND "${probe}" "${rule}" first)
  string(FIND "${probe}" "${rule}" last REVERSE)
  set(laid_out OFF)
  if(first GREATER -1 AND last GREATER first)
    string(LENGTH "${rule}" rule_length)
    math(EXPR from "${first} + ${rule_length}")
    math(EXPR length "${last} - ${from}")
    string(SUBSTRING "${probe}" ${from} ${length} script)
    string(FIND "${script}" "${text_start}" at)
    if(at GREATER -1)
      string(REPLACE "${text_start}" "${text_start}    INCLUDE ${list}\n" script "${script}")
      file(WRITE ${script_file}.new "${script}")
      file(COPY_FILE ${script_file}.new ${script_file} ONLY_IF_DIFFERENT)
      check_linker_flag(CXX "LINKER:-T,${script_file}" VELTO_LINKER_TAKES_SCRIPT)
      set(laid_out ${VELTO_LINKER_TAKES_SCRIPT})
    endif()
  endif()
  if(laid_out)
    target_link_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:LINKER:-T,${script_file}>")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
  endif()
endfunction()
