# The decoder stays pure: it builds for any target, the page's WebAssembly among them, so
# nothing in decode/ may include the other rooms (files/, app/, cli/, web/) nor a header of
# an operating system, nor the C++ library's files, streams and threads. The one include
# root lets anything be included from anywhere; this is what stops it.
# usage: cmake -DDECODE_DIR=<decode folder> -P decoder_includes_test.cmake
file(GLOB_RECURSE sources RELATIVE "${DECODE_DIR}" "${DECODE_DIR}/*.h" "${DECODE_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources in '${DECODE_DIR}'")
endif()
# Headers of the decoder itself, of the C++ library, and the compiler's own (vector
# intrinsics, cpuid).
set(allowed [[^(<[a-z_0-9]+>|"decode/[a-z_0-9/]+\.h"|<(cpuid|emmintrin|immintrin|wasm_simd128|arm_neon)\.h>)$]])
set(refused [[^<(filesystem|fstream|iostream|cstdio|thread|mutex|shared_mutex|condition_variable|future|stop_token|semaphore|latch|barrier)>$]])
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${DECODE_DIR}/${source}" lines REGEX [[^[ ]*#[ ]*include]])
  foreach(line IN LISTS lines)
    string(REGEX REPLACE [[^[ ]*#[ ]*include[ ]*([^ ]+).*$]] [[\1]] header "${line}")
    if(NOT header MATCHES "${allowed}" OR header MATCHES "${refused}")
      string(APPEND faults "  decode/${source}: ${header}\n")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "the decoder includes what it must not:\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "decode/: ${count} files include only the decoder and the C++ library")
