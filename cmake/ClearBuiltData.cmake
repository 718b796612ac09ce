# cmake -DDATA=<game folder>/Data -P ClearBuiltData.cmake
# Empties the folders of Data/ that the build fills (from data/ and the
# asset generator) so that a file dropped from the sources does not live on
# in an old build folder; the player's own folders (Saves) and the files
# the game writes beside them stay.
if(NOT IS_DIRECTORY "${DATA}")
  return()
endif()
file(GLOB entries LIST_DIRECTORIES true "${DATA}/*")
foreach(entry IN LISTS entries)
  get_filename_component(name "${entry}" NAME)
  string(TOLOWER "${name}" lower)
  if(IS_DIRECTORY "${entry}" AND NOT lower STREQUAL "saves")
    file(REMOVE_RECURSE "${entry}")
  endif()
endforeach()
