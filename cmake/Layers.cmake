# The build targets as the layering check reads them (cmake/layers.txt):
# one line per library or program of the project outside tests/ and bench/,
#   name <TAB> source directory <TAB> sources <TAB> link libraries
# with the lists separated by ';', written when the build is generated.
#
#   layers_targets_file(${CMAKE_BINARY_DIR}/layers_targets.txt)

# project_targets(dir out): the libraries and programs defined in `dir` and
# below it, outside tests/ and bench/.
function(project_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  set(found "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${t})
    endif()
  endforeach()
  foreach(d IN LISTS subdirs)
    if(NOT d MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      project_targets(${d} sub)
      list(APPEND found ${sub})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(layers_targets_file output)
  project_targets(${PROJECT_SOURCE_DIR} targets)
  set(content "")
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    string(APPEND content "${t}\t${dir}\t$<TARGET_PROPERTY:${t},SOURCES>\t$<TARGET_PROPERTY:${t},LINK_LIBRARIES>\n")
  endforeach()
  file(GENERATE OUTPUT ${output} CONTENT "${content}")
endfunction()
