# Build helpers shared by every folder.
#
# Each platform folder is one shared library made of the *.cpp files in it;
# each test folder is one test executable made of the *.cpp files in it.
# Adding a source file to a folder needs no CMake edit.

# Every shared library of the build goes to one folder, so that the run path
# of a program or library has one entry: the dynamic loader tries every entry
# (and its hardware-capability subfolders) for every library it needs, and
# with one folder per library most of those opens fail.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# The platform folders are found as "<lib>/<header>" under platform/. The
# project root is on no library's include path: a subsystem sees only the
# folders it declares (see vantor_subsystem).
set(VANTOR_INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/platform)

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

# vantor_subsystem(<folder> [DEPS <subsystems...>])
# One library per subsystem folder, vantor_<folder>: an OBJECT library of the
# *.cpp files in it (so that every load-time registration reaches
# libvantor.so), or an INTERFACE library when the folder has headers only.
# Its include root is a directory of the build tree that holds one link, to
# its own folder (<build>/include/<folder>/<folder>), so "<folder>/X.h" is
# found and nothing else of the tree is: a subsystem includes only from
# itself, the subsystems it declares (their roots come with them) and the
# platform. A folder that is absent or empty makes no library, and a
# dependency on it is dropped, so a subsystem may name one that has not
# landed yet. Declare the subsystems bottom-up: a library's dependencies
# must be declared before it.
function(vantor_subsystem dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/${dir})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${src}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${src}/*.h)
  if(NOT srcs AND NOT hdrs)
    return()
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${dir})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${src} ${root}/${dir} SYMBOLIC)
  set(deps)
  foreach(dep ${ARG_DEPS})
    if(TARGET vantor_${dep})
      list(APPEND deps vantor_${dep})
    endif()
  endforeach()
  set(lib vantor_${dir})
  if(srcs)
    add_library(${lib} OBJECT ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${lib} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${lib} ${scope} ${root})
  target_link_libraries(${lib} ${scope} ${deps} vantorplatform)
  set_property(GLOBAL APPEND PROPERTY VANTOR_SUBSYSTEM_LIBS ${lib})
endfunction()

# The system library, libvantor.so: the subsystem libraries, in the order of
# who calls whom (each on those below it), linked into one shared library.
function(vantor_system_library)
  vantor_subsystem(model)
  vantor_subsystem(iptables DEPS model)
  vantor_subsystem(controlplane DEPS iptables model)
  vantor_subsystem(config DEPS iptables controlplane model)
  vantor_subsystem(status DEPS model)
  vantor_subsystem(simulator DEPS model)
  vantor_subsystem(logging DEPS simulator model)
  if(TARGET vantor_logging)
    # The NFLOG socket and its messages (libmnl-dev).
    find_library(VANTOR_MNL_LIBRARY mnl REQUIRED)
    target_link_libraries(vantor_logging PUBLIC ${VANTOR_MNL_LIBRARY})
  endif()
  vantor_subsystem(agent DEPS model iptables controlplane config status simulator logging)
  get_property(libs GLOBAL PROPERTY VANTOR_SUBSYSTEM_LIBS)
  add_library(vantor SHARED)
  set_target_properties(vantor PROPERTIES LINKER_LANGUAGE CXX)
  # Direct links, so that the objects of every subsystem are in the library.
  target_link_libraries(vantor PUBLIC ${libs})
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
