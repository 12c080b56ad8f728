# CPack runs this once it has copied the source tree into CPACK_TEMPORARY_DIRECTORY and before it
# packs it: when the source is the top of a git checkout, every copied file that git does not
# track is removed, so that a worktree's leftovers (scratch files, outputs, a second build folder)
# never reach the package. A warning says when tracked files hold uncommitted changes.
if(NOT CPACK_INSTALLED_DIRECTORIES)
  # Only the source package copies a tree; the binary package holds what `cmake --install` puts.
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../version/git_checkout.cmake)
set(source ${CPACK_ORDAVEX_SOURCE_DIR})
set(git ${CPACK_ORDAVEX_GIT})
ordavex_is_git_checkout("${git}" ${source} checkout)
if(NOT checkout)
  message(STATUS "${source} is not a git checkout (or git is missing): the source package holds "
                 "the source tree less build folders")
  return()
endif()

# What git tracks and is still there.
execute_process(COMMAND ${git} -C ${source} -c core.quotePath=false ls-files --cached
                OUTPUT_VARIABLE tracked RESULT_VARIABLE failed)
execute_process(COMMAND ${git} -C ${source} -c core.quotePath=false ls-files --deleted
                OUTPUT_VARIABLE deleted RESULT_VARIABLE failed_deleted)
if(failed OR failed_deleted)
  message(FATAL_ERROR "git ls-files in ${source} failed: the source package is not made")
endif()
string(REPLACE "\n" ";" tracked "${tracked}")
string(REPLACE "\n" ";" deleted "${deleted}")
if(deleted)
  list(REMOVE_ITEM tracked ${deleted})
endif()

set(stage ${CPACK_TEMPORARY_DIRECTORY})
file(GLOB_RECURSE copied RELATIVE ${stage} LIST_DIRECTORIES false ${stage}/*)
set(untracked ${copied})
if(tracked)
  list(REMOVE_ITEM untracked ${tracked})
endif()
foreach(file IN LISTS untracked)
  file(REMOVE ${stage}/${file})
endforeach()
# Folders left empty go too, deepest first.
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${stage}/*)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${folder})
    file(GLOB entries ${folder}/*)
    if(NOT entries)
      file(REMOVE_RECURSE ${folder})
    endif()
  endif()
endforeach()
list(LENGTH untracked dropped)
message(STATUS "The source package holds the files git tracks (${dropped} untracked files left out)")

execute_process(COMMAND ${git} -C ${source} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(changed)
  message(WARNING "The source package holds uncommitted changes of tracked files:\n${changed}")
endif()
