# cmake -DSOURCE=dir -DDESTINATION=dir -DFONTS=a.ttf|b.ttf -P copy_assets.cmake: copies the tree of SOURCE
# (when it exists) into DESTINATION and the fonts into DESTINATION/fonts. Files whose time stamps match
# are not copied again.
if(EXISTS "${SOURCE}")
  file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
endif()
string(REPLACE "|" ";" fonts "${FONTS}")
file(MAKE_DIRECTORY "${DESTINATION}/fonts")
foreach(font IN LISTS fonts)
  file(COPY "${font}" DESTINATION "${DESTINATION}/fonts")
endforeach()
