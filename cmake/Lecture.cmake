# One library per folder; sources are every .cpp directly in the folder, so adding a unit needs no
# edit here.
function(lecture_library name dir)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  if(NOT srcs)
    # Nothing built here yet: an interface target keeps the dependency graph intact.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs} ${hdrs})
  else()
    add_library(${name} STATIC ${srcs} ${hdrs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Window tests run on real display servers, one of each kind shared by the whole test run:
# tests/support/display/on-display starts them in the setup tests display.KIND.start and stops them
# in display.KIND.stop (ctest fixtures display.KIND), keeping their addresses in this folder.
set(LECTURE_DISPLAY_KINDS x11 wayland)
set(LECTURE_DISPLAY_STATE ${CMAKE_BINARY_DIR}/display)
set(LECTURE_ON_DISPLAY ${CMAKE_SOURCE_DIR}/tests/support/display/on-display)

function(lecture_display_fixtures)
  foreach(kind ${LECTURE_DISPLAY_KINDS})
    add_test(NAME display.${kind}.start COMMAND ${LECTURE_ON_DISPLAY} start ${kind})
    add_test(NAME display.${kind}.stop COMMAND ${LECTURE_ON_DISPLAY} stop ${kind})
    set_tests_properties(display.${kind}.start PROPERTIES FIXTURES_SETUP display.${kind})
    set_tests_properties(display.${kind}.stop PROPERTIES FIXTURES_CLEANUP display.${kind})
    set_tests_properties(display.${kind}.start display.${kind}.stop PROPERTIES
      LABELS ${kind} TIMEOUT 180 ENVIRONMENT LECTURE_DISPLAY_STATE=${LECTURE_DISPLAY_STATE})
  endforeach()
endfunction()

# env(1) options for a test that shows no window: no display at all, and a platform no Qt program
# can start on, so that a window test not declared as one fails instead of passing unseen.
set(LECTURE_NO_DISPLAY -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-display-declared-for-this-test)

# One GoogleTest program per test folder, from every .cpp in it. WINDOWS: its tests show windows;
# they are registered once per display kind, named KIND.Suite.Test and labelled KIND, and each runs
# on the shared server of its kind (LECTURE_DISPLAY tells the launcher which). POINTER_SUITES: the
# suites among them whose tests follow where the display's pointer is: each runs on an X server of
# its own (tests beside it move the shared one's pointer), and not on Wayland, where no program may
# move the pointer.
function(lecture_test name dir)
  cmake_parse_arguments(ARG "WINDOWS" "" "DEPS;LABELS;POINTER_SUITES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # The environment reaches each test through env(1) as the program's launcher: a list-valued
  # ENVIRONMENT property does not survive test discovery whole.
  set(launcher env)
  if(NOT ARG_WINDOWS)
    list(APPEND launcher ${LECTURE_NO_DISPLAY})
  endif()
  list(APPEND launcher QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
    LECTURE_SOURCE_DIR=${CMAKE_SOURCE_DIR} LECTURE_BINARY_DIR=${CMAKE_BINARY_DIR}
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp)
  if(ARG_WINDOWS)
    list(APPEND launcher LECTURE_DISPLAY_STATE=${LECTURE_DISPLAY_STATE} ${LECTURE_ON_DISPLAY} --)
  endif()
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  if(NOT ARG_WINDOWS)
    # A property without a value would swallow the next name, so LABELS only when given.
    set(props TIMEOUT 300)
    if(ARG_LABELS)
      list(APPEND props LABELS ${ARG_LABELS})
    endif()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props})
    return()
  endif()
  if(ARG_LABELS)
    # Discovery passes each property one value: the display kind is the label of a window test.
    message(FATAL_ERROR "${name}: a window test program takes no LABELS (it is labelled x11 or wayland)")
  endif()
  set(shared_filter "")
  if(ARG_POINTER_SUITES)
    list(TRANSFORM ARG_POINTER_SUITES APPEND ".*" OUTPUT_VARIABLE pointer_tests)
    list(JOIN pointer_tests ":" pointer_filter)
    set(shared_filter "-${pointer_filter}")
    gtest_discover_tests(${name}
      TEST_PREFIX x11.
      TEST_FILTER ${pointer_filter}
      TEST_LIST ${name}_pointer_TESTS
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS x11 ENVIRONMENT LECTURE_DISPLAY=x11:private)
  endif()
  foreach(kind ${LECTURE_DISPLAY_KINDS})
    gtest_discover_tests(${name}
      TEST_PREFIX ${kind}.
      TEST_FILTER "${shared_filter}"
      TEST_LIST ${name}_${kind}_TESTS
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS ${kind} ENVIRONMENT LECTURE_DISPLAY=${kind}
        FIXTURES_REQUIRED display.${kind})
  endforeach()
endfunction()
