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
  // Shows the picture: painted at once when `now`, else at the next paint (where several pictures
  // given in between are only the last one).
  void SetImage(const QImage& image, bool now = false);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

}  // namespace ordavex
