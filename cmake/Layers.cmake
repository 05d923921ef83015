# The program's layers as libraries. Each layer's sources are included as "folder/name.h"
# from an include root of its own that holds that one folder, and a library sees only the
# roots of the layers it links: an include of a higher layer is a build error, not a habit.
#
#   kvd_layer_library(kvdtransfer transfer)
#   target_link_libraries(kvdtransfer PUBLIC kvdgpslog kvddevicelink)
function(kvd_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

function(kvd_layer_library target folder)
  add_library(${target} STATIC)
  kvd_include_root(${target} ${folder})
  kvd_strict_warnings(${target})
endfunction()
