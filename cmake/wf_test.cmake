# Registering the tests: one helper, one main (tests/support/test_main.cpp).

# Every test runs in one fixed time zone so day and hour arithmetic repeats.
set(WF_TEST_TZ "Europe/Berlin")
set(WF_TEST_MAIN ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
set(WF_TEST_XVFB_RUNNER ${PROJECT_SOURCE_DIR}/tests/support/run_under_xvfb.sh)

# wf_test(<name> SOURCES <files...> [LIBS <targets...>] [GUI] [SCREENS <json>] [XVFB]
#         [ENV <VAR=value...>])
# A GoogleTest binary over the shared main, its cases registered one by one with
# ctest (listed and run with TZ pinned and the given environment).
#   GUI      the main makes a QApplication (offscreen unless XVFB); else it makes
#            no application object and a test makes its own when it needs one.
#   SCREENS  the offscreen platform with this screen configuration
#            (offscreen:configfile=<json>); implies GUI.
#   XVFB     listed and run under a private Xvfb (QT_QPA_PLATFORM=xcb), one per case.
# The environment goes on the command line through env(1): a list in the
# ENVIRONMENT property would lose everything after its first entry on the way
# through test discovery.
function(wf_test name)
  cmake_parse_arguments(T "GUI;XVFB" "SCREENS" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${WF_TEST_MAIN})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest Qt6::Core)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(T_SCREENS)
    set(T_GUI TRUE)
  endif()
  if(T_GUI)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
    target_compile_definitions(${name} PRIVATE WF_TEST_GUI=1)
  endif()
  set(runner /usr/bin/env TZ=${WF_TEST_TZ})
  if(T_XVFB)
    # The runner picks the platform (xcb on its own display).
    target_compile_definitions(${name} PRIVATE WF_TEST_XVFB=1)
    list(APPEND runner ${T_ENV} ${WF_TEST_XVFB_RUNNER})
  else()
    set(platform offscreen)
    if(T_SCREENS)
      set(platform "offscreen:configfile=${T_SCREENS}")
    endif()
    # The main sets the platform too, so the binary run by hand is headless as well.
    target_compile_definitions(${name} PRIVATE WF_TEST_QPA="${platform}")
    list(APPEND runner QT_QPA_PLATFORM=${platform} ${T_ENV})
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30)
endfunction()
