#include "run/run_history.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace ordavex {

namespace {

constexpr std::size_t kChunkBytes = 1 << 18;

// The byte code of a call: its kind, then its integer arguments as zigzag varints.
enum class Op : std::uint8_t {
  kPenColour,
  kPenWidth,
  kPenStyle,
  kBrushColour,
  kBrushStyle,
  kRectangle,
  kEllipse,
  kMoveTo,
  kLineTo,
  kRefresh,
};

int Arguments(Op op) {
  switch (op) {
    case Op::kRectangle:
    case Op::kEllipse:
      return 4;
    case Op::kMoveTo:
    case Op::kLineTo:
      return 2;
    case Op::kRefresh:
      return 0;
    default:
      return 1;
  }
}

// At most 1 + 4 * 5 bytes.
struct Encoded {
  std::uint8_t bytes[21];
  std::size_t size = 0;
};

Encoded Encode(Op op, std::initializer_list<std::int64_t> args) {
  Encoded e;
  e.bytes[e.size++] = static_cast<std::uint8_t>(op);
  for (std::int64_t v : args) {
    auto z = static_cast<std::uint64_t>((v << 1) ^ (v >> 63));
    do {
      const auto low = static_cast<std::uint8_t>(z & 0x7Fu);
      z >>= 7;
      e.bytes[e.size++] = static_cast<std::uint8_t>(low | (z != 0 ? 0x80u : 0u));
    } while (z != 0);
  }
  return e;
}

std::int32_t ReadVarint(const std::uint8_t*& p) {
  std::uint64_t z = 0;
  int shift = 0;
  std::uint8_t byte = 0;
  do {
    byte = *p++;
    z |= static_cast<std::uint64_t>(byte & 0x7Fu) << shift;
    shift += 7;
  } while ((byte & 0x80u) != 0);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(z >> 1) ^
                                   -static_cast<std::int64_t>(z & 1u));
}

// Replays recorded calls on a panel; refreshes do nothing.
void Replay(const std::vector<std::uint8_t>& code, Panel& panel) {
  const std::uint8_t* p = code.data();
  const std::uint8_t* end = p + code.size();
  while (p < end) {
    const auto op = static_cast<Op>(*p++);
    std::int32_t a[4] = {};
    for (int i = 0; i < Arguments(op); ++i) {
      a[i] = ReadVarint(p);
    }
    switch (op) {
      case Op::kPenColour:
        panel.SetPenColour(static_cast<Colour>(a[0]));
        break;
      case Op::kPenWidth:
        panel.SetPenWidth(a[0]);
        break;
      case Op::kPenStyle:
        panel.SetPenStyle(a[0]);
        break;
      case Op::kBrushColour:
        panel.SetBrushColour(static_cast<Colour>(a[0]));
        break;
      case Op::kBrushStyle:
        panel.SetBrushStyle(a[0]);
        break;
      case Op::kRectangle:
        panel.Rectangle(a[0], a[1], a[2], a[3]);
        break;
      case Op::kEllipse:
        panel.Ellipse(a[0], a[1], a[2], a[3]);
        break;
      case Op::kMoveTo:
        panel.MoveTo(a[0], a[1]);
        break;
      case Op::kLineTo:
        panel.LineTo(a[0], a[1]);
        break;
      case Op::kRefresh:
        break;
    }
  }
}

}  // namespace

// Records each call and passes it on. A setting equal to the raster's current one is passed on
// but not recorded: it changes nothing.
class RunHistory::Recorder final : public Panel {
 public:
  Recorder(RunHistory& history, std::size_t index, QtPanel* raster, Panel* next)
      : history_(history), index_(index), raster_(raster), next_(next) {}

  int ClientWidth() const override { return next_->ClientWidth(); }
  int ClientHeight() const override { return next_->ClientHeight(); }
  void SetPenColour(Colour c) override {
    if (c != raster_->CanvasState().penColour) {
      Record(Encode(Op::kPenColour, {static_cast<std::int32_t>(c)}));
    }
    next_->SetPenColour(c);
  }
  void SetPenWidth(int w) override {
    if (w != raster_->CanvasState().penWidth) {
      Record(Encode(Op::kPenWidth, {w}));
    }
    next_->SetPenWidth(w);
  }
  void SetPenStyle(int style) override {
    if (style != raster_->CanvasState().penStyle) {
      Record(Encode(Op::kPenStyle, {style}));
    }
    next_->SetPenStyle(style);
  }
  void SetBrushColour(Colour c) override {
    if (c != raster_->CanvasState().brushColour) {
      Record(Encode(Op::kBrushColour, {static_cast<std::int32_t>(c)}));
    }
    next_->SetBrushColour(c);
  }
  void SetBrushStyle(int style) override {
    if (style != raster_->CanvasState().brushStyle) {
      Record(Encode(Op::kBrushStyle, {style}));
    }
    next_->SetBrushStyle(style);
  }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    // A solid fill over the whole panel: what follows does not depend on the picture before.
    const int w = raster_->ClientWidth();
    const int h = raster_->ClientHeight();
    if (raster_->CanvasState().brushStyle == kSolid && std::min(x1, x2) <= 0 &&
        std::min(y1, y2) <= 0 && std::max(x1, x2) >= w && std::max(y1, y2) >= h) {
      history_.StageRestart(index_);
    }
    Record(Encode(Op::kRectangle, {x1, y1, x2, y2}));
    next_->Rectangle(x1, y1, x2, y2);
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    Record(Encode(Op::kEllipse, {x1, y1, x2, y2}));
    next_->Ellipse(x1, y1, x2, y2);
  }
  void MoveTo(int x, int y) override {
    Record(Encode(Op::kMoveTo, {x, y}));
    next_->MoveTo(x, y);
  }
  void LineTo(int x, int y) override {
    Record(Encode(Op::kLineTo, {x, y}));
    next_->LineTo(x, y);
  }
  void Refresh() override {
    // Passed on first, so that whoever shows the picture has it before the step can end.
    next_->Refresh();
    Record(Encode(Op::kRefresh, {}), true);
  }
  SaveResult SaveToFile(const std::string& fileName) override {
    return next_->SaveToFile(fileName);
  }

 private:
  void Record(const Encoded& e, bool refresh = false) {
    history_.Append(index_, e.bytes, e.size, refresh);
  }

  RunHistory& history_;
  std::size_t index_;
  QtPanel* raster_;
  Panel* next_;
};

RunHistory::RunHistory(const std::array<QtPanel*, kFrameCount>& rasters,
                       const std::array<Panel*, kFrameCount>& next, int snapshotEvery)
    : rasters_(rasters), snapshotEvery_(std::max(1, snapshotEvery)) {
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    recorders_[i] = std::make_unique<Recorder>(*this, i, rasters[i], next[i]);
    tracks_[i].shownAtStart = rasters[i]->Image();
    AddRestart(i, rasters[i]->Image());
  }
  shown_.emplace_back();
}

RunHistory::~RunHistory() = default;

std::array<Panel*, kFrameCount> RunHistory::Panels() {
  std::array<Panel*, kFrameCount> panels{};
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    panels[i] = recorders_[i].get();
  }
  return panels;
}

void RunHistory::Append(std::size_t panel, const std::uint8_t* bytes, std::size_t count,
                        bool refresh) {
  Track& track = tracks_[panel];
  track.staging.insert(track.staging.end(), bytes, bytes + count);
  if (refresh) {
    shownNow_[panel] = track.size + track.staging.size();
  }
}

void RunHistory::StageRestart(std::size_t panel) {
  Track& track = tracks_[panel];
  const std::size_t position = track.size + track.staging.size();
  Restart restart{position, QImage(), rasters_[panel]->CanvasState()};
  if (!track.stagedRestarts.empty() && track.stagedRestarts.back().position == position) {
    track.stagedRestarts.back() = std::move(restart);
  } else {
    track.stagedRestarts.push_back(std::move(restart));
  }
  track.restartSinceSnapshot = true;
}

void RunHistory::Commit() {
  for (Track& track : tracks_) {
    std::size_t from = 0;
    while (from < track.staging.size()) {
      if (track.size % kChunkBytes == 0) {
        track.chunks.push_back(std::make_unique<std::vector<std::uint8_t>>());
        track.chunks.back()->reserve(kChunkBytes);
      }
      std::vector<std::uint8_t>& chunk = *track.chunks.back();
      const std::size_t n = std::min(track.staging.size() - from, kChunkBytes - chunk.size());
      chunk.insert(chunk.end(), track.staging.begin() + static_cast<std::ptrdiff_t>(from),
                   track.staging.begin() + static_cast<std::ptrdiff_t>(from + n));
      from += n;
      track.size += n;
    }
    track.staging.clear();
    for (Restart& r : track.stagedRestarts) {
      if (!track.restarts.empty() && track.restarts.back().position == r.position) {
        track.restarts.back() = std::move(r);
      } else {
        track.restarts.push_back(std::move(r));
      }
    }
    track.stagedRestarts.clear();
  }
}

void RunHistory::AddRestart(std::size_t panel, QImage image) {
  Track& track = tracks_[panel];
  Restart restart{track.size, std::move(image), rasters_[panel]->CanvasState()};
  if (!track.restarts.empty() && track.restarts.back().position == track.size) {
    track.restarts.back() = std::move(restart);
  } else {
    track.restarts.push_back(std::move(restart));
  }
  track.restartSinceSnapshot = true;
}

void RunHistory::BeginRun() {
  {
    const std::lock_guard lock(mutex_);
    Commit();
  }
  std::array<QImage, kFrameCount> shown;
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    shown[i] = LatestPicture(i);
  }
  const std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    tracks_[i] = Track{};
    tracks_[i].shownAtStart = shown[i];
    // A shallow copy: the raster's next drawing detaches it.
    AddRestart(i, rasters_[i]->Image());
  }
  shownNow_ = Shown{};
  shown_.assign(1, Shown{});
  entries_.clear();
}

void RunHistory::EndStep(StepEntry entry) {
  const std::lock_guard lock(mutex_);
  Commit();
  entries_.push_back(std::move(entry));
  shown_.push_back(shownNow_);
  if (entries_.size() % static_cast<std::size_t>(snapshotEvery_) != 0) {
    return;
  }
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    Track& track = tracks_[i];
    // A panel painted over since the last copy can start from there.
    if (!track.restartSinceSnapshot) {
      AddRestart(i, rasters_[i]->Image());
    }
    track.restartSinceSnapshot = false;
  }
}

int RunHistory::Steps() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

StepEntry RunHistory::Entry(int k) const {
  const std::lock_guard lock(mutex_);
  if (k < 1 || static_cast<std::size_t>(k) > entries_.size()) {
    throw std::out_of_range("no step " + std::to_string(k) + " in the history");
  }
  return entries_[static_cast<std::size_t>(k - 1)];
}

std::vector<std::uint8_t> RunHistory::Bytes(const Track& track, std::size_t from,
                                            std::size_t to) const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(to - from);
  while (from < to) {
    const std::vector<std::uint8_t>& chunk = *track.chunks[from / kChunkBytes];
    const std::size_t offset = from % kChunkBytes;
    const std::size_t n = std::min(to - from, chunk.size() - offset);
    bytes.insert(bytes.end(), chunk.begin() + static_cast<std::ptrdiff_t>(offset),
                 chunk.begin() + static_cast<std::ptrdiff_t>(offset + n));
    from += n;
  }
  return bytes;
}

QImage RunHistory::Rebuild(std::size_t panel, std::size_t position) const {
  Restart start;
  std::vector<std::uint8_t> code;
  {
    const std::lock_guard lock(mutex_);
    const Track& track = tracks_[panel];
    // The latest restart at or before the position (the first is at 0).
    const auto after =
        std::upper_bound(track.restarts.begin(), track.restarts.end(), position,
                         [](std::size_t p, const Restart& r) { return p < r.position; });
    start = *(after - 1);
    code = Bytes(track, start.position, position);
  }
  if (code.empty() && !start.image.isNull()) {
    return start.image;
  }
  QtPanel scratch(rasters_[panel]->ClientWidth(), rasters_[panel]->ClientHeight());
  scratch.Restore(start.image, start.canvas);
  Replay(code, scratch);
  return scratch.Image();
}

std::array<QImage, kFrameCount> RunHistory::Pictures(int k) const {
  Shown shown;
  std::array<QImage, kFrameCount> pictures;
  {
    const std::lock_guard lock(mutex_);
    if (k < 0 || static_cast<std::size_t>(k) >= shown_.size()) {
      throw std::out_of_range("no step " + std::to_string(k) + " in the history");
    }
    shown = shown_[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < kFrameCount; ++i) {
      pictures[i] = tracks_[i].shownAtStart;
    }
  }
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    if (shown[i]) {
      pictures[i] = Rebuild(i, *shown[i]);
    }
  }
  return pictures;
}

QImage RunHistory::LatestPicture(std::size_t panel) {
  std::optional<std::size_t> position;
  {
    const std::lock_guard lock(mutex_);
    Commit();
    position = shownNow_[panel];
    if (!position) {
      return tracks_[panel].shownAtStart;
    }
  }
  return Rebuild(panel, *position);
}

std::size_t RunHistory::Bytes() const {
  const std::lock_guard lock(mutex_);
  std::size_t bytes = 0;
  std::set<qint64> images;
  auto count = [&](const QImage& image) {
    if (!image.isNull() && images.insert(image.cacheKey()).second) {
      bytes += static_cast<std::size_t>(image.sizeInBytes());
    }
  };
  for (const Track& track : tracks_) {
    bytes += track.chunks.size() * kChunkBytes;
    bytes += track.restarts.capacity() * sizeof(Restart);
    for (const Restart& r : track.restarts) {
      count(r.image);
    }
    count(track.shownAtStart);
  }
  bytes += shown_.capacity() * sizeof(Shown);
  bytes += entries_.capacity() * sizeof(StepEntry);
  for (const StepEntry& e : entries_) {
    bytes += e.memo.capacity() + e.facts.bearings.capacity() * sizeof(BearingVerdict);
  }
  return bytes;
}

}  // namespace ordavex
