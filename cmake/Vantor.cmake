# Build helpers shared by every folder.
#
# Each platform folder is one shared library made of the *.cpp files in it;
# each test folder is one test executable made of the *.cpp files in it.
# Adding a source file to a folder needs no CMake edit.

set(VANTOR_INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR})

# vantor_platform_library(<name> [DEPS <targets...>])
function(vantor_platform_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} SHARED ${srcs})
    target_include_directories(${name} PUBLIC ${VANTOR_INCLUDE_DIRS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${VANTOR_INCLUDE_DIRS})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VANTOR_PLATFORM_LIBS ${name})
endfunction()

# The system library: every *.cpp under the subsystem folders.
set(VANTOR_SYSTEM_DIRS agent config iptables controlplane status simulator logging model)
function(vantor_system_library)
  set(srcs)
  foreach(dir ${VANTOR_SYSTEM_DIRS})
    file(GLOB_RECURSE dsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${dsrcs})
  endforeach()
  if(srcs)
    add_library(vantor SHARED ${srcs})
    target_include_directories(vantor PUBLIC ${VANTOR_INCLUDE_DIRS})
    target_link_libraries(vantor PUBLIC vantorplatform)
  endif()
endfunction()

# vantor_test(<name> DEPS <targets...> [KERNEL])
# KERNEL tests talk to the real kernel; they run one at a time. Every test
# executable has the shared main of tests/support (its trace files go to a
# temporary directory removed at exit).
function(vantor_test name)
  cmake_parse_arguments(ARG "KERNEL" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} testsupport testmain GTest::gmock)
  set(props TIMEOUT 300)
  if(ARG_KERNEL)
    list(APPEND props RUN_SERIAL TRUE LABELS kernel)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
# VANTOR_ONLY (a list of folder names, for working on a part of the tree)
# limits the platform and test folders taken.
set(VANTOR_ONLY "" CACHE STRING "Only these platform/test folders (empty: all)")
macro(vantor_add_subfolders)
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _children)
  foreach(_child ${_children})
    get_filename_component(_dir ${_child} DIRECTORY)
    if(VANTOR_ONLY AND NOT _dir IN_LIST VANTOR_ONLY AND NOT _dir STREQUAL "platform"
       AND NOT _dir STREQUAL "support")
      continue()
    endif()
    add_subdirectory(${_dir})
  endforeach()
endmacro()
