# System libraries of the dialog library: windows and drawing.
target_link_libraries(ui PUBLIC user32 gdi32)
