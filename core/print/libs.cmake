# System libraries of printing: drawing, metafiles and the spooler.
target_link_libraries(print PUBLIC user32 gdi32 winspool)
