# The JUCE modules are compiled once, into one static library that the application,
# the tests, the simulator, the tools and the benchmarks all link.

add_library(tavo_juce STATIC)

target_link_libraries(tavo_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_opengl
        juce::juce_cryptography
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(tavo_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1)

# Our targets see the module headers and the same definitions as the library itself.
target_include_directories(tavo_juce
    INTERFACE $<TARGET_PROPERTY:tavo_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(tavo_juce
    INTERFACE $<TARGET_PROPERTY:tavo_juce,COMPILE_DEFINITIONS>)

set_target_properties(tavo_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
