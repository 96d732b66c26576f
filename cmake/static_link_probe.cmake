# Whether a static program linked with some special options still throws
# and catches an exception: the special static links are used only where a
# test program linked the same way does. Native x86-64 GCC builds only.
#
# galeview_static_link_probe(RESULT OPTIONS <link options> LIBRARIES <last inputs>)
# sets the cached RESULT; GALEVIEW_STATIC_LINK_PROBE_HERE says whether this
# build is one where the probe is made at all.
include_guard(GLOBAL)
include(CheckCXXSourceRuns)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT CMAKE_CROSSCOMPILING)
  set(GALEVIEW_STATIC_LINK_PROBE_HERE TRUE)
else()
  set(GALEVIEW_STATIC_LINK_PROBE_HERE FALSE)
endif()

function(galeview_static_link_probe result)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIONS;LIBRARIES")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static ${arg_OPTIONS})
  set(CMAKE_REQUIRED_LIBRARIES ${arg_LIBRARIES})
  check_cxx_source_runs([[
    #include <stdexcept>
    static int depth(int n) { if (n == 0) throw std::runtime_error("end"); return depth(n - 1) + 1; }
    int main(int argc, char**) {
      try { return depth(argc + 3); } catch (const std::runtime_error&) { return 0; }
    }
  ]] ${result})
endfunction()
