// The reference form: the layout of its components (the picture panels' is run/layout.h) and
// what the rest of the window needs to know of them.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <string>

class QListWidget;

namespace ordavex {

// The form's own place and size in the reference layout.
inline constexpr QRect kFormGeometry(185, 109, 943, 546);
// The reference components reach x = 1201 (Memo1) and y = 729 (Image_courbes).
inline constexpr QSize kReferenceAreaSize(1201, 729);
// The step inspector's width in the restored window.
inline constexpr int kInspectorWidth = 380;

// The items of CheckListBox1.
inline constexpr int kContinuousItem = 0;
inline constexpr int kSaveImagesItem = 1;

bool IsChecked(const QListWidget* list, int index);

// The report separates its lines with "\r\n"; a plain-text widget wants "\n".
QString ForDisplay(const std::string& text);

}  // namespace ordavex
