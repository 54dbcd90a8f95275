# tarvo_include_root(target)
#   Headers are included as seen from src/ ("server/ServerClient.h", "platform/native/NativeProcess.h"). Each
#   library exports a root of its own in the build tree that holds only its folder (a link to it), so a target
#   finds the headers of the libraries it links, and a header of any other library fails to build. The folder
#   itself stays visible to the library's own sources (and the headers uic writes for its forms).
function(tarvo_include_root target)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# add_tarvo_library(name SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
#   One library per src/<area>. Sources may include .ui and .qrc files. LIBS are the libraries its headers
#   include (its users see them too); PRIVATE_LIBS those only its own sources use.
function(add_tarvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  tarvo_include_root(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# add_tarvo_test(name LABEL area SOURCES ... [LIBS ...] [TIMEOUT s] [ENV VAR=value ...] [ARGS ...] [WINDOWS])
#   Builds one test program and registers it with CTest. Every test runs offscreen, with its own
#   HOME and XDG folders so that no test reads or writes real settings, and carries its area label.
#   WINDOWS: the test also runs in the Windows build, under wine (scripts/windows-test.sh); the others are
#   left out of it (defined but not built, so their folders' further settings still apply).
function(add_tarvo_test name)
  cmake_parse_arguments(ARG "WINDOWS" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV;ARGS" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "add_tarvo_test(${name}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(WIN32 AND NOT ARG_WINDOWS)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  if(WIN32)
    # Under wine: Qt's variables pass as WINEQT_*; the runner (scripts/windows-test.sh) sets the prefix, the
    # fonts and the Qt DLLs' path, and starts the peerhost the stub (TARVO_PEER_STUB) runs Linux peers through.
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "WINEQT_QPA_PLATFORM=offscreen;WINEQT_FORCE_STDERR_LOGGING=1;TARVO_PEER_STUB=$<TARGET_FILE:peerstub>;${ARG_ENV}")
    # The settings live in the registry, one per wine prefix, not in a home folder per test: tests that may
    # open them take turns (only the server, box RPC and peer libraries never do).
    foreach(lib ${ARG_LIBS})
      if(lib MATCHES "^tarvo_" AND NOT lib MATCHES "^tarvo_(server|boxrpc|lumo|wire|native|mgmt_testsupport|boxsim)$")
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK settings)
        break()
      endif()
    endforeach()
    return()
  endif()

  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sanitizer-reports)
  file(MAKE_DIRECTORY ${home}/config ${home}/runtime ${home}/tmp)
  file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABEL}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;TMPDIR=${home}/tmp;TARVO_BINARY_DIR=${CMAKE_BINARY_DIR};TARVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};${ARG_ENV}")
  # Under ThreadSanitizer a report fails the test at once; what lies inside the uninstrumented Qt libraries
  # is left out (cmake/tsan.supp). GLib's slice allocator, under Qt's event dispatcher, moves memory between
  # threads behind futexes the sanitizer cannot see; plain malloc keeps GLib's memory per thread.
  # Every sanitizer report, from the test or from a peer it starts, goes to a file in sanitizer-reports/ of
  # the build folder rather than to the test's output; scripts/hardening.sh fails on any and prints them.
  set(reports ${CMAKE_BINARY_DIR}/sanitizer-reports)
  if(TARVO_TSAN)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1:log_path=${reports}/tsan"
      "G_SLICE=always-malloc")
  endif()
  if(TARVO_SANITIZE)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:log_path=${reports}/asan"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=${reports}/ubsan")
  endif()
endfunction()

# tarvo_add_subdirs([LAST name...]): adds every subfolder of the current folder that has a CMakeLists.txt
# (sorted, the LAST ones after the others, so they can use what the others define), or only those named in
# TARVO_ONLY when it is set.
macro(tarvo_add_subdirs)
  cmake_parse_arguments(_tarvo "" "" "LAST" ${ARGN})
  file(GLOB _tarvo_subdirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _tarvo_subdirs)
  if(_tarvo_LAST)
    list(REMOVE_ITEM _tarvo_subdirs ${_tarvo_LAST})
    list(APPEND _tarvo_subdirs ${_tarvo_LAST})
  endif()
  foreach(_sub ${_tarvo_subdirs})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_sub} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/CMakeLists.txt)
      if(NOT TARVO_ONLY OR _sub IN_LIST TARVO_ONLY)
        add_subdirectory(${_sub})
      endif()
    endif()
  endforeach()
endmacro()
