#pragma once

// How many rendering threads Mesa's llvmpipe is given on a machine of this many cores when
// the user has not chosen: its own default is one per core, and for a saver's small frames
// those threads spend more time handing tiles to each other and spinning than drawing.
int softwareRendererThreads(int cores);

// The cores this process may run on (its affinity), at least 1.
int availableCores();

// Sets LP_NUM_THREADS to softwareRendererThreads(availableCores()) unless it is set already,
// even to nothing: a user's own setting always wins. Call it before the first GL, GLX or EGL
// call, since llvmpipe reads the variable once, when the display's first GL screen is made.
void limitSoftwareRendererThreads();
