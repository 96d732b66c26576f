# The unwind table of a static program, ready without a sort.
#
# For a static link the compiler's start file registers the program's whole
# .eh_frame with the unwinder, which then counts and sorts every entry at the
# first exception thrown; in galeview that is the session's end, and the sort
# is most of the CPU the end costs. The start file of an ordinary program
# registers nothing: with it, and with the sorted search table the linker
# writes (--eh-frame-hdr), the unwinder finds each frame through the C
# library's _dl_find_object by a binary search. Used only where a test
# program, linked the same way, shows an exception thrown and caught.
#
# Sets GALEVIEW_STATIC_UNWIND_OPTIONS (before the objects) and
# GALEVIEW_STATIC_UNWIND_END (the last inputs); both empty when not used.
include(CheckCXXSourceRuns)

set(GALEVIEW_STATIC_UNWIND_OPTIONS "")
set(GALEVIEW_STATIC_UNWIND_END "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT CMAKE_CROSSCOMPILING)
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
    set(CMAKE_REQUIRED_LINK_OPTIONS -static -nostartfiles -Wl,--eh-frame-hdr ${_crt1} ${_crti} ${_crtbegin})
    set(CMAKE_REQUIRED_LIBRARIES ${_crtend} ${_crtn})
    check_cxx_source_runs([[
      #include <stdexcept>
      static int depth(int n) { if (n == 0) throw std::runtime_error("end"); return depth(n - 1) + 1; }
      int main(int argc, char**) {
        try { return depth(argc + 3); } catch (const std::runtime_error&) { return 0; }
      }
    ]] GALEVIEW_STATIC_UNWIND_WORKS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(GALEVIEW_STATIC_UNWIND_WORKS)
      set(GALEVIEW_STATIC_UNWIND_OPTIONS -nostartfiles -Wl,--eh-frame-hdr ${_crt1} ${_crti} ${_crtbegin})
      set(GALEVIEW_STATIC_UNWIND_END ${_crtend} ${_crtn})
    endif()
  endif()
endif()
