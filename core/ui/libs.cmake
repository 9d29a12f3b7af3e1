# System libraries of the dialog library: windows, drawing and the logon name.
target_link_libraries(ui PUBLIC user32 gdi32 advapi32)
