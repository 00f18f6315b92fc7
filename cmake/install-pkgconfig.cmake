# Run by cmake --install (the install(CODE) of the top-level CMakeLists.txt): writes corvane.pc
# from CV_PC_TEMPLATE into the pkg-config directory under the library directory. Relative
# directories are taken under the prefix of this installation, absolute ones as they are; the
# file goes under DESTDIR when one is set.
set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  string(TOLOWER ${kind} name)
  if(IS_ABSOLUTE "${CV_PC_${kind}}")
    set(pc_${name} "${CV_PC_${kind}}")
    set(full_${name} "${CV_PC_${kind}}")
  else()
    set(pc_${name} "\${prefix}/${CV_PC_${kind}}")
    set(full_${name} "${CMAKE_INSTALL_PREFIX}/${CV_PC_${kind}}")
  endif()
endforeach()
set(pc_file "${full_libdir}/pkgconfig/corvane.pc")
message(STATUS "Installing: $ENV{DESTDIR}${pc_file}")
configure_file("${CV_PC_TEMPLATE}" "$ENV{DESTDIR}${pc_file}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "$ENV{DESTDIR}${pc_file}")
