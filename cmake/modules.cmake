# One static library per folder of the layout, and one test program per module.
#
#   bancos_module(<folder> [PORTABLE] [DEPS <folder>...] [LOCK <name>...] [SHARDS <n>])
#
# The library target is the folder's last name (platform/xbase -> xbase). Its sources are the
# folder's *.cpp files (a folder without sources yet gives an interface library), headers are
# included from the tree's root ("platform/xbase/value.h"). Windows-only sources of a portable
# module end in _win32.cpp, POSIX-only ones in _posix.cpp.
# DEPS: the modules whose headers the folder and its tests include, directly or through their
# own DEPS; the layering test fails on any other project include.
# Tests: tests/<folder>/*.cpp make the program test_<name>, registered with CTest; a
# tests/<folder>/CMakeLists.txt, when present, is added too for extra targets (test DLLs,
# helper programs) and may set properties on test_<name>. LOCK names what the tests share with
# other modules' tests; tests holding one name never run at the same time. LOCK desktop is the
# Wine desktop (its cursor, active window and focus): such a test takes one of its build's
# desktop lanes (scripts/arch.sh) and holds it alone while it runs. SHARDS splits a long test
# program into n CTest entries <name>.1 ... <name>.n, each running its share of the cases
# (GoogleTest's sharding), so that its parts run on several lanes at once.

function(bancos_target_name folder out)
  get_filename_component(name ${folder} NAME)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Records a folder's declared dependencies for the layering test (tests/layering), which checks
# every project include against them; bancos_write_layers writes them all into one file.
function(bancos_declare_layer folder)
  string(JOIN " " line ${folder} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY BANCOS_LAYERS "${line}")
endfunction()

# One line a folder: "<folder> <dep>...", in the order they were declared.
function(bancos_write_layers file)
  get_property(layers GLOBAL PROPERTY BANCOS_LAYERS)
  string(JOIN "\n" content ${layers})
  file(GENERATE OUTPUT ${file} CONTENT "${content}\n")
endfunction()

# What a test holds while it runs: a desktop lane for LOCK desktop, the named lock for any other.
function(bancos_test_locks test)
  set(locks ${ARGN})
  if("desktop" IN_LIST locks)
    list(REMOVE_ITEM locks desktop)
    set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS "desktop:1")
  endif()
  if(locks)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()

function(bancos_module folder)
  cmake_parse_arguments(M "PORTABLE" "SHARDS" "DEPS;LOCK" ${ARGN})
  # Both builds know every module, so that either can check the layering of the whole tree.
  bancos_declare_layer(${folder} ${M_DEPS})
  if(NOT BANCOS_WINDOWS AND NOT M_PORTABLE)
    return()
  endif()
  bancos_target_name(${folder} name)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(BANCOS_WINDOWS)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()

  set(deps)
  foreach(dep ${M_DEPS})
    bancos_target_name(${dep} dep_name)
    list(APPEND deps ${dep_name})
  endforeach()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${deps})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${deps})
  endif()
  if(BANCOS_WINDOWS AND EXISTS ${CMAKE_SOURCE_DIR}/${folder}/libs.cmake)
    include(${CMAKE_SOURCE_DIR}/${folder}/libs.cmake)   # system libraries the module links
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(BANCOS_WINDOWS)
    list(FILTER tests EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER tests EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  if(tests)
    add_executable(test_${name} ${tests})
    target_link_libraries(test_${name} PRIVATE ${name} testsupport GTest::gmock GTest::gtest_main)
    if(BANCOS_WINDOWS)
      target_link_options(test_${name} PRIVATE -mconsole)
    endif()
    set(entries ${name})
    if(M_SHARDS AND BANCOS_WINDOWS)
      set(entries)
      foreach(shard RANGE 1 ${M_SHARDS})
        math(EXPR index "${shard} - 1")
        add_test(NAME ${name}.${shard} COMMAND test_${name} --gtest_color=no)
        set_tests_properties(${name}.${shard} PROPERTIES
                             ENVIRONMENT "GTEST_TOTAL_SHARDS=${M_SHARDS};GTEST_SHARD_INDEX=${index}")
        list(APPEND entries ${name}.${shard})
      endforeach()
    else()
      add_test(NAME ${name} COMMAND test_${name} --gtest_color=no)
    endif()
    foreach(entry ${entries})
      set_tests_properties(${entry} PROPERTIES TIMEOUT 600 LABELS "${folder}")
      bancos_test_locks(${entry} ${M_LOCK})
    endforeach()
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/${folder}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/tests/${folder} ${CMAKE_BINARY_DIR}/tests/${folder})
  endif()
endfunction()

# The program whose entry lives in <folder>: it links the modules after DEPS, and its folder's
# includes are checked against them as a module's are.
#
#   bancos_program(<target> <folder> DEPS <folder>...)
function(bancos_program target folder)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  bancos_declare_layer(${folder} ${P_DEPS})
  if(TARGET ${target})
    foreach(dep ${P_DEPS})
      bancos_target_name(${dep} dep_name)
      target_link_libraries(${target} PRIVATE ${dep_name})
    endforeach()
  endif()
endfunction()
