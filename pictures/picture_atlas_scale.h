#pragma once

// The scale of the user-picture atlas for a screen of screenHeight pixels, within the largest
// texture that the current OpenGL context takes. Call it on the drawing thread, with the
// context current.
int pictureAtlasScaleForContext(int screenHeight);
