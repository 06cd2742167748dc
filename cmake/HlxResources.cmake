# Program resources linked in at build time.
#
#   hlx520_embed_resources(<target> TYPE <type> ID <id> FILE <file> [SCRAMBLE])
#
# Packs <file> into a generated source compiled into <target>; at run time the program finds the bytes
# with res::FindResource(<type>, <id>). SCRAMBLE stores them scrambled with the build's keys
# (HLX520_SCRAMBLE_KEY, HLX520_SCRAMBLE_STEP). <target> may be an executable or an OBJECT library that
# executables link; a static library would let the linker drop the unreferenced registration.
function(hlx520_embed_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "SCRAMBLE" "TYPE;ID;FILE" "")
  if(NOT ARG_TYPE OR NOT ARG_ID OR NOT ARG_FILE OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "hlx520_embed_resources(${target} TYPE <type> ID <id> FILE <file> [SCRAMBLE])")
  endif()
  if(NOT ARG_ID MATCHES "^[0-9]+$" OR NOT ARG_TYPE MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "hlx520_embed_resources: TYPE must be a plain name and ID a number")
  endif()
  get_filename_component(file "${ARG_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/resources_gen/${target}_${ARG_TYPE}_${ARG_ID}.cpp")
  set(scramble "")
  if(ARG_SCRAMBLE)
    set(scramble --scramble)
  endif()
  add_custom_command(
    OUTPUT "${source}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/resources_gen"
    COMMAND hlx520-resource-pack --type ${ARG_TYPE} --id ${ARG_ID} --in "${file}" --out "${source}" ${scramble}
    DEPENDS hlx520-resource-pack "${file}"
    COMMENT "Embedding ${ARG_TYPE} ${ARG_ID} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}")
  target_link_libraries(${target} PUBLIC hlx_resources)
endfunction()
