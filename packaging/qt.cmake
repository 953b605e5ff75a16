# The Qt image plugins' packages, one for each Qt the build has a plugin for:
# qt5-image-formats-plugin-texturen and qt6-image-formats-plugin-texturen, named
# as Debian names the stock ones, each with its plugin alone and depending on the
# library's package. Their maintainer scripts divert the stock TGA plugins of
# that Qt (qt-preinst.in, qt-postrm.in say why). Included from CMakeLists.txt,
# after the texturen package and before CPack.
if(NOT TEXTUREN_QT_MAJORS)
  return()
endif()

# The stock plugins that read TGA: Qt's own (qt5-image-formats-plugins,
# qt6-image-formats-plugins) and KDE's (kimageformat-plugins, and its Qt 6 form).
set(stock_plugins_of_qt5 libqtga.so kimg_tga.so)
set(stock_plugins_of_qt6 libqtga.so kimg_tga.so)
foreach(major IN LISTS TEXTUREN_QT_MAJORS)
  set(component qt${major})
  string(TOUPPER ${component} COMPONENT)
  set(package qt${major}-image-formats-plugin-texturen)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_DEPENDS "texturen (= ${PROJECT_VERSION}-${debian_revision})")
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SUGGESTS "")
  set(CPACK_DEBIAN_${COMPONENT}_DESCRIPTION "TGA reader for Qt ${major} programs: an image plugin, from texturen
Reads every TGA file (colour-mapped, true-colour and grey-scale, uncompressed
or run-length encoded, any origin, 15- to 32-bit, TGA 2.0 alpha) in Qt ${major}
programs: image viewers, and the thumbnails of KDE's file manager. Writes
them too: run-length encoded with QImageWriter's compression, the ID field
from the description, colour-mapped or grey as the subtype asks.
.
It takes the place of the TGA plugins of qt${major}-image-formats-plugins and
kimageformat-plugins, which it moves aside while it is installed.")
  # Debian's documents of every package: the copyright file and the changelog.
  install(FILES copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  if(TEXTUREN_DEBIAN_PACKAGE)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
      COMPONENT ${component})
  endif()
  set(stock "")
  foreach(name IN LISTS stock_plugins_of_qt${major})
    list(APPEND stock ${CMAKE_INSTALL_PREFIX}/${TEXTUREN_QT${major}_PLUGIN_DIR}/${name})
  endforeach()
  list(JOIN stock " " STOCK_PLUGINS)
  # Beside the imageformats folder, where no Qt looks for plugins.
  get_filename_component(plugins_root ${CMAKE_INSTALL_PREFIX}/${TEXTUREN_QT${major}_PLUGIN_DIR} DIRECTORY)
  set(DIVERTED_DIR ${plugins_root}/texturen-diverted)
  set(PACKAGE ${package})
  set(scripts ${CMAKE_CURRENT_BINARY_DIR}/${component})
  configure_file(qt-preinst.in ${scripts}/preinst @ONLY)
  configure_file(qt-postrm.in ${scripts}/postrm @ONLY)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_CONTROL_EXTRA ${scripts}/preinst ${scripts}/postrm)
endforeach()
