#pragma once

#include <string>

namespace ordavex {

// The formats a figure is saved in.
enum class FigureFormat { kBmp, kPng, kSvg };

// "bmp", "png", "svg" to a format; false for any other name.
bool ParseFigureFormat(const std::string& name, FigureFormat& format);
// ".bmp", ".png", ".svg".
std::string FigureExtension(FigureFormat format);

}  // namespace ordavex
