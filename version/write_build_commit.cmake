# Writes OUTPUT, the definition of ordavex::BuildCommit(): the commit of the checkout at
# SOURCE_DIR (12 hex digits, "-dirty" when tracked files differ from it), or an empty string when
# SOURCE_DIR is not the top of a git checkout (an unpacked source package, say) or GIT is empty.
# The file is left untouched when its text is already right, so that nothing is rebuilt.
#
#   cmake -DSOURCE_DIR=dir -DGIT=/usr/bin/git -DOUTPUT=build_commit.cpp -P write_build_commit.cmake
include(${CMAKE_CURRENT_LIST_DIR}/git_checkout.cmake)
set(commit "")
ordavex_is_git_checkout("${GIT}" ${SOURCE_DIR} checkout)
if(checkout)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12 --exclude=*
                  OUTPUT_VARIABLE described RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND described MATCHES "^[0-9a-f]+(-dirty)?$")
    set(commit ${described})
  endif()
endif()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT [[
// Written by write_build_commit.cmake at every build; do not edit.
#include "version/version.h"

std::string_view ordavex::BuildCommit() { return "@commit@"; }
]] @ONLY)
