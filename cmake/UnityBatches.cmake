# unity_batches(target size): the target's sources compile in batches of at
# most `size` files of one folder, one translation unit per batch.  Under the
# sanitizers most of a test file's compile time goes to code every file
# makes again (GoogleTest's templates, the headers' inline functions); a
# batch makes it once.  Batches stay within a folder, whose files share
# fixtures and the names they bring in with `using namespace`.  A compiler
# error still names the file and line it is in.  A source marked
# SKIP_UNITY_BUILD_INCLUSION compiles on its own; its comment says why.
function(unity_batches target size)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    # The properties are read where the target is declared, so that the
    # function may be called from any directory.  A source with options of
    # its own compiles alone (CMake keeps it out of every batch), and takes
    # no place in one.
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(skip OR options OR NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(dir "${source}" DIRECTORY)
    get_filename_component(folder "${dir}" NAME)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${size}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
