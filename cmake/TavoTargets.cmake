# Helpers shared by every folder: warnings for our code (not JUCE's) and test registration.

add_library(tavo_warnings INTERFACE)
target_compile_options(tavo_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)

# tavo_add_library(name SOURCES ... LIBS ...): a static library of our own code.
function(tavo_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC tavo_juce ${ARG_LIBS} PRIVATE tavo_warnings)
endfunction()

# tavo_add_gtest(name SOURCES ... LIBS ... [LOCKS ...] [TIMEOUT s] [ENV ...])
# One test executable with the shared test main; each test case becomes a CTest test.
function(tavo_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LOCKS;ENV" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tavo_test_main ${ARG_LIBS} tavo_warnings)
    set(props TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LOCKS)
        list(APPEND props RESOURCE_LOCK "${ARG_LOCKS}")
    endif()
    if(ARG_ENV)
        list(APPEND props ENVIRONMENT "${ARG_ENV}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_PREFIX "${name}."
        PROPERTIES ${props})
endfunction()

function(tavo_add_subdirectory_if_present dir)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
        add_subdirectory(${dir})
    endif()
endfunction()
