# System libraries of the framework: the clipboard, shell folders and versions of the helper protocol.
target_link_libraries(framework PUBLIC user32 gdi32 shell32)
