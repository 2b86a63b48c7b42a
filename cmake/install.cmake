# What cmake --install puts under the prefix:
#   bin/                     vorbex-install, pack, unpack, rc
#   share/man/man1/          a manual page for each
#   share/vorbex/            the author's kit: install.rc with every file it
#                            names and the unbound installer, so that
#                            `rc install.rc vorbex-install-unbound OUT` in a
#                            copy of the folder makes a complete installer
#   share/doc/vorbex/        the read-me, the guides and the example scripts
# VORBEX_PROGRAM_PREFIX goes before the names of pack, unpack and rc and of
# their pages (Debian's /usr/bin/rc is a shell); the installer keeps its name.
include(GNUInstallDirs)

set(VORBEX_KIT_DIR ${CMAKE_INSTALL_DATAROOTDIR}/vorbex)
set(VORBEX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorbex)

# Installs a program (a file or a generator expression) into destination by
# the name given. install(PROGRAMS) leaves --strip to the caller: the file
# is stripped as install(TARGETS) strips. A bound installer stays bound,
# since its resources are a section that strip keeps.
function(vorbex_install_program file destination name)
  install(PROGRAMS ${file} DESTINATION ${destination} RENAME ${name})
  if(IS_ABSOLUTE "${destination}")
    set(installed "\$ENV{DESTDIR}${destination}/${name}")
  else()
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"${installed}\" RESULT_VARIABLE vorbex_strip)
      if(NOT vorbex_strip EQUAL 0)
        message(FATAL_ERROR \"cannot strip ${installed}\")
      endif()
    endif()")
endfunction()

if(TARGET bind-vorbex-install)
  vorbex_install_program(${VORBEX_TOOL_DIR}/vorbex-install ${CMAKE_INSTALL_BINDIR} vorbex-install)
endif()
# The manual pages; with a prefix, each names the tools as installed (its
# title, its NAME and SYNOPSIS lines, the references to the others).
set(vorbex_tools pack unpack rc)
foreach(page vorbex-install ${vorbex_tools})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set(name ${page})
  if(NOT page STREQUAL "vorbex-install")
    set(name ${VORBEX_PROGRAM_PREFIX}${page})
  endif()
  if(VORBEX_PROGRAM_PREFIX STREQUAL "")
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    continue()
  endif()
  file(READ ${source} text)
  foreach(tool IN LISTS vorbex_tools)
    string(TOUPPER "${tool}" upper)
    string(TOUPPER "${VORBEX_PROGRAM_PREFIX}${tool}" prefixedUpper)
    set(prefixed ${VORBEX_PROGRAM_PREFIX}${tool})
    string(REGEX REPLACE "^\\.TH ${upper} " ".TH ${prefixedUpper} " text "${text}")
    string(REPLACE "\n${tool} \\- " "\n${prefixed} \\- " text "${text}")
    string(REPLACE "\n.B ${tool}\n" "\n.B ${prefixed}\n" text "${text}")
    string(REPLACE "\n.BR ${tool} (1)" "\n.BR ${prefixed} (1)" text "${text}")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/man/${name}.1 CONTENT "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/man/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endforeach()
foreach(tool IN LISTS vorbex_tools)
  set(target ${tool})
  if(NOT tool STREQUAL "rc")
    set(target ${tool}-tool)
  endif()
  vorbex_install_program($<TARGET_FILE:${target}> ${CMAKE_INSTALL_BINDIR} ${VORBEX_PROGRAM_PREFIX}${tool})
endforeach()

# The kit's script is the installer's own, with the dialog ids header beside
# it instead of in the source tree.
file(READ ${CMAKE_SOURCE_DIR}/resources/install.rc vorbex_script)
string(FIND "${vorbex_script}" "*/" vorbex_comment_end)
math(EXPR vorbex_comment_end "${vorbex_comment_end} + 2")
string(SUBSTRING "${vorbex_script}" ${vorbex_comment_end} -1 vorbex_script)
string(REPLACE "#include \"../app/dialog_ids.h\"" "#include \"dialog_ids.h\"" vorbex_script "${vorbex_script}")
if(NOT vorbex_script MATCHES "#include \"dialog_ids.h\"")
  message(FATAL_ERROR "resources/install.rc no longer includes ../app/dialog_ids.h: update cmake/install.cmake")
endif()
string(PREPEND vorbex_script
"/* Resources of the installer: the install dialog, the icon, the read-me
   and the packs that hold the product. Every file named here lies beside
   this script; replace them, or change what a statement names, and bind:
     rc install.rc vorbex-install-unbound my-install
   The ids are the program's own (dialog_ids.h); see AUTHORING.md in the
   documentation for what each pack must hold. */")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kit/install.rc CONTENT "${vorbex_script}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/install.rc)

install(FILES ${CMAKE_BINARY_DIR}/kit/install.rc app/dialog_ids.h resources/vorbex.ico resources/readme.txt
              ${VORBEX_PACK_FILES}
        DESTINATION ${VORBEX_KIT_DIR})
if(TARGET vorbex-install-unbound)
  vorbex_install_program($<TARGET_FILE:vorbex-install-unbound> ${VORBEX_KIT_DIR} vorbex-install-unbound)
endif()

# The documentation. A guide that is not written yet is left out rather
# than failing the install.
set(vorbex_docs README.md docs/UNATTENDED.md)
foreach(doc docs/AUTHORING.md LICENSE CHANGES)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${doc})
    list(APPEND vorbex_docs ${doc})
  endif()
endforeach()
install(FILES ${vorbex_docs} DESTINATION ${VORBEX_DOC_DIR})
install(FILES examples/install.script examples/uninstall.script DESTINATION ${VORBEX_DOC_DIR}/examples)
install(DIRECTORY examples/ansible DESTINATION ${VORBEX_DOC_DIR}/examples)
