# The on-board Ethernet switch: the switch model and its Kj3p variant
# (through the microcode), the VSC console driver, the Kj4 variant over the
# console and the switch firmware download. Included by the network
# management library's list file; builds into NetworkManagement when that
# target exists, else into a library of its own.
set(qrv_switch_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB qrv_switch_sources CONFIGURE_DEPENDS ${qrv_switch_dir}/Sources/*.cpp)
set(qrv_switch_libs MicrocodeInterface DeviceAccess SysLog Utility)
if(TARGET NetworkManagement)
  target_sources(NetworkManagement PRIVATE ${qrv_switch_sources})
  target_include_directories(NetworkManagement PUBLIC ${qrv_switch_dir}/include)
  target_link_libraries(NetworkManagement PUBLIC ${qrv_switch_libs})
  set(qrv_switch_target NetworkManagement)
else()
  qrv_library(NetworkSwitch APPCORE
    SOURCES ${qrv_switch_sources}
    PUBLIC_INCLUDE ${qrv_switch_dir}/include
    LIBS ${qrv_switch_libs})
  set(qrv_switch_target NetworkSwitch)
endif()

file(GLOB qrv_switch_tests CONFIGURE_DEPENDS ${qrv_switch_dir}/Tests/*.cpp)
qrv_test(SwitchTests SOURCES ${qrv_switch_tests}
  LIBS ${qrv_switch_target} SimBoard SimMicrocodeToolbox SwitchConsoleSim MicrocodeSerializer TIMEOUT 300)
if(TARGET SwitchTests)
  target_include_directories(SwitchTests PRIVATE
    ${PROJECT_SOURCE_DIR}/Libs/HwOsManager/Driver/Tests
    ${PROJECT_SOURCE_DIR}/Libs/HwOsManager/Driver/BrzDrv/Tests)
endif()

file(GLOB qrv_switch_fuzzers CONFIGURE_DEPENDS ${qrv_switch_dir}/Fuzz/*.cpp)
foreach(src IN LISTS qrv_switch_fuzzers)
  get_filename_component(name ${src} NAME_WE)
  qrv_fuzz(${name} SOURCES ${src} LIBS ${qrv_switch_target})
endforeach()
