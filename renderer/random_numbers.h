#pragma once

// r = rand() × 3.0518509e-05f, kept in double precision: for rand() = 32767 it is
// 0.99999999907, which single precision would round up to exactly 1.
double randomUnit();

// trunc(r × n) with the product in double precision, so the result stays below n.
int randomBelow(int n);
