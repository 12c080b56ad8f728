#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "draw/panel.h"

namespace ordavex::testing {

enum class CallKind {
  SetPenColour,
  SetPenWidth,
  SetPenStyle,
  SetBrushColour,
  SetBrushStyle,
  Rectangle,
  Ellipse,
  MoveTo,
  LineTo,
  Refresh,
  SaveToFile,
};

inline const char* Name(CallKind kind) {
  switch (kind) {
    case CallKind::SetPenColour:
      return "SetPenColour";
    case CallKind::SetPenWidth:
      return "SetPenWidth";
    case CallKind::SetPenStyle:
      return "SetPenStyle";
    case CallKind::SetBrushColour:
      return "SetBrushColour";
    case CallKind::SetBrushStyle:
      return "SetBrushStyle";
    case CallKind::Rectangle:
      return "Rectangle";
    case CallKind::Ellipse:
      return "Ellipse";
    case CallKind::MoveTo:
      return "MoveTo";
    case CallKind::LineTo:
      return "LineTo";
    case CallKind::Refresh:
      return "Refresh";
    case CallKind::SaveToFile:
      return "SaveToFile";
  }
  return "?";
}

inline void PrintTo(CallKind kind, std::ostream* os) {
  *os << Name(kind);
}

// The canvas settings and pen position a panel keeps between calls. The defaults are those of a
// fresh canvas: black solid pen of width 1, white solid brush, pen at (0, 0).
struct CanvasState {
  Colour penColour = kBlack;
  int penWidth = 1;
  int penStyle = kSolid;
  Colour brushColour = kWhite;
  int brushStyle = kSolid;
  int penX = 0;
  int penY = 0;

  friend bool operator==(const CanvasState&, const CanvasState&) = default;
};

inline void PrintTo(const CanvasState& s, std::ostream* os) {
  *os << "{pen " << std::hex << s.penColour << std::dec << " w" << s.penWidth << " s" << s.penStyle
      << ", brush " << std::hex << s.brushColour << std::dec << " s" << s.brushStyle << ", at ("
      << s.penX << ", " << s.penY << ")}";
}

// One canvas call: its arguments (colours, widths, styles and pixel coordinates, in the order of
// the Panel method; none for Refresh), the file name of SaveToFile, and the canvas state in effect
// when the call was made (before a setter took effect; the pen and brush a shape is drawn with).
struct Call {
  CallKind kind;
  std::vector<std::int64_t> args;
  std::string fileName;
  CanvasState state;
};

inline void PrintTo(const Call& c, std::ostream* os) {
  *os << Name(c.kind) << "(";
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    *os << (i ? ", " : "") << c.args[i];
  }
  *os << c.fileName << ")";
}

// A drawn segment: from the pen position to the LineTo point.
struct Segment {
  int x1;
  int y1;
  int x2;
  int y2;

  friend bool operator==(const Segment&, const Segment&) = default;
};

inline void PrintTo(const Segment& s, std::ostream* os) {
  *os << "(" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2 << ")";
}

// Test double of a picture panel: records every canvas call with its arguments, in order, and
// keeps the canvas state as a real panel would. The client size can be changed at any time.
class RecordingPanel final : public Panel {
 public:
  explicit RecordingPanel(int width = 321, int height = 321) : width_(width), height_(height) {}

  void SetClientSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // What SaveToFile reports.
  void SetSaveResult(bool ok) { saveResult_ = ok; }

  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }

  void SetPenColour(Colour c) override {
    Record(CallKind::SetPenColour, {c});
    state_.penColour = c;
  }
  void SetPenWidth(int w) override {
    Record(CallKind::SetPenWidth, {w});
    state_.penWidth = w;
  }
  void SetPenStyle(int style) override {
    Record(CallKind::SetPenStyle, {style});
    state_.penStyle = style;
  }
  void SetBrushColour(Colour c) override {
    Record(CallKind::SetBrushColour, {c});
    state_.brushColour = c;
  }
  void SetBrushStyle(int style) override {
    Record(CallKind::SetBrushStyle, {style});
    state_.brushStyle = style;
  }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    Record(CallKind::Rectangle, {x1, y1, x2, y2});
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    Record(CallKind::Ellipse, {x1, y1, x2, y2});
  }
  void MoveTo(int x, int y) override {
    Record(CallKind::MoveTo, {x, y});
    state_.penX = x;
    state_.penY = y;
  }
  void LineTo(int x, int y) override {
    Record(CallKind::LineTo, {x, y});
    state_.penX = x;
    state_.penY = y;
  }
  void Refresh() override {
    Record(CallKind::Refresh, {});
    ++refreshCount_;
  }
  SaveResult SaveToFile(const std::string& fileName) override {
    Record(CallKind::SaveToFile, {});
    calls_.back().fileName = fileName;
    savedFiles_.push_back(fileName);
    return {saveResult_ ? "" : "refused by the recording panel"};
  }

  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<Call> Calls(CallKind kind) const {
    std::vector<Call> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [kind](const Call& c) { return c.kind == kind; });
    return out;
  }
  std::size_t Count(CallKind kind) const {
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(), [kind](const Call& c) { return c.kind == kind; }));
  }
  // The kinds of all calls, in order.
  std::vector<CallKind> Kinds() const {
    std::vector<CallKind> out;
    for (const Call& c : calls_) {
      out.push_back(c.kind);
    }
    return out;
  }
  // Rectangle, Ellipse, MoveTo and LineTo calls only, in order.
  std::vector<Call> Shapes() const {
    std::vector<Call> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out), [](const Call& c) {
      return c.kind == CallKind::Rectangle || c.kind == CallKind::Ellipse ||
             c.kind == CallKind::MoveTo || c.kind == CallKind::LineTo;
    });
    return out;
  }
  // Every LineTo as the segment it draws.
  std::vector<Segment> Segments() const {
    std::vector<Segment> out;
    for (const Call& c : calls_) {
      if (c.kind == CallKind::LineTo) {
        out.push_back(
            {c.state.penX, c.state.penY, static_cast<int>(c.args[0]), static_cast<int>(c.args[1])});
      }
    }
    return out;
  }

  const CanvasState& State() const { return state_; }
  int RefreshCount() const { return refreshCount_; }
  const std::vector<std::string>& SavedFiles() const { return savedFiles_; }
  int SaveCount() const { return static_cast<int>(savedFiles_.size()); }

  // Forgets the recorded calls and counts; keeps the canvas state, as a real canvas would.
  void ClearLog() {
    calls_.clear();
    savedFiles_.clear();
    refreshCount_ = 0;
  }

 private:
  void Record(CallKind kind, std::vector<std::int64_t> args) {
    calls_.push_back({kind, std::move(args), {}, state_});
  }

  int width_;
  int height_;
  bool saveResult_ = true;
  CanvasState state_;
  std::vector<Call> calls_;
  std::vector<std::string> savedFiles_;
  int refreshCount_ = 0;
};

}  // namespace ordavex::testing
