# A cross build runs its build-time tools (resource packer, sample firmware, picture drawer) from a build
# for the machine it runs on: HLX520_HOST_BUILD names that build's folder (scripts/build.sh makes ./build).
set(HLX520_HOST_BUILD "${PROJECT_SOURCE_DIR}/build" CACHE PATH "Host build whose tools a cross build runs")
foreach(tool IN ITEMS hlx520-resource-pack hlx520-sample-firmware hlx520-art)
  find_program(HLX520_HOST_${tool} ${tool} PATHS "${HLX520_HOST_BUILD}" PATH_SUFFIXES tools/resource_pack
               tools/sample_firmware resources/art NO_DEFAULT_PATH REQUIRED)
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${HLX520_HOST_${tool}}")
endforeach()
