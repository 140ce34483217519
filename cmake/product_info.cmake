# The program's name, version and descriptions as one generated header, read by the resource
# scripts of both programs (VERSIONINFO) and by the test that reads the built resources back, and
# the manifests with their assembly version filled in from the project's version.
set(VM_PRODUCT_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/product_info.h.in ${VM_PRODUCT_DIR}/product_info.h @ONLY)
add_library(vm_product_info INTERFACE)
target_include_directories(vm_product_info INTERFACE ${VM_PRODUCT_DIR} ${PROJECT_SOURCE_DIR})

# vm_configure_manifest(SOURCE NAME): SOURCE with its version filled in, as NAME in the generated
# folder, where windres finds it by name.
function(vm_configure_manifest source name)
  configure_file(${source} ${VM_PRODUCT_DIR}/${name} @ONLY)
endfunction()
