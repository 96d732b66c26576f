# The code a session runs, placed side by side in the static program.
#
# The kernel maps the pages around each page of a program's code that a
# process touches (64 KiB at a time), so a session's resident memory counts
# every such window its code reaches, most of it code it never runs. With
# the functions a session runs listed in cmake/hot-code.txt
# (scripts/order-hot-code.py writes it), lld places them first and together,
# and a session touches a few windows instead of nearly all of them. A name
# the list has and the program lacks (code changed since) is skipped; code
# added since is placed with the rest, which costs memory, never behaviour.
#
# Sets GALEVIEW_HOT_CODE_OPTIONS (link options; empty when lld is not there
# or a test program linked with it does not run).
include(${CMAKE_CURRENT_LIST_DIR}/static_link_probe.cmake)

set(GALEVIEW_HOT_CODE_OPTIONS "")
set(_list "${PROJECT_SOURCE_DIR}/cmake/hot-code.txt")
if(GALEVIEW_STATIC_LINK_PROBE_HERE AND EXISTS "${_list}")
  find_program(GALEVIEW_LLD ld.lld)
  if(GALEVIEW_LLD)
    set(_options -fuse-ld=lld -Wl,--symbol-ordering-file=${_list} -Wl,--no-warn-symbol-ordering)
    galeview_static_link_probe(GALEVIEW_HOT_CODE_LINK_WORKS
                               OPTIONS ${_options} ${GALEVIEW_STATIC_UNWIND_OPTIONS}
                               LIBRARIES ${GALEVIEW_STATIC_UNWIND_END})
    if(GALEVIEW_HOT_CODE_LINK_WORKS)
      set(GALEVIEW_HOT_CODE_OPTIONS ${_options})
    endif()
  endif()
endif()
