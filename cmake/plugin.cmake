# A shared object that a program carries inside its own file and opens at
# run time (see platform/pm/fltk/plugin_loader.cpp), linked so that the two
# share one C++ runtime: the object is linked without one (and without
# libgcc_s), and the program exports what the object takes from it.
#
# vorbex_add_plugin(TARGET <name> ENTRY <symbol>... SOURCES <file>...
#                   PROGRAM_LIBRARIES <target>...)
#
# Makes the MODULE library TARGET, whose only exported symbols are the
# ENTRY symbols, and after it:
#   <bin>/<TARGET>.image  the object as the program carries it (stripped but
#                         in Debug and RelWithDebInfo builds)
#   <bin>/<TARGET>.rsp    a linker response file for the program: each symbol
#                         the object takes from the program's libraries
#                         (PROGRAM_LIBRARIES, and the C++ runtime where it is
#                         linked in statically) as --undefined, so that the
#                         linker pulls it in, and a --dynamic-list that
#                         exports exactly those.
# The target properties VORBEX_PLUGIN_IMAGE and VORBEX_PLUGIN_IMPORTS name
# the two files, and the custom target <TARGET>_image makes them.
function(vorbex_add_plugin)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET" "ENTRY;SOURCES;PROGRAM_LIBRARIES")
  set(bin ${CMAKE_CURRENT_BINARY_DIR})
  set(map ${bin}/${ARG_TARGET}.map)
  list(JOIN ARG_ENTRY "; " entries)
  file(WRITE ${map}.in "{\n  global: ${entries};\n  local: *;\n};\n")
  configure_file(${map}.in ${map} COPYONLY)

  add_library(${ARG_TARGET} MODULE ${ARG_SOURCES})
  set_target_properties(${ARG_TARGET} PROPERTIES PREFIX "" LINK_DEPENDS ${map})
  target_link_options(${ARG_TARGET} PRIVATE "LINKER:--version-script=${map}" LINKER:-Bsymbolic)
  if(NOT VORBEX_SANITIZE)
    # libgcc keeps its unwinder hidden in the static library, so the object
    # carries its own copy of that (the same version as the program's); the
    # rest of the C++ runtime is the program's.
    target_link_options(${ARG_TARGET} PRIVATE -nodefaultlibs)
    target_link_libraries(${ARG_TARGET} PRIVATE c gcc_eh gcc)
  endif()

  set(archives "")
  foreach(lib IN LISTS ARG_PROGRAM_LIBRARIES)
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  if(NOT VORBEX_SANITIZE)
    foreach(lib libstdc++.a libsupc++.a libgcc.a)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${lib}
                      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      list(APPEND archives ${path})
    endforeach()
  endif()
  set(image ${bin}/${ARG_TARGET}.image)
  set(rsp ${bin}/${ARG_TARGET}.rsp)
  if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    set(copy ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${ARG_TARGET}> ${image})
  else()
    set(copy ${CMAKE_OBJCOPY} --strip-unneeded $<TARGET_FILE:${ARG_TARGET}> ${image})
  endif()
  add_custom_command(
    OUTPUT ${rsp} ${bin}/${ARG_TARGET}.exports ${image}
    COMMAND sh ${VORBEX_PLUGIN_IMPORTS_SCRIPT} ${CMAKE_NM} $<TARGET_FILE:${ARG_TARGET}>
            ${bin}/${ARG_TARGET}.exports ${rsp} ${archives}
    COMMAND ${copy}
    DEPENDS ${ARG_TARGET} ${ARG_PROGRAM_LIBRARIES} ${VORBEX_PLUGIN_IMPORTS_SCRIPT}
    COMMENT "Listing what ${ARG_TARGET} takes from the program"
    VERBATIM)
  add_custom_target(${ARG_TARGET}_image DEPENDS ${rsp} ${image})
  set_target_properties(${ARG_TARGET} PROPERTIES VORBEX_PLUGIN_IMAGE ${image}
                                                 VORBEX_PLUGIN_IMPORTS ${rsp})
endfunction()

# vorbex_carry_plugin(<object library> PLUGIN <target>): the object library
# holds the program's side (the image's bytes and the loader); every program
# that links it exports what the plugin takes from it. The image's source
# file gets the image's path as VORBEX_PLUGIN_FILE.
function(vorbex_carry_plugin lib)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PLUGIN;IMAGE_SOURCE" "")
  get_target_property(image ${ARG_PLUGIN} VORBEX_PLUGIN_IMAGE)
  get_target_property(rsp ${ARG_PLUGIN} VORBEX_PLUGIN_IMPORTS)
  set_source_files_properties(${ARG_IMAGE_SOURCE} TARGET_DIRECTORY ${lib} PROPERTIES
                              OBJECT_DEPENDS ${image}
                              COMPILE_DEFINITIONS VORBEX_PLUGIN_FILE="${image}")
  add_dependencies(${lib} ${ARG_PLUGIN}_image)
  target_link_options(${lib} INTERFACE "LINKER:@${rsp}")
endfunction()
