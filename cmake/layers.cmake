# SPDX-License-Identifier: MIT
# Each folder of src/ is a layer and a static library. A layer's headers are reachable only
# through its own include root, a directory in the build tree that holds just one link, named
# after the layer, to the layer's folder. A target therefore sees the headers of the layers it
# links and of none other: an include that points up the tree is a build error.
#
#   flip_layer(<name> SOURCES <files...> [DEPENDS <layers...>])
#
# makes the library flip_<name> from src/<name>/, linked PUBLIC to flip_<dep> for each layer
# below it. Every layer is C++23, and so is every target that links one.
function(flip_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  add_library(flip_${name} STATIC ${arg_SOURCES})
  target_include_directories(flip_${name} PUBLIC ${root})
  target_compile_features(flip_${name} PUBLIC cxx_std_23)
  target_link_libraries(flip_${name} PUBLIC flip_warnings)
  foreach(dep IN LISTS arg_DEPENDS)
    target_link_libraries(flip_${name} PUBLIC flip_${dep})
  endforeach()
endfunction()
