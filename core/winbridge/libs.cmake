# System libraries behind the Win32 wrappers.
target_link_libraries(winbridge PUBLIC user32 gdi32 comdlg32 winspool shell32)
