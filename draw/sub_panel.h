#pragma once

#include <algorithm>
#include <string>

#include "draw/panel.h"

namespace ordavex {

// A rectangle of another panel seen as a panel of its own, so that a frame can map its world
// onto part of a picture (one plot among several stacked in one figure). Shapes are moved into
// the rectangle and their corners kept within it, so that nothing spills over a neighbour.
// Refresh and SaveToFile go to the whole panel.
class SubPanel final : public Panel {
 public:
  SubPanel() = default;
  SubPanel(Panel* parent, int left, int top, int width, int height)
      : parent_(parent), left_(left), top_(top), width_(width), height_(height) {}

  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }
  void SetPenColour(Colour c) override { parent_->SetPenColour(c); }
  void SetPenWidth(int w) override { parent_->SetPenWidth(w); }
  void SetPenStyle(int style) override { parent_->SetPenStyle(style); }
  void SetBrushColour(Colour c) override { parent_->SetBrushColour(c); }
  void SetBrushStyle(int style) override { parent_->SetBrushStyle(style); }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    parent_->Rectangle(X(x1), Y(y1), X(x2), Y(y2));
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    parent_->Ellipse(X(x1), Y(y1), X(x2), Y(y2));
  }
  void MoveTo(int x, int y) override { parent_->MoveTo(X(x), Y(y)); }
  void LineTo(int x, int y) override { parent_->LineTo(X(x), Y(y)); }
  void Refresh() override { parent_->Refresh(); }
  SaveResult SaveToFile(const std::string& fileName) override {
    return parent_->SaveToFile(fileName);
  }

 private:
  int X(int x) const { return left_ + std::clamp(x, 0, width_); }
  int Y(int y) const { return top_ + std::clamp(y, 0, height_); }

  Panel* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ordavex
