# System libraries of the framework: the clipboard, shell folders and versions of the helper
# protocol; msimg32 for the transparent bitmaps of dialogs.
target_link_libraries(framework PUBLIC user32 gdi32 shell32 msimg32)
