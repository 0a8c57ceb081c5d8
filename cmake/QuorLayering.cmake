# The layers of the source folders, lowest first. A folder includes only headers of its own and of
# folders below it, and a library links only libraries of lower folders, so the library graph has
# no cycle and a subsystem plugs in by registering itself with what lies below it (CONTRIBUTING.md,
# "Layers"). The include rule is checked when CMake configures and by the test "layering.SourceTree";
# the link rule when CMake configures.
set(QUOR_LAYERS platform core ecs resources scene graphics physics audio scripting ai animation ui
  engine editor tools app)

# quor_check_includes(<root> <result-var>)
# Reads every quoted include of the form "folder/..." in the .h and .cpp files of each layer
# folder below <root> and sets <result-var> to one line per include of a higher layer's folder
# ("graphics/Camera.h includes engine/Window.h"); empty when there is none. Commented-out
# includes and folders that are not layers are ignored.
function(quor_check_includes root result)
  set(found "")
  set(own_rank 0)
  foreach(folder ${QUOR_LAYERS})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root}
      ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
    list(SORT files)
    foreach(file ${files})
      file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
      foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z_]+)/([^\"]*)\".*$" "\\1;\\2" parts "${line}")
        list(GET parts 0 target)
        list(GET parts 1 rest)
        list(FIND QUOR_LAYERS ${target} target_rank)
        if(target_rank GREATER own_rank)
          list(APPEND found "${file} includes ${target}/${rest}")
        endif()
      endforeach()
    endforeach()
    math(EXPR own_rank "${own_rank} + 1")
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# quor_report_includes(<root>)
# Fails (FATAL_ERROR, listing each offending include) when a folder below <root> includes a
# folder above it.
function(quor_report_includes root)
  quor_check_includes(${root} found)
  if(found)
    list(JOIN found "\n  " lines)
    message(FATAL_ERROR "Layering check failed: a folder includes a folder above it "
      "(layers, lowest first: ${QUOR_LAYERS}):\n  ${lines}")
  endif()
endfunction()

# quor_report_library_links()
# Fails when a library made by quor_library links a library of its own or a higher layer's folder
# (the folder a library is made in is its layer).
function(quor_report_library_links)
  get_property(libraries GLOBAL PROPERTY QUOR_LIBRARIES)
  set(found "")
  foreach(library ${libraries})
    get_property(folder GLOBAL PROPERTY QUOR_LIBRARY_FOLDER_${library})
    list(FIND QUOR_LAYERS ${folder} rank)
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link ${links})
      if(link STREQUAL library OR NOT link IN_LIST libraries)
        continue()
      endif()
      get_property(link_folder GLOBAL PROPERTY QUOR_LIBRARY_FOLDER_${link})
      list(FIND QUOR_LAYERS ${link_folder} link_rank)
      if(NOT link_rank LESS rank)
        list(APPEND found "${library} (${folder}/) links ${link} (${link_folder}/)")
      endif()
    endforeach()
  endforeach()
  if(found)
    list(JOIN found "\n  " lines)
    message(FATAL_ERROR "Layering check failed: a library links one of its own or a higher layer "
      "(layers, lowest first: ${QUOR_LAYERS}):\n  ${lines}")
  endif()
endfunction()
