# The page-client end-to-end suite: its host program and its page set, whose scripts bundle
# the web front end's real native modules. Included by the GTK backend's CMakeLists, which
# provides orvane_gtk and BRIDGE_DIR (with its esbuild and tsc).
set(ORVANE_E2E_CLIENT_DIR ${CMAKE_SOURCE_DIR}/tests/e2e/client)
set(ORVANE_E2E_CLIENT_PAGES ${CMAKE_BINARY_DIR}/e2e-client/pages)

add_executable(orvane-e2e-client-host ${ORVANE_E2E_CLIENT_DIR}/client_host.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/folder_page_source.cpp)
target_include_directories(orvane-e2e-client-host PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(orvane-e2e-client-host PRIVATE orvane_gtk)
set_target_properties(orvane-e2e-client-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

file(GLOB ORVANE_E2E_CLIENT_SCRIPTS CONFIGURE_DEPENDS
  ${ORVANE_E2E_CLIENT_DIR}/*.ts ${CMAKE_SOURCE_DIR}/web/src/native/*.ts
  ${CMAKE_SOURCE_DIR}/web/src/notes/*.ts ${BRIDGE_DIR}/src/*.ts)
list(FILTER ORVANE_E2E_CLIENT_SCRIPTS EXCLUDE REGEX "\\.test\\.ts$")
file(GLOB ORVANE_E2E_CLIENT_HTML CONFIGURE_DEPENDS ${ORVANE_E2E_CLIENT_DIR}/pages/*.html)
set(ORVANE_E2E_CLIENT_BUNDLES ${ORVANE_E2E_CLIENT_PAGES}/main.js ${ORVANE_E2E_CLIENT_PAGES}/second.js)
add_custom_command(
  OUTPUT ${ORVANE_E2E_CLIENT_BUNDLES}
  COMMAND ${BRIDGE_DIR}/node_modules/.bin/tsc --noEmit -p ${ORVANE_E2E_CLIENT_DIR}/tsconfig.json
  COMMAND ${BRIDGE_DIR}/node_modules/.bin/esbuild ${ORVANE_E2E_CLIENT_DIR}/main.ts
          ${ORVANE_E2E_CLIENT_DIR}/second.ts --bundle --format=iife --target=es2020
          --log-level=warning --outdir=${ORVANE_E2E_CLIENT_PAGES}
  COMMAND ${CMAKE_COMMAND} -E copy ${ORVANE_E2E_CLIENT_HTML} ${ORVANE_E2E_CLIENT_PAGES}
  DEPENDS ${ORVANE_E2E_CLIENT_SCRIPTS} ${ORVANE_E2E_CLIENT_HTML} ${ORVANE_E2E_CLIENT_DIR}/tsconfig.json
  WORKING_DIRECTORY ${ORVANE_E2E_CLIENT_DIR}
  COMMENT "Bundling the page-client end-to-end pages (web/src/native)")
add_custom_target(orvane_e2e_client_pages ALL DEPENDS ${ORVANE_E2E_CLIENT_BUNDLES})
add_dependencies(orvane-e2e-client-host orvane_e2e_client_pages)
