# Writes the man page OUTPUT of PROGRAM with HELP2MAN; NAME is the one-line description, VERSION
# the project version for the page's footer, and every name in SUBCOMMANDS adds a section with
# the text of `PROGRAM name --help`, after the sections of the help2man include file SECTIONS (a
# nested subcommand as "import:mrclam").
#
#   cmake -DHELP2MAN=help2man -DPROGRAM=bin/ordavex-cli "-DNAME=what it is" -DVERSION=0.1.0
#         -DSECTIONS=ordavex-cli.h2m "-DSUBCOMMANDS=run" -DOUTPUT=ordavex-cli.1
#         -P make_man_page.cmake
get_filename_component(program_name ${PROGRAM} NAME)
set(include_file ${OUTPUT}.h2m)
file(READ ${SECTIONS} sections)
file(WRITE ${include_file} "${sections}")
if(SUBCOMMANDS)
  file(APPEND ${include_file} "[COMMANDS]\n")
  foreach(subcommand IN LISTS SUBCOMMANDS)
    string(REPLACE ":" ";" words "${subcommand}")
    string(REPLACE ":" " " subcommand "${subcommand}")
    execute_process(COMMAND ${PROGRAM} ${words} --help
                    OUTPUT_VARIABLE help RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${PROGRAM} ${subcommand} --help failed: ${failed}")
    endif()
    # Shown as printed: no filling, and roff's escape character and line-start controls quoted.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    file(APPEND ${include_file} ".SS \"${program_name} ${subcommand}\"\n.nf\n${help}.fi\n")
  endforeach()
endif()
# The footer names the version only: the page stays the same from one commit to the next.
execute_process(COMMAND ${HELP2MAN} --no-info --section=1 "--name=${NAME}"
                        --version-string=${VERSION} --include=${include_file} --output=${OUTPUT}
                        ${PROGRAM}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man could not make ${OUTPUT} from ${PROGRAM}")
endif()
