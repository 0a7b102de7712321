# The Windows programs' resources (make windows): the icon, the manifest Windows reads before a
# program starts, and the version information Explorer shows in a file's properties. The
# installer takes the same names.
set(KARVO_PRODUCT "Karvo Editor")
set(KARVO_COMPANY "Karvo Editor developers")
set(KARVO_COPYRIGHT "Copyright (C) 2026 Karvo Editor developers")
set(KARVO_PROJECT_URL "https://github.com/karvo/KarvoEditor")

# karvo_windows_resources(TARGET DESCRIPTION text [COMMON_CONTROLS]): the resources of the
# program TARGET, whose FileDescription is `text`. COMMON_CONTROLS asks for version 6 of
# Windows' common controls (the look of message boxes and dialogs of the present Windows).
function(karvo_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "COMMON_CONTROLS" "DESCRIPTION" "")
  string(REGEX REPLACE "\\.[^.]*$" "" KARVO_APP_ID_PREFIX ${KARVO_APP_ID})
  set(KARVO_PROGRAM ${target})
  set(KARVO_DESCRIPTION ${ARG_DESCRIPTION})
  set(KARVO_ICON ${PROJECT_SOURCE_DIR}/assets/icon.ico)
  set(KARVO_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest)
  set(KARVO_MANIFEST_DEPENDENCIES "")
  if(ARG_COMMON_CONTROLS)
    string(CONCAT KARVO_MANIFEST_DEPENDENCIES
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
      "version=\"6.0.0.0\"\n"
      "                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" "
      "language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>\n")
  endif()
  set(templates ${PROJECT_SOURCE_DIR}/packaging/windows)
  configure_file(${templates}/program.exe.manifest.in ${KARVO_MANIFEST} @ONLY)
  configure_file(${templates}/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # windres reads the icon and the manifest: a change to either makes the resources anew.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${KARVO_ICON};${KARVO_MANIFEST}")
endfunction()
