#pragma once

#include <QBrush>
#include <QImage>
#include <QPen>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "draw/panel.h"

namespace ordavex {

// A picture panel backed by a QImage of the panel's client size, white until drawn on. Refresh()
// calls the refresh callback (the window connects it to an immediate repaint; headless it does
// nothing).
class QtPanel final : public Panel {
 public:
  QtPanel(int width, int height);

  const QImage& Image() const { return image_; }
  void SetRefreshCallback(std::function<void()> callback) { refresh_ = std::move(callback); }

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetPenColour(Colour c) override;
  void SetPenWidth(int w) override;
  void SetPenStyle(int style) override;
  void SetBrushColour(Colour c) override;
  void SetBrushStyle(int style) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Refresh() override;
  bool SaveToFile(const std::string& fileName) override;

 private:
  // The brush shapes are filled with; none for a hollow brush.
  std::optional<QBrush> Fill() const;

  QImage image_;
  std::function<void()> refresh_;
  // Canvas state kept between calls.
  Colour penColour_ = kBlack;
  int penWidth_ = 1;
  int penStyle_ = kSolid;
  Colour brushColour_ = kWhite;
  int brushStyle_ = kSolid;
  int penX_ = 0;
  int penY_ = 0;
  // Position in the dash pattern of the next LineTo; MoveTo starts it again.
  std::int64_t dashStart_ = 0;
};

// 0x00BBGGRR to a Qt colour.
QColor ToQColor(Colour c);

}  // namespace ordavex
