// The settings dialog: the values of the current settings file, checked by the loader, written
// back with the comments in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/window/window_fixture.h"
#include "window/settings_dialog.h"

namespace {

using ordavex::SettingsDialog;
using ordavex::testing::WindowTest;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

// The fixture's values with comments around and between them: m on line 2, q on line 4, then
// one value per line up to the speed's upper bound on line 14.
constexpr const char* kCommented =
    "% Observer settings\n"
    "3\n"
    "% q: tolerated outliers\n"
    "1\n"
    "0\n"
    "5\n"
    "-5\n"
    "25\n"
    "-10\n"
    "20\n"
    "-0.5\n"
    "0.5\n"
    "0.5\n"
    "3\n"
    "% end\n";

class SettingsDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    scratch_.Write("observer.txt", kCommented);
  }
};

TEST_F(SettingsDialogTest, ShowsTheTwelveValuesNamedAsTheLoaderNamesThem) {
  auto form = MakeForm();
  SettingsDialog* dialog = form->EditSettings();
  ASSERT_EQ(dialog->FieldCount(), 12);
  EXPECT_EQ(dialog->Field(0)->text(), "3");
  EXPECT_EQ(dialog->Field(1)->text(), "1");
  EXPECT_EQ(dialog->Field(11)->text(), "3");
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SettingsDialogTest, SaveKeepsTheCommentsAndTheNextRunReadsTheNewValues) {
  auto form = MakeForm();
  SettingsDialog* dialog = form->EditSettings();
  dialog->Field(1)->setText("2");
  dialog->Field(4)->setText("-6");

  ASSERT_TRUE(dialog->Save()) << dialog->Problem().toStdString();

  std::string expected = kCommented;
  expected.replace(expected.find("\n1\n"), 3, "\n2\n");
  expected.replace(expected.find("\n-5\n"), 4, "\n-6\n");
  EXPECT_EQ(Read("observer.txt"), expected);
  QTest::qWait(0);
  ClickAndWait(*form, form->Button1);
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_THAT(form->Memo1->toPlainText().toStdString(), HasSubstr("q = 2"));
}

struct BadValueCase {
  const char* name;
  int field;
  const char* value;
  const char* message;
};

void PrintTo(const BadValueCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsDialogRefusal : public SettingsDialogTest,
                              public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(SettingsDialogRefusal, BadValueIsRefusedWithTheLoadersMessageAndNothingIsWritten) {
  const BadValueCase& c = GetParam();
  auto form = MakeForm();
  SettingsDialog* dialog = form->EditSettings();
  dialog->Field(c.field)->setText(QString::fromLatin1(c.value));

  EXPECT_FALSE(dialog->Save());

  EXPECT_THAT(dialog->Problem().toStdString(), HasSubstr(c.message));
  EXPECT_EQ(dialog->MarkedField(), c.field);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Read("observer.txt"), kCommented);
  // Mended, the same dialog saves.
  dialog->Field(c.field)->setText(c.field == 1 ? "0" : "4");
  EXPECT_TRUE(dialog->Save()) << dialog->Problem().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Window, SettingsDialogRefusal,
    ::testing::Values(
        BadValueCase{"WindowOfZero", 0, "0", "observer.txt:2: m must be at least 1, is 0"},
        BadValueCase{"AsManyOutliersAsTheWindow", 1, "3",
                     "observer.txt:4: q must be less than m (3), is 3"},
        BadValueCase{"NegativeOutliers", 1, "-1", "observer.txt:4: q must not be negative, is -1"},
        BadValueCase{"WordForAnInteger", 3, "abc",
                     "observer.txt:6: expected an integer for bisectionLimit, found \"abc\""},
        BadValueCase{"InfiniteBound", 4, "inf",
                     "observer.txt:7: the x lower bound is not a finite number"},
        BadValueCase{"EmptyBound", 11, "",
                     "observer.txt:14: expected a number for the speed upper bound"},
        BadValueCase{"ValueThatWouldBeAComment", 0, "%3", "m (window length) starts a comment"},
        // The loader reads "%d": these would be read as 20, 1 and 0.
        BadValueCase{"FractionForAWholeNumber", 0, "20.5",
                     "m (window length) must be a whole number, is \"20.5\""},
        BadValueCase{"ExponentForAWholeNumber", 3, "1e1",
                     "bisectionLimit must be a whole number, is \"1e1\""},
        BadValueCase{"HexadecimalForAWholeNumber", 1, "0x1",
                     "q (tolerated outliers) must be a whole number, is \"0x1\""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsDialogTest, MissingFileStartsEmptyAndSaveMakesIt) {
  fs::remove(scratch_.Path() / "observer.txt");
  auto form = MakeForm();
  SettingsDialog* dialog = form->EditSettings();
  const char* values[] = {"3", "1", "0", "5", "-5", "25", "-10", "20", "-0.5", "0.5", "0.5", "3"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(dialog->Field(i)->text(), "");
    dialog->Field(i)->setText(values[i]);
  }
  ASSERT_TRUE(dialog->Save()) << dialog->Problem().toStdString();
  EXPECT_EQ(Read("observer.txt"), "3\n1\n0\n5\n-5\n25\n-10\n20\n-0.5\n0.5\n0.5\n3\n");
}

TEST_F(SettingsDialogTest, EditsTheSettingsFileTheWindowReads) {
  fs::create_directory(scratch_.Path() / "other");
  scratch_.Write("other/mine.txt", "2\n1\n0\n5\n-5\n25\n-10\n20\n-0.5\n0.5\n0.5\n3\n");
  auto form = MakeForm();
  ASSERT_TRUE(
      form->OpenSettings(QString::fromStdString((scratch_.Path() / "other/mine.txt").string())));
  SettingsDialog* dialog = form->EditSettings();
  EXPECT_EQ(dialog->Field(0)->text(), "2");
  dialog->Field(0)->setText("4");
  ASSERT_TRUE(dialog->Save());
  EXPECT_EQ(Read("other/mine.txt"), "4\n1\n0\n5\n-5\n25\n-10\n20\n-0.5\n0.5\n0.5\n3\n");
  EXPECT_EQ(Read("observer.txt"), kCommented);
}

TEST_F(SettingsDialogTest, ArithmeticIsTheWindowsChoiceAppliedOnSaveAndNotWrittenToTheFile) {
  auto form = MakeForm();
  auto* label = form->findChild<QLabel*>(QStringLiteral("arithmeticLabel"));
  ASSERT_NE(label, nullptr);
  // Cancel changes nothing.
  SettingsDialog* dialog = form->EditSettings();
  EXPECT_EQ(dialog->ChosenArithmetic(), ordavex::Arithmetic::kReference);
  dialog->ArithmeticBox()->setCurrentIndex(1);
  dialog->reject();
  EXPECT_EQ(form->CurrentArithmetic(), ordavex::Arithmetic::kReference);
  // A refused Save changes nothing either.
  dialog = form->EditSettings();
  dialog->ArithmeticBox()->setCurrentIndex(1);
  dialog->Field(0)->setText("x");
  EXPECT_FALSE(dialog->Save());
  EXPECT_EQ(form->CurrentArithmetic(), ordavex::Arithmetic::kReference);
  dialog->reject();
  // A good Save applies it, the status bar names it, the next dialog starts from it, and the
  // settings file is as before.
  dialog = form->EditSettings();
  dialog->ArithmeticBox()->setCurrentIndex(1);
  ASSERT_TRUE(dialog->Save()) << dialog->Problem().toStdString();
  EXPECT_EQ(form->CurrentArithmetic(), ordavex::Arithmetic::kRigorous);
  EXPECT_EQ(label->text().toStdString(), "Rigorous arithmetic");
  EXPECT_EQ(Read("observer.txt"), kCommented);
  dialog = form->EditSettings();
  EXPECT_EQ(dialog->ChosenArithmetic(), ordavex::Arithmetic::kRigorous);
  dialog->reject();
}

TEST_F(SettingsDialogTest, WindowNoiseIsTheWindowsChoiceAppliedOnSaveAndNotWrittenToTheFile) {
  auto form = MakeForm();
  auto* label = form->findChild<QLabel*>(QStringLiteral("windowNoiseLabel"));
  ASSERT_NE(label, nullptr);
  SettingsDialog* dialog = form->EditSettings();
  EXPECT_FALSE(dialog->ChosenWindowNoise());
  dialog->WindowNoiseBox()->setChecked(true);
  dialog->reject();
  EXPECT_FALSE(form->CurrentWindowNoise());
  EXPECT_TRUE(label->text().isEmpty());
  dialog = form->EditSettings();
  dialog->WindowNoiseBox()->setChecked(true);
  ASSERT_TRUE(dialog->Save()) << dialog->Problem().toStdString();
  EXPECT_TRUE(form->CurrentWindowNoise());
  EXPECT_EQ(label->text().toStdString(), "Window noise");
  EXPECT_EQ(Read("observer.txt"), kCommented);
  dialog = form->EditSettings();
  EXPECT_TRUE(dialog->ChosenWindowNoise());
  dialog->WindowNoiseBox()->setChecked(false);
  ASSERT_TRUE(dialog->Save());
  EXPECT_FALSE(form->CurrentWindowNoise());
  EXPECT_TRUE(label->text().isEmpty());
}

}  // namespace
