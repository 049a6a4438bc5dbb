# Which module's headers each module may include. Run at every build (cmake -P), so an include
# that crosses a layer fails the build the moment it is written, not when someone notices.
#
#   platform  <- imaging, metadata  <- skins  <- engine  <- settings  <- cli, ui
#
# settings sits above the engine: the store's schema is the engine's option field table and
# what it saves is the engine's option record, so putting it below would mean a second schema.
cmake_minimum_required(VERSION 3.20)

set(km_allowed_platform platform)
set(km_allowed_imaging  imaging platform)
set(km_allowed_metadata metadata platform)
set(km_allowed_skins    skins imaging platform)
set(km_allowed_engine   engine imaging metadata skins platform)
set(km_allowed_settings settings engine platform)
set(km_allowed_cli      cli settings engine metadata skins platform)
set(km_allowed_ui       ui settings engine imaging metadata skins platform)

set(km_modules platform imaging metadata skins engine settings cli ui)
set(km_faults "")
foreach(module ${km_modules})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/src/${module}/*.h" "${SOURCE_DIR}/src/${module}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" target "${line}")
      if(NOT target IN_LIST km_modules)
        continue()
      endif()
      if(NOT target IN_LIST km_allowed_${module})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND km_faults "  ${shown}: ${module} may not include ${target}/ (${line})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(km_faults)
  message(FATAL_ERROR "Includes across the module layers:\n${km_faults}")
endif()
