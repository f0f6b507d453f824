#pragma once

// How many rendering threads Mesa's llvmpipe is given when the user has not chosen, for frames
// of `pixels` pixels (everything the saver draws for one moment: all its surfaces together) on
// `cores` cores: the fewest that still hold 50 frames a second with room to spare, as
// tools/thread-table.sh measured them. llvmpipe's own default is one per core, and for a
// saver's frames those threads spend more time handing tiles to each other and spinning than
// drawing; 0 draws in the calling thread.
int softwareRendererThreads(long long pixels, int cores);

// The cores this process may run on (its affinity), at least 1.
int availableCores();

// Sets LP_NUM_THREADS to softwareRendererThreads(pixels, availableCores()) unless the user
// set it, even to nothing: a user's own setting always wins. Called again for a new GL
// display, it sets the count for the new size. Call it before the first GL, GLX
// or EGL call, since llvmpipe reads the variable when a display's GL screen is made.
void limitSoftwareRendererThreads(long long pixels);

// Whether frames of `pixels` call for more threads than limitSoftwareRendererThreads gave;
// never when the user chose them.
bool softwareRendererNeedsMoreThreads(long long pixels);
