# The third-party pieces of a Windows build (scripts/windows-build.sh lays them out in TARVO_WINDOWS_DEPS):
#   include/  asio, nlohmann, pcap headers and simdjson's source tree headers, alone in a folder so that
#             Linux's own system headers never stand in for mingw-w64's;
#   simdjson/ simdjson's source (src/simdjson.cpp), compiled here: Debian ships no Windows library of it.
# libsodium and libpcap are not linked: passwords go through DPAPI and wpcap.dll is loaded at run time.
set(TARVO_WINDOWS_DEPS "" CACHE PATH "Folder of the third-party headers and sources for a Windows build")
if(NOT IS_DIRECTORY "${TARVO_WINDOWS_DEPS}/include")
  message(FATAL_ERROR "A Windows build needs TARVO_WINDOWS_DEPS (see scripts/windows-build.sh)")
endif()
include_directories(SYSTEM ${TARVO_WINDOWS_DEPS}/include)
set(PCAP_INCLUDE_DIR ${TARVO_WINDOWS_DEPS}/include CACHE PATH "")

add_library(tarvo_simdjson STATIC ${TARVO_WINDOWS_DEPS}/simdjson/src/simdjson.cpp)
target_include_directories(tarvo_simdjson SYSTEM PUBLIC ${TARVO_WINDOWS_DEPS}/simdjson/include
                           PRIVATE ${TARVO_WINDOWS_DEPS}/simdjson/src)
set_target_properties(tarvo_simdjson PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
add_library(simdjson::simdjson ALIAS tarvo_simdjson)

add_library(tarvo_nlohmann INTERFACE)
add_library(nlohmann_json::nlohmann_json ALIAS tarvo_nlohmann)

# Windows 10 API level, as Qt's own Windows builds.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)
