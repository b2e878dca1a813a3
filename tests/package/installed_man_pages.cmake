# Installs the build tree into a fresh prefix and checks the manual pages of
# both programs there: share/man/man1/PROGRAM.1 with the NAME line, the
# SYNOPSIS of the program, the version of the build in the title line and the
# exit statuses of its --help text.  Prints "no manual pages: help2man was not
# found" (the test is then skipped) when the build made none.
#
# -DBUILD_DIR, -DWORK_DIR, -DMAN_PAGE_DIR (empty: no pages made), -DMANDIR
# (relative to the prefix), -DVERSION.
foreach(v BUILD_DIR WORK_DIR MANDIR VERSION)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "installed_man_pages.cmake needs -D${v}=...")
  endif()
endforeach()
if(NOT MAN_PAGE_DIR)
  message("no manual pages: help2man was not found")
  return()
endif()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
endif()

set(faults "")
foreach(program csamt1d csamt1d-survey)
  set(page ${prefix}/${MANDIR}/man1/${program}.1)
  if(NOT EXISTS ${page})
    string(APPEND faults "\n  ${program}: no page ${page}")
    continue()
  endif()
  file(READ ${page} text)
  string(TOUPPER "${program}" title)
  set(other csamt1d-survey)
  if(program STREQUAL "csamt1d-survey")
    set(other csamt1d)
  endif()
  foreach(want
      ".TH ${title} \"1\" "               # title line: the page, section 1
      "\"${program} ${VERSION}\""          # and the program's --version line
      "\n.SH NAME\n${program} \\- "        # NAME: the program, then its description
      "\n.SH SYNOPSIS\n.B ${program}\n"   # SYNOPSIS from the Usage lines
      "\n.SH OPTIONS\n"
      "\\fB\\-\\-version\\fR\n"
      "STOP 4444"                          # from the exit statuses of --help
      ".SH \"SEE ALSO\"\n.BR ${other} (1)")
    string(FIND "${text}" "${want}" at)
    if(at EQUAL -1)
      string(APPEND faults "\n  ${program}: ${page} lacks \"${want}\"")
    endif()
  endforeach()
  # The synopsis names --help and --version (help2man writes the hyphens of
  # the Usage lines as they are or as \-).
  string(REGEX MATCH "\n\\.SH SYNOPSIS\n[^\n]*(\n[^.\n][^\n]*|\n\\.[^S\n][^\n]*)*" synopsis "${text}")
  string(REPLACE "\\-" "-" synopsis "${synopsis}")
  foreach(option --help --version)
    string(FIND "${synopsis}" "${option}" at)
    if(at EQUAL -1)
      string(APPEND faults "\n  ${program}: the synopsis of ${page} lacks ${option}:${synopsis}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "installed manual pages:${faults}")
endif()
message(STATUS "manual pages of csamt1d and csamt1d-survey ${VERSION} installed in ${prefix}/${MANDIR}/man1")
file(REMOVE_RECURSE ${WORK_DIR})
