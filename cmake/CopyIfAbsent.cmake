# cmake -DSOURCE=<file> -DTARGET=<file> -P CopyIfAbsent.cmake
# Puts a default user file in place; once there it is the player's, and a
# rebuild leaves it alone.
if(NOT EXISTS "${TARGET}")
  file(COPY_FILE "${SOURCE}" "${TARGET}")
endif()
