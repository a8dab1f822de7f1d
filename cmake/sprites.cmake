# The demo art is authored as SVG in content/Art and converted to PNG sprites in the build tree
# at build time (rsvg-convert, from librsvg2-bin). The toolkit adds that folder to the sprite
# folders of an engine running on the demo content, and knows it through a compile definition.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(KEYHOLE_SPRITE_DIR ${CMAKE_BINARY_DIR}/generated/sprites)
file(GLOB art_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/Art/*.svg)

set(sprite_files)
foreach(svg ${art_files})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${KEYHOLE_SPRITE_DIR}/${name}.png)
  # A picture that places others of the folder (<image href="other.svg">, such as a level's tile
  # picture made of its room) is converted again when they change; the configure step reads
  # which it places, so it runs again when the picture itself changes.
  set(placed)
  file(STRINGS ${svg} placing REGEX "href=\"[A-Za-z0-9_]+\\.svg\"")
  if(placing)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${svg})
    foreach(line ${placing})
      string(REGEX MATCHALL "href=\"[A-Za-z0-9_]+\\.svg\"" refs "${line}")
      foreach(ref ${refs})
        string(REGEX REPLACE "href=\"([A-Za-z0-9_]+\\.svg)\"" "\\1" part "${ref}")
        list(APPEND placed ${CMAKE_SOURCE_DIR}/content/Art/${part})
      endforeach()
    endforeach()
  endif()
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KEYHOLE_SPRITE_DIR}
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg} ${placed}
    COMMENT "Converting ${name}.svg to a sprite"
    VERBATIM)
  list(APPEND sprite_files ${png})
endforeach()

add_custom_target(keyhole_sprites ALL DEPENDS ${sprite_files})
add_dependencies(keyhole_toolkit keyhole_sprites)

target_compile_definitions(keyhole_toolkit PRIVATE
  KEYHOLE_GENERATED_SPRITE_DIR="${KEYHOLE_SPRITE_DIR}"
  KEYHOLE_ART_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content"
  KEYHOLE_BUNDLED_FONT_DIR="${CMAKE_SOURCE_DIR}/content/Resources/Fonts")
