#pragma once

// The prompt stays while the user is at it and gets out of the kaleidoscope's way after: fully
// shown for kPromptShownSeconds after the last key or pointer move, then fading out over
// kPromptFadeSeconds. The next input shows it again.
constexpr double kPromptShownSeconds = 10.0;
constexpr double kPromptFadeSeconds = 1.0;

// The prompt's opacity, 0 to 1, `secondsSinceInput` after the last input. A time before the
// input (a clock that was set back) shows it; a time that is not a number hides it.
float promptOpacity(double secondsSinceInput);
