# Shared build helpers. Sources are globbed per folder so that adding a file
# needs no edit of a shared CMake list.

set(ZOLVAR_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# zv_glob_folder(OUT DIR) — the .cpp/.h of DIR itself, not of its subfolders.
function(zv_glob_folder out dir)
  file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.hpp")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zv_glob_sources(OUT DIR...) — every .cpp/.h below each DIR.
function(zv_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.hpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# zv_test(NAME name [GL] [SERIAL] [LIBS ...] [TIMEOUT s])
# One GoogleTest binary built from every .cpp in the calling folder.
# GL binaries run on the real (Xvfb) display; the others on the offscreen platform.
# SERIAL binaries hold fixed ports or other machine-wide state.
function(zv_test)
  cmake_parse_arguments(T "GL;SERIAL" "NAME;TIMEOUT" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set(target test_${T_NAME})
  add_executable(${target} ${srcs})
  zv_autogen_refresh(${target} ${srcs})
  target_link_libraries(${target} PRIVATE zv_test_main zv_client zv_editor_model zv_zollua_selftest ${T_LIBS})
  target_compile_options(${target} PRIVATE ${ZOLVAR_WARNINGS})
  if(T_GL)
    # The shared main picks the display platform at compile time, so GL
    # binaries build their own copy of it with ZV_TEST_GL set.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_compile_definitions(${target} PRIVATE ZV_TEST_GL=1)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT} LABELS "${T_NAME}")
  if(T_SERIAL)
    list(APPEND props RESOURCE_LOCK machine_ports)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${T_NAME}."
    PROPERTIES ${props})
endfunction()

# zv_autogen_refresh(TARGET FILES...) — with Ninja, moc does not rerun when a
# glob picks up a new header (its dependency file lists only the headers it saw
# before). When the globbed list changes, drop the autogen stamp so it reruns.
function(zv_autogen_refresh target)
  string(SHA1 hash "${ARGN}")
  if(NOT "${hash}" STREQUAL "${ZV_AUTOGEN_LIST_${target}}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    set(ZV_AUTOGEN_LIST_${target} "${hash}" CACHE INTERNAL "")
  endif()
endfunction()
