// The new-scenario dialog: the generator's main options make a scenario file, which the window
// then replays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <filesystem>
#include <string>

#include "generator/generator.h"
#include "tests/window/window_fixture.h"
#include "window/scenario_dialog.h"

namespace {

using ordavex::ScenarioDialog;
using ordavex::testing::WindowTest;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ScenarioDialogTest : public WindowTest {};

TEST_F(ScenarioDialogTest, MakesTheGeneratorsFileAndReplaysIt) {
  auto form = MakeForm();
  ScenarioDialog* dialog = form->NewScenario();
  dialog->shape->setCurrentText("eight");
  dialog->steps->setValue(40);
  dialog->outlierRate->setValue(0.2);
  dialog->burstLength->setValue(3);
  dialog->seed->setText("7");
  dialog->noise->setValue(0.5);
  dialog->noiseModel->setCurrentText("drift");
  const std::string path = (scratch_.Path() / "made.txt").string();
  dialog->file->setText(QString::fromStdString(path));

  ASSERT_TRUE(dialog->Make()) << dialog->Problem().toStdString();
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));

  ordavex::GeneratorOptions expected;
  expected.shape = "eight";
  expected.steps = 40;
  expected.outlierRate = 0.2;
  expected.burstLength = 3;
  expected.seed = 7;
  expected.noiseFraction = 0.5;
  expected.noiseModel = "drift";
  expected.output = path;
  EXPECT_EQ(Read("made.txt"), ordavex::GenerateScenario(expected));
  EXPECT_THAT(errors_, IsEmpty());
  EXPECT_EQ(form->Controller().Request().scenarioFile, path);
  EXPECT_EQ(form->Controller().LastStep().k, 40);
  EXPECT_THAT(Read("info.txt"), HasSubstr("\nk = 40\n"));
}

TEST_F(ScenarioDialogTest, ExistingFileIsKeptUnlessReplaceIsChecked) {
  scratch_.Write("mine.txt", "keep me");
  auto form = MakeForm();
  ScenarioDialog* dialog = form->NewScenario();
  dialog->steps->setValue(20);
  dialog->file->setText(QString::fromStdString((scratch_.Path() / "mine.txt").string()));

  EXPECT_FALSE(dialog->Make());
  EXPECT_THAT(dialog->Problem().toStdString(), HasSubstr("mine.txt exists"));
  EXPECT_EQ(Read("mine.txt"), "keep me");
  EXPECT_EQ(form->Controller().State(), ordavex::RunState::kIdle);

  dialog->replace->setChecked(true);
  EXPECT_TRUE(dialog->Make()) << dialog->Problem().toStdString();
  EXPECT_NE(Read("mine.txt"), "keep me");
  ASSERT_TRUE(form->Controller().WaitUntilIdle(60000));
}

TEST_F(ScenarioDialogTest, BadSeedOrFolderIsRefusedWithWhatIsWrong) {
  auto form = MakeForm();
  ScenarioDialog* dialog = form->NewScenario();
  dialog->seed->setText("-3");
  EXPECT_FALSE(dialog->Make());
  EXPECT_THAT(dialog->Problem().toStdString(), HasSubstr("Seed: \"-3\""));

  dialog->seed->setText("3");
  dialog->file->setText(QString::fromStdString((scratch_.Path() / "no/such/dir.txt").string()));
  EXPECT_FALSE(dialog->Make());
  EXPECT_THAT(dialog->Problem().toStdString(), HasSubstr("no/such/dir.txt"));
  EXPECT_EQ(form->Controller().State(), ordavex::RunState::kIdle);
}

}  // namespace
