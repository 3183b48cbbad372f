# Release builds carry the hardening Debian builds its own packages with: checked string and
# memory functions, stack protectors, and relocations made read-only once resolved at start.
# Not with the sanitizers, whose own checks these would get in the way of.
if(NOT WP_SANITIZE)
  set(release_configs "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${release_configs}:-D_FORTIFY_SOURCE=2>" "$<${release_configs}:-fstack-protector-strong>")
  add_link_options("$<${release_configs}:LINKER:-z,relro,-z,now>")
endif()
