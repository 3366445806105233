# line_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#               [TIMEOUT <s>] [FORMS <folder>] [SIM])
# Builds a Qt Test executable and registers it with CTest, headless. LIBS is
# the one library the test is about; helpers under tests/ are included from
# the tests folder ("common/simprocess.h"). FORMS names the source folder of
# the forms whose generated classes the test includes; SIM makes the test
# depend on b358-sim, which it starts.
function(line_add_test name)
    cmake_parse_arguments(T "SIM" "TIMEOUT;FORMS" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_LIBS)
        message(FATAL_ERROR "line_add_test(${name}): LIBS names the library under test")
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(T_FORMS)
        set_property(TARGET ${name} PROPERTY AUTOUIC_SEARCH_PATHS ${T_FORMS})
    endif()
    if(T_SIM)
        add_dependencies(${name} b358-sim)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime;LINE_STATION_SIM=${CMAKE_BINARY_DIR}/b358-sim")
endfunction()
