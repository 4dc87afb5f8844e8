# Every include points down. Each folder of the program may include its own headers and those
# of the folders listed after it, nothing else; a quoted include of a folder not allowed here
# fails the check with the file, the line and the include. Run as
#   cmake -DSOURCE_DIR=<top of the repository> -P check-layers.cmake

# The floors, from the bottom up. A folder's name is matched against the longest one listed.
set(allowed_data            data)
set(allowed_pictures        pictures data)
set(allowed_ui              ui data)
set(allowed_exchange        exchange data)
set(allowed_reports         reports pictures data)
set(allowed_reports/preview reports/preview reports pictures ui data)
set(allowed_reports/designer reports/designer reports/preview reports pictures ui data)
set(allowed_reports/windows reports/windows reports/designer reports/preview reports pictures ui
                            data)
set(allowed_tools           tools exchange ui data)
set(allowed_settings        settings pictures ui data)
set(allowed_about           about ui data)
set(allowed_automation      automation)
set(allowed_dbtool          dbtool reports exchange pictures data)
set(allowed_main            main about automation dbtool reports/windows reports/designer
                            reports/preview reports settings tools exchange pictures ui data)
set(folders data pictures ui exchange reports reports/preview reports/designer reports/windows tools
            settings about automation dbtool main)

# The folder of a path relative to the top: the longest listed folder it lies in.
function(folder_of path out)
  set(best "")
  foreach(folder ${folders})
    string(LENGTH "${folder}" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    string(LENGTH "${best}" best_length)
    if(head STREQUAL folder AND path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(faults 0)
foreach(folder ${folders})
  file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source ${sources})
    folder_of(${source} own)
    if(NOT own STREQUAL folder)
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      if(NOT included MATCHES "/")
        continue() # beside the including file
      endif()
      folder_of(${included} target)
      if(target STREQUAL "")
        continue() # not a folder of the program (generated files, Qt)
      endif()
      list(FIND allowed_${folder} ${target} at)
      if(at EQUAL -1)
        message(SEND_ERROR "${source}: includes \"${included}\": ${folder}/ may not use ${target}/")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) point up or sideways")
endif()
message(STATUS "Every include points down")
