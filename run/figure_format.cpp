#include "run/figure_format.h"

namespace ordavex {

bool ParseFigureFormat(const std::string& name, FigureFormat& format) {
  if (name == "bmp") {
    format = FigureFormat::kBmp;
  } else if (name == "png") {
    format = FigureFormat::kPng;
  } else if (name == "svg") {
    format = FigureFormat::kSvg;
  } else {
    return false;
  }
  return true;
}

std::string FigureExtension(FigureFormat format) {
  switch (format) {
    case FigureFormat::kPng:
      return ".png";
    case FigureFormat::kSvg:
      return ".svg";
    case FigureFormat::kBmp:
      break;
  }
  return ".bmp";
}

}  // namespace ordavex
