# Most of each translation unit's compile time went into parsing Qt's and the standard
# library's headers (a test parses some 270,000 lines, its own code a few hundred). Every
# target that uses Qt Gui therefore takes them from one precompiled header, built once per
# build tree. GCC takes a precompiled header only where the macros it was built with are
# defined alike, and where no macro it tests is defined otherwise: so the header holds only
# headers that no target's own definitions change (QtTest's test QT_TESTCASE_BUILDDIR, which
# differs for each folder of tests, so QtTest stays out), and it is built with nothing but
# the definitions every Qt Gui target has. CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns it off,
# which shows whether every source includes what it uses (the release preset does).
add_library(scanner_precompiled_headers OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp)
set_target_properties(scanner_precompiled_headers PROPERTIES AUTOMOC OFF)
target_link_libraries(scanner_precompiled_headers PRIVATE Qt6::Gui)
# The targets that use GStreamer compile with -pthread (its pkg-config flags), which defines
# _REENTRANT; the header and every target that takes it compile with -pthread too, which
# changes nothing else in a C++ build on glibc.
set(scanner_precompiled_options -pthread)
target_compile_options(scanner_precompiled_headers PRIVATE ${scanner_precompiled_options})
# QtCore whole, as QtTest includes it; of QtGui and the standard library what many sources
# use. Qt Widgets' headers are a small part of a source's parse and would tie the header to
# the targets that link them.
target_precompile_headers(scanner_precompiled_headers PRIVATE
  <QtCore/QtCore>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QGuiApplication> <QtGui/QImage> <QtGui/QImageReader>
  <QtGui/QImageWriter> <QtGui/QKeyEvent> <QtGui/QPainter> <QtGui/QScreen>
  <algorithm> <array> <atomic> <chrono> <condition_variable> <functional> <future> <memory>
  <mutex> <optional> <string> <thread> <vector>)

# The tests' programs take a second one that holds QtTest and Qt Widgets as well. QtTest's
# headers test QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR, which Qt's test target defines
# as each program's own folders for QFINDTESTDATA; no test finds its data that way, so the
# programs that take the header compile with both undefined. The header is compiled as
# they are (SCANNER_TEST_COMPILE_OPTIONS, tests/CMakeLists.txt).
set(scanner_test_precompiled_options -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR
  ${SCANNER_TEST_COMPILE_OPTIONS})
add_library(scanner_test_precompiled_headers OBJECT ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cpp)
set_target_properties(scanner_test_precompiled_headers PROPERTIES AUTOMOC OFF)
target_link_libraries(scanner_test_precompiled_headers PRIVATE Qt6::Widgets Qt6::Test)
target_compile_options(scanner_test_precompiled_headers PRIVATE
  ${scanner_precompiled_options} ${scanner_test_precompiled_options})
target_precompile_headers(scanner_test_precompiled_headers PRIVATE
  $<TARGET_PROPERTY:scanner_precompiled_headers,PRECOMPILE_HEADERS>
  <QtTest/QtTest>
  <QtWidgets/QAbstractButton> <QtWidgets/QApplication> <QtWidgets/QCheckBox>
  <QtWidgets/QFileDialog> <QtWidgets/QLabel> <QtWidgets/QMenu> <QtWidgets/QMessageBox>
  <QtWidgets/QPlainTextEdit> <QtWidgets/QPushButton> <QtWidgets/QWidget>)

# Whether TARGET compiles against a Qt module that PATTERN matches: whether it links it,
# directly or through what the libraries it links pass on to the targets that link them.
function(scanner_links_qt target property pattern result)
  set(${result} FALSE PARENT_SCOPE)
  get_target_property(links ${target} ${property})
  foreach(link IN LISTS links)
    if(link MATCHES "^Qt6::(${pattern})$")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET "${link}" AND NOT link MATCHES "::")
      scanner_links_qt(${link} INTERFACE_LINK_LIBRARIES "${pattern}" linked)
      if(linked)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# Gives the shared precompiled header to every target under DIRECTORY that uses Qt Gui.
function(scanner_precompile_headers_under directory)
  get_directory_property(targets DIRECTORY ${directory} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^scanner_(test_)?precompiled_headers$" OR NOT type MATCHES
        "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    scanner_links_qt(${target} LINK_LIBRARIES "Gui|Widgets|Svg|Test" gui)
    scanner_links_qt(${target} LINK_LIBRARIES "Widgets" widgets)
    scanner_links_qt(${target} LINK_LIBRARIES "Test" test)
    if(widgets AND test)
      target_precompile_headers(${target} REUSE_FROM scanner_test_precompiled_headers)
      target_compile_options(${target} PRIVATE
        ${scanner_precompiled_options} ${scanner_test_precompiled_options})
    elseif(gui)
      target_precompile_headers(${target} REUSE_FROM scanner_precompiled_headers)
      target_compile_options(${target} PRIVATE ${scanner_precompiled_options})
    else()
      continue()
    endif()
    # A program's moc file is empty where its sources include their own moc output (every
    # test does); loading the header would cost it more than it saves.
    if(type STREQUAL "EXECUTABLE")
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  get_directory_property(subdirectories DIRECTORY ${directory} SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    scanner_precompile_headers_under(${subdirectory})
  endforeach()
endfunction()
