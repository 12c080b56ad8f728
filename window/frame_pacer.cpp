#include "window/frame_pacer.h"

#include <utility>

namespace ordavex {

FramePacer::FramePacer(std::chrono::milliseconds frame, std::function<void()> show, QObject* parent)
    : QObject(parent), frame_(frame), show_(std::move(show)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &FramePacer::Show);
}

void FramePacer::Request() {
  pending_ = true;
  if (timer_.isActive()) {
    return;
  }
  const qint64 since = sinceShown_.isValid() ? sinceShown_.elapsed() : frame_.count();
  if (since >= frame_.count()) {
    Show();
    return;
  }
  timer_.start(static_cast<int>(frame_.count() - since));
}

void FramePacer::Flush() {
  if (pending_) {
    Show();
  }
}

void FramePacer::Show() {
  timer_.stop();
  pending_ = false;
  sinceShown_.restart();
  show_();
}

}  // namespace ordavex
