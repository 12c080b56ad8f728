#pragma once

#include <QImage>
#include <QWidget>

class QPaintEvent;

namespace ordavex {

// A picture panel on screen: paints the picture it is given (the panel's raster at its latest
// refresh) and nothing else.
class PanelView : public QWidget {
  Q_OBJECT
 public:
  PanelView(int width, int height, QWidget* parent);

  const QImage& Image() const { return image_; }
  // Shows the picture at the next paint.
  void SetImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

}  // namespace ordavex
