# Writes the build header: the version, the git revision the source tree is at, and the
# edition. Run once at configure time and again at every build, so that a build tree whose
# source has moved to another commit never names the old one. configure_file leaves the
# header untouched when nothing in it changed, so an unchanged revision rebuilds nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DPROJECT_VERSION=... -DKELMAR_EDITION=... -P build_header.cmake
execute_process(
  COMMAND git rev-parse --short HEAD
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE KELMAR_BUILD_TAG
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(NOT KELMAR_BUILD_TAG)
  set(KELMAR_BUILD_TAG "unknown")
endif()
configure_file(${SOURCE_DIR}/src/kelmar_build.h.in ${OUTPUT} @ONLY)
