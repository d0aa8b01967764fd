# The hardening a Debian 12 package build gives (dpkg-buildflags, plus BINDNOW), for the
# Release and RelWithDebInfo build types only: position-independent executables, fortified
# libc calls, strong stack protection and read-only relocations bound at start. Debug, the
# sanitizer and the fuzz builds get none of it: _FORTIFY_SOURCE warns without optimisation,
# and -Werror would make that a failure.
set(release_configs "$<CONFIG:Release,RelWithDebInfo>")
add_compile_options(
  # -U first: a _FORTIFY_SOURCE already in CXXFLAGS would otherwise be redefined (a warning).
  "$<${release_configs}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
  "$<${release_configs}:-fstack-protector-strong>"
  "$<${release_configs}:-Wformat;-Werror=format-security>"
  "$<${release_configs}:-fPIE>")
add_link_options("$<${release_configs}:-pie;LINKER:-z,relro,-z,now>")
unset(release_configs)
