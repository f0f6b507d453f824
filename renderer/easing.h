#pragma once

// Smoothstep on a progress d in [0, 1], formed as (3 − (d + d)) × d × d.
inline double easeSmoothstep(double d) {
    return (3.0 - (d + d)) * d * d;
}
