# The include rule of cmake/QuorLayering.cmake as a script: cmake -DQUOR_ROOT=<folder> -P
# CheckLayering.cmake prints "Layering check passed" or fails with every include of a higher
# layer's folder below <folder>.
include(${CMAKE_CURRENT_LIST_DIR}/QuorLayering.cmake)
if(NOT QUOR_ROOT)
  message(FATAL_ERROR "CheckLayering.cmake needs -DQUOR_ROOT=<source folder>")
endif()
quor_report_includes(${QUOR_ROOT})
message(STATUS "Layering check passed")
