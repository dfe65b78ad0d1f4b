# Installs the build into a fresh prefix and checks that every program the suite ships is there.
# Usage: cmake -DBUILD_DIR=... -DPREFIX=... -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(program slidemere ostrel ravelin)
  if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "the installation lacks bin/${program}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
