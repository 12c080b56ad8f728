#include "cli/drawing.h"

#include "cli/module_loader.h"

namespace ordavex {

const Drawing& LoadDrawing() {
  using Entry = const Drawing* (*)();
  const auto entry = reinterpret_cast<Entry>(LoadModuleEntry(kDrawingModule, kDrawingEntry));
  return *entry();
}

}  // namespace ordavex
