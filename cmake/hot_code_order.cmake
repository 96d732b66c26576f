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
include(CheckCXXSourceRuns)

set(GALEVIEW_HOT_CODE_OPTIONS "")
set(_list "${PROJECT_SOURCE_DIR}/cmake/hot-code.txt")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT CMAKE_CROSSCOMPILING
   AND EXISTS "${_list}")
  find_program(GALEVIEW_LLD ld.lld)
  if(GALEVIEW_LLD)
    set(_options -fuse-ld=lld -Wl,--symbol-ordering-file=${_list} -Wl,--no-warn-symbol-ordering)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static ${_options} ${GALEVIEW_STATIC_UNWIND_OPTIONS})
    set(CMAKE_REQUIRED_LIBRARIES ${GALEVIEW_STATIC_UNWIND_END})
    check_cxx_source_runs([[
      #include <stdexcept>
      static int depth(int n) { if (n == 0) throw std::runtime_error("end"); return depth(n - 1) + 1; }
      int main(int argc, char**) {
        try { return depth(argc + 3); } catch (const std::runtime_error&) { return 0; }
      }
    ]] GALEVIEW_HOT_CODE_LINK_WORKS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(GALEVIEW_HOT_CODE_LINK_WORKS)
      set(GALEVIEW_HOT_CODE_OPTIONS ${_options})
    endif()
  endif()
endif()
