#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace ordavex {

// Calls its show function at most once per display frame. A request a frame or more after the
// last showing shows at once; requests within a frame of it are gathered into one showing when
// the frame is over. Flush() shows what is requested at once (a run that waits or ends).
class FramePacer : public QObject {
  Q_OBJECT
 public:
  FramePacer(std::chrono::milliseconds frame, std::function<void()> show,
             QObject* parent = nullptr);

  void Request();
  // Shows now when something was requested and not shown yet; nothing otherwise.
  void Flush();
  bool Pending() const { return pending_; }

 private:
  void Show();

  std::chrono::milliseconds frame_;
  std::function<void()> show_;
  QTimer timer_;
  QElapsedTimer sinceShown_;
  bool pending_ = false;
};

}  // namespace ordavex
