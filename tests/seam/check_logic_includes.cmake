# The installer's own logic (app/, report/, install/, uninstall/) sees the
# system through one header: its production files may include
# platform/os2.h, each other's headers and the C library's headers, nothing
# else. Their tests/ folders are not looked at: tests reach further on
# purpose.
#
#   cmake -DROOT=<source tree> -P check_logic_includes.cmake
#
# Prints every include that breaks the rule, as file:line: include, and
# fails when there is one.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "check_logic_includes: ROOT is not set")
endif()

set(logicFolders app report install uninstall)
# The headers of the C standard library (C17, and the C23 additions).
set(cHeaders
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h
  locale.h math.h setjmp.h signal.h stdalign.h stdarg.h stdatomic.h stdbit.h stdbool.h
  stdckdint.h stddef.h stdint.h stdio.h stdlib.h stdnoreturn.h string.h tgmath.h
  threads.h time.h uchar.h wchar.h wctype.h)

set(files "")
foreach(folder IN LISTS logicFolders)
  file(GLOB_RECURSE found RELATIVE ${ROOT}
       ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c
       ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.inc)
  list(FILTER found EXCLUDE REGEX "(^|/)tests/")
  list(APPEND files ${found})
endforeach()
list(LENGTH files fileCount)
if(fileCount EQUAL 0)
  message(FATAL_ERROR "check_logic_includes: no files under ${ROOT}: wrong ROOT?")
endif()

set(broken 0)
foreach(rel IN LISTS files)
  file(STRINGS ${ROOT}/${rel} lines)
  set(lineNo 0)
  foreach(line IN LISTS lines)
    math(EXPR lineNo "${lineNo} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    set(ok FALSE)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name ${CMAKE_MATCH_1})
      if(name STREQUAL "platform/os2.h" OR name MATCHES "^(app|report|install|uninstall)/[^/]+\\.h$")
        set(ok TRUE)
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      if(CMAKE_MATCH_1 IN_LIST cHeaders)
        set(ok TRUE)
      endif()
    endif()
    # Anything else (a C++ header, another folder's header, a computed
    # include) breaks the rule.
    if(NOT ok)
      string(STRIP "${line}" shown)
      message("${rel}:${lineNo}: ${shown}")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} include(s) in the installer's logic beyond platform/os2.h, "
                      "the logic's own headers and the C library's headers")
endif()
message(STATUS "${fileCount} files of the installer's logic include only what they may")
