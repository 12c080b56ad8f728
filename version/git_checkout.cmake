# ordavex_is_git_checkout(GIT SOURCE_DIR OUT): sets OUT to TRUE when SOURCE_DIR is the top of a
# git checkout, FALSE when it is not (a plain folder, an unpacked source package, a folder inside
# some other checkout) or GIT is empty or not found. It also sets GIT_OPTIONAL_LOCKS=0 for this
# and every later git call of the script: asking must not take git's index lock from a command
# running beside the build.
function(ordavex_is_git_checkout git source out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT git)
    return()
  endif()
  set(ENV{GIT_OPTIONAL_LOCKS} 0)
  execute_process(COMMAND ${git} -C ${source} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed OR NOT top)
    return()
  endif()
  file(REAL_PATH ${top} top)
  file(REAL_PATH ${source} source)
  if(top STREQUAL source)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()
