# Checks the object files of one non-baseline kernel set (cmake -P): none of
# their code may run before the program has chosen that set. So they have no
# static initializers (the loader runs those on every machine), and every
# symbol they define for the linker names something of their own namespace
# (a copy of an inline function shared with other files could be the one
# the linker keeps for every caller).
#   cmake -DNM=... -DREADELF=... -DISA=isa_avx2 -DOBJECTS="a.o|b.o" -DSTAMP=file -P CheckKernelObjects.cmake
string(REPLACE "|" ";" objects "${OBJECTS}")
set(failures "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${READELF} -S -W ${object} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${object}: readelf failed")
  endif()
  string(REGEX MATCHALL "\\.(init_array|ctors|preinit_array)[^ \n]*" initializers "${sections}")
  if(initializers)
    list(REMOVE_DUPLICATES initializers)
    string(APPEND failures "${object}: static initializers (${initializers}) would run ${ISA} code as the program loads\n")
  endif()
  execute_process(COMMAND ${NM} -C ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${object}: nm failed")
  endif()
  if(symbols MATCHES "_GLOBAL__sub_I")
    string(APPEND failures "${object}: a static initializer (_GLOBAL__sub_I) would run ${ISA} code as the program loads\n")
  endif()
  execute_process(COMMAND ${NM} -C -g --defined-only ${object} OUTPUT_VARIABLE exported)
  string(REPLACE "\n" ";" exported "${exported}")
  foreach(line IN LISTS exported)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    if(name AND NOT name MATCHES "(^|[^A-Za-z0-9_:])varnholt::engine::${ISA}::")
      string(APPEND failures "${object}: defines '${name}' outside namespace ${ISA}: the linker may keep this ${ISA} copy for every caller\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "kernel set ${ISA}: code that could run before the set is chosen\n${failures}")
endif()
file(WRITE ${STAMP} "checked\n")
