# Builds ui/ with Vite and turns its output into the tabrivo_assets library:
# each file a Brotli stream pulled in with .incbin, so a multi-megabyte bundle
# costs one assembler pass, and only a change under ui/ rebuilds it.
set(TABRIVO_GEN ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${TABRIVO_GEN})
set(TABRIVO_ASSETS_CPP ${TABRIVO_GEN}/embedded_assets.cpp)

if(TABRIVO_EMBED_UI)
  find_program(NODE node REQUIRED)
  find_program(NPM npm REQUIRED)
  file(GLOB_RECURSE TABRIVO_UI_INPUTS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/ui/*.ts ${CMAKE_SOURCE_DIR}/ui/*.tsx ${CMAKE_SOURCE_DIR}/ui/*.css
    ${CMAKE_SOURCE_DIR}/ui/*.json ${CMAKE_SOURCE_DIR}/ui/*.html ${CMAKE_SOURCE_DIR}/ui/public/*)
  list(FILTER TABRIVO_UI_INPUTS EXCLUDE REGEX "/ui/(node_modules|dist|e2e)/|\\.test\\.tsx?$")
  add_custom_command(
    OUTPUT ${TABRIVO_GEN}/ui-dist.stamp
    COMMAND ${NPM} run --silent build:assets
    COMMAND ${CMAKE_COMMAND} -E touch ${TABRIVO_GEN}/ui-dist.stamp
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/ui
    DEPENDS ${TABRIVO_UI_INPUTS}
    COMMENT "Building the front-end"
    VERBATIM)
  add_custom_command(
    OUTPUT ${TABRIVO_ASSETS_CPP}
    COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs ${CMAKE_SOURCE_DIR}/ui/dist ${TABRIVO_GEN}
    DEPENDS ${TABRIVO_GEN}/ui-dist.stamp ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs
    COMMENT "Embedding the front-end"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${TABRIVO_ASSETS_CPP}
    COMMAND node ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs --empty ${TABRIVO_GEN}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/embed-assets.mjs
    VERBATIM)
endif()

add_library(tabrivo_assets STATIC ${TABRIVO_ASSETS_CPP})
target_include_directories(tabrivo_assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
