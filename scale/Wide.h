#pragma once

// Products of a mass and a power of ten outgrow 64 bits; GCC and Clang (and
// mingw-w64's GCC) all have a 128-bit integer.
__extension__ using Wide = __int128;

// a / b rounded half away from zero; b > 0.
inline Wide DivideRounded(Wide a, Wide b) {
    const Wide half = b / 2;
    return a >= 0 ? (a + half) / b : -((-a + half) / b);
}

// 10^exponent; 1 for exponents below zero.
inline Wide PowerOfTen(int exponent) {
    Wide p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}
