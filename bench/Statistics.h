#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The value below which fraction `q` of the samples lie (nearest rank).
inline double Percentil(std::vector<double> muestras, double q) {
    if (muestras.empty()) return 0;
    std::sort(muestras.begin(), muestras.end());
    const auto rango = static_cast<std::size_t>(q * static_cast<double>(muestras.size() - 1) + 0.5);
    return muestras[std::min(rango, muestras.size() - 1)];
}

inline double Maximo(const std::vector<double>& muestras) {
    return muestras.empty() ? 0 : *std::max_element(muestras.begin(), muestras.end());
}

// One figure over several runs: the median and the range of the runs.
struct Resumen {
    double mediana, minimo, maximo;
};

inline Resumen Resumir(const std::vector<double>& corridas) {
    if (corridas.empty()) return {0, 0, 0};
    return {Percentil(corridas, 0.5), *std::min_element(corridas.begin(), corridas.end()),
            *std::max_element(corridas.begin(), corridas.end())};
}
