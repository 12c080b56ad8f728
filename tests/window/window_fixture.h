#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "window/main_window.h"

namespace ordavex::testing {

namespace fs = std::filesystem;

// Twelve records of a vehicle driving along the x axis, and settings whose prior box holds it.
inline std::string Fixture(const std::string& name) {
  return ScratchDir::Read(fs::path(ORDAVEX_WINDOW_FIXTURE_DIR) / name);
}

// The fixture has 12 records, so a run makes the steps k = 1 to 9.
constexpr int kFixtureSteps = 9;

inline QImage Rgb(const QImage& image) {
  return image.convertToFormat(QImage::Format_RGB32);
}

inline bool AllWhite(const QImage& image) {
  const QImage rgb = Rgb(image);
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      if (rgb.pixel(x, y) != qRgb(255, 255, 255)) {
        return false;
      }
    }
  }
  return true;
}

inline QImage Grab(QWidget* widget) {
  return Rgb(widget->grab().toImage());
}

// A window in a scratch working folder holding the fixture scenario and settings; errors are
// collected instead of shown in message boxes.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("data1.txt", Fixture("data1.txt"));
    scratch_.Write("observer.txt", Fixture("observer.txt"));
  }

  std::unique_ptr<TForm1> MakeForm() {
    // What the window keeps between sessions stays in the test's folder, outside the outputs.
    auto form = std::make_unique<TForm1>(store_.filePath("ordavex.ini"));
    form->SetErrorDisplay([this](const QString& m) { errors_.push_back(m.toStdString()); });
    form->SetInteractive(false);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  // Every file of the working folder, by name.
  std::map<std::string, std::string> Outputs() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(scratch_.Path())) {
      if (entry.is_regular_file()) {
        files[entry.path().filename().string()] = ScratchDir::Read(entry.path());
      }
    }
    return files;
  }

  // Clicks and waits for the run it starts to end.
  static void ClickAndWait(TForm1& form, QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(form.Controller().WaitUntilIdle(60000));
  }

  bool Exists(const std::string& name) const { return fs::exists(scratch_.Path() / name); }
  std::string Read(const std::string& name) const {
    return ScratchDir::Read(scratch_.Path() / name);
  }

  ScratchDir scratch_;
  QTemporaryDir store_;
  std::vector<std::string> errors_;
};

}  // namespace ordavex::testing
