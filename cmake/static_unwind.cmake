# The unwind table of a static program, ready without a sort.
#
# For a static link the compiler's start file registers the program's whole
# .eh_frame with the unwinder, which then counts and sorts every entry at the
# first exception thrown; in galeview that is the session's end, and the sort
# is most of the CPU the end costs. The start file of an ordinary program
# registers nothing: with it, and with the sorted search table the linker
# writes (--eh-frame-hdr), the unwinder finds each frame through the C
# library's _dl_find_object by a binary search. Used only where a test
# program, linked the same way, shows an exception thrown and caught
# (static_link_probe.cmake).
#
# Sets GALEVIEW_STATIC_UNWIND_OPTIONS (before the objects) and
# GALEVIEW_STATIC_UNWIND_END (the last inputs); both empty when not used.
include(${CMAKE_CURRENT_LIST_DIR}/static_link_probe.cmake)

set(GALEVIEW_STATIC_UNWIND_OPTIONS "")
set(GALEVIEW_STATIC_UNWIND_END "")
if(GALEVIEW_STATIC_LINK_PROBE_HERE)
  set(_files "")
  foreach(_name crt1.o crti.o crtbegin.o crtend.o crtn.o)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_name}
                    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
      set(_files "")
      break()
    endif()
    list(APPEND _files "${_path}")
  endforeach()
  list(LENGTH _files _count)
  if(_count EQUAL 5)
    list(GET _files 0 _crt1)
    list(GET _files 1 _crti)
    list(GET _files 2 _crtbegin)
    list(GET _files 3 _crtend)
    list(GET _files 4 _crtn)
    galeview_static_link_probe(GALEVIEW_STATIC_UNWIND_WORKS
                               OPTIONS -nostartfiles -Wl,--eh-frame-hdr ${_crt1} ${_crti} ${_crtbegin}
                               LIBRARIES ${_crtend} ${_crtn})
    if(GALEVIEW_STATIC_UNWIND_WORKS)
      set(GALEVIEW_STATIC_UNWIND_OPTIONS -nostartfiles -Wl,--eh-frame-hdr ${_crt1} ${_crti} ${_crtbegin})
      set(GALEVIEW_STATIC_UNWIND_END ${_crtend} ${_crtn})
    endif()
  endif()
endif()
