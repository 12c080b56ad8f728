# The source package: `cmake --build <build> --target package_source` writes
# <build>/ordavex-<version>.tar.xz, which unpacks into ordavex-<version>/ and holds the files git
# tracks. Outside a git checkout (a source package unpacked and packed again) it holds the source
# tree less build folders and editors' leftovers.
find_package(Git QUIET)

set(CPACK_PACKAGE_NAME ordavex)
set(CPACK_PACKAGE_VENDOR "The Ordavex developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ordavex-${PROJECT_VERSION})

# A first cut by name, so that build trees and git's own files are not even copied; the
# pre-build script then keeps only what git tracks.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" source_pattern "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" binary_pattern "${PROJECT_BINARY_DIR}")
set(ignored
  "^${source_pattern}/build/"
  "^${binary_pattern}/"
  "/\\.git$"
  "/\\.git/"
  "/_CPack_Packages/"
  "/CMakeUserPresets\\.json$"
  "\\.user$"
  "~$"
  "\\.sw[op]$"
  "\\.orig$"
  "\\.rej$"
  "/\\.#"
  "/#[^/]*#$")
# CPack writes the patterns into its configuration file as CMake strings: every backslash twice.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${ignored}")
set(CPACK_ORDAVEX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_ORDAVEX_GIT "${GIT_EXECUTABLE}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/keep_tracked_files.cmake)
include(CPack)
