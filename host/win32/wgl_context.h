#pragma once

#include <windows.h>

enum class PixelFormatResult { Set, ChooseFailed, SetFailed };

// Gives the device context the saver's double-buffered RGBA format: 32 colour bits and no depth,
// stencil, alpha or accumulation buffer.
PixelFormatResult setSaverPixelFormat(HDC deviceContext);

// Creates an OpenGL context for the device context and makes it current. Neither step is
// checked: without a context the frames simply draw nothing.
HGLRC createCurrentContext(HDC deviceContext);

// Makes no context current, gives the device context back, then deletes the OpenGL context.
void releaseContext(HWND window, HDC deviceContext, HGLRC context);
