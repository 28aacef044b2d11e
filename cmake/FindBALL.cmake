# Finds the packaged BALL library (Debian's libball1.5-dev).
# BALL's own CMake export names a libpython this Debian lacks, so the shared
# library is linked directly. Its headers include QtCore and Boost.
# Defines the imported target BALL::BALL.
find_path(BALL_INCLUDE_DIR BALL/CONFIG/config.h PATHS /usr/include)
find_library(BALL_LIBRARY NAMES libBALL.so.1.5 BALL PATHS /usr/lib /usr/lib/x86_64-linux-gnu)
find_package(Qt5Core QUIET)
find_package(Boost QUIET)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(BALL REQUIRED_VARS BALL_LIBRARY BALL_INCLUDE_DIR Qt5Core_FOUND Boost_FOUND)

if(BALL_FOUND AND NOT TARGET BALL::BALL)
  add_library(BALL::BALL SHARED IMPORTED)
  set_target_properties(BALL::BALL PROPERTIES
    IMPORTED_LOCATION "${BALL_LIBRARY}"
    IMPORTED_NO_SONAME FALSE
    INTERFACE_INCLUDE_DIRECTORIES "${BALL_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "Qt5::Core;Boost::headers")
endif()
mark_as_advanced(BALL_INCLUDE_DIR BALL_LIBRARY)
