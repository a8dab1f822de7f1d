# The content loader parses with simdjson (comments are blanked out first; RapidJSON locates
# syntax errors by line and column).
find_package(simdjson REQUIRED)
target_link_libraries(keyhole_engine PUBLIC simdjson::simdjson)
