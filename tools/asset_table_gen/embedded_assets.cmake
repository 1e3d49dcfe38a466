# The embedded asset table: a host tool turns the web front end's static export into a source
# file and a blob of brotli streams, compiled into orvane_core.
#
# ORVANE_WEB_OUT names the export. While it does not exist yet (a fresh clone before the web
# build), the placeholder pages under tests/fixtures/web-out-min are embedded instead, so every
# build works; the folder is globbed with CONFIGURE_DEPENDS, so its appearance re-runs the
# configuration and switches over.

set(ORVANE_WEB_OUT "${CMAKE_SOURCE_DIR}/web/out" CACHE PATH
    "The web front end's static export that becomes the embedded asset table")
set(ORVANE_WEB_FIXTURE "${CMAKE_SOURCE_DIR}/tests/fixtures/web-out-min")

file(GLOB_RECURSE ORVANE_WEB_OUT_FILES CONFIGURE_DEPENDS "${ORVANE_WEB_OUT}/*")
if(IS_DIRECTORY "${ORVANE_WEB_OUT}" AND ORVANE_WEB_OUT_FILES)
  set(ORVANE_EMBEDDED_WEB_DIR "${ORVANE_WEB_OUT}")
  set(ORVANE_EMBEDDED_WEB_FILES ${ORVANE_WEB_OUT_FILES})
else()
  message(STATUS "Web export ${ORVANE_WEB_OUT} not built yet: embedding the placeholder pages "
                 "of tests/fixtures/web-out-min")
  set(ORVANE_EMBEDDED_WEB_DIR "${ORVANE_WEB_FIXTURE}")
  file(GLOB_RECURSE ORVANE_EMBEDDED_WEB_FILES CONFIGURE_DEPENDS "${ORVANE_WEB_FIXTURE}/*")
endif()

file(GLOB ORVANE_ASSET_BUILDER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/asset_table_gen/*.cpp)
list(FILTER ORVANE_ASSET_BUILDER_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(orvane_asset_builder STATIC ${ORVANE_ASSET_BUILDER_SOURCES})
target_include_directories(orvane_asset_builder PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(orvane_asset_builder PUBLIC Boost::json Threads::Threads OpenSSL::Crypto
  PkgConfig::ORVANE_BROTLI_ENC)

add_executable(asset_table_gen ${CMAKE_SOURCE_DIR}/tools/asset_table_gen/main.cpp)
target_link_libraries(asset_table_gen PRIVATE orvane_asset_builder)

set(ORVANE_ASSETS_GEN_DIR "${CMAKE_BINARY_DIR}/generated")
set(ORVANE_ASSETS_SOURCE "${ORVANE_ASSETS_GEN_DIR}/embedded_asset_table.cpp")
set(ORVANE_ASSETS_BLOB "${ORVANE_ASSETS_GEN_DIR}/embedded_asset_table.bin")
file(MAKE_DIRECTORY "${ORVANE_ASSETS_GEN_DIR}")
add_custom_command(
  OUTPUT "${ORVANE_ASSETS_SOURCE}" "${ORVANE_ASSETS_BLOB}"
  COMMAND asset_table_gen --input "${ORVANE_EMBEDDED_WEB_DIR}" --source "${ORVANE_ASSETS_SOURCE}"
          --blob "${ORVANE_ASSETS_BLOB}" --jobs 4
  DEPENDS asset_table_gen ${ORVANE_EMBEDDED_WEB_FILES}
  COMMENT "Embedding the web front end from ${ORVANE_EMBEDDED_WEB_DIR}"
  VERBATIM)
# .incbin is invisible to the compiler's dependency scan: name the blob, and let the
# assembler find it by its bare name.
set_source_files_properties("${ORVANE_ASSETS_SOURCE}" PROPERTIES
  GENERATED TRUE
  OBJECT_DEPENDS "${ORVANE_ASSETS_BLOB}"
  COMPILE_OPTIONS "-Wa,-I${ORVANE_ASSETS_GEN_DIR}")
target_sources(orvane_core PRIVATE "${ORVANE_ASSETS_SOURCE}")
# A step that produces the export in the same build orders itself before this one with
# add_dependencies(orvane_embedded_assets <its target>).
add_custom_target(orvane_embedded_assets DEPENDS "${ORVANE_ASSETS_SOURCE}" "${ORVANE_ASSETS_BLOB}")
add_dependencies(orvane_core orvane_embedded_assets)
