// The reference form explained where a user meets it: the panels' tooltips, the help page, and
// the View option that clears the time plots before each replay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>
#include <memory>
#include <ostream>
#include <string>

#include "run/layout.h"
#include "tests/window/window_fixture.h"

namespace ordavex::testing {
namespace {

using ::testing::HasSubstr;

using ReferenceHelpTest = WindowTest;

TEST_F(ReferenceHelpTest, EveryPanelAndTheMemoSayWhatTheyShow) {
  auto form = MakeForm();
  for (std::size_t i = 0; i < kPanelLayout.size(); ++i) {
    EXPECT_THAT(form->Panels()[i]->toolTip().toStdString(), HasSubstr(kPanelLayout[i].name)) << i;
  }
  // What looks wrong on purpose is said where it shows.
  EXPECT_THAT(form->Image_courbes->toolTip().toStdString(),
              HasSubstr("Not cleared between replays"));
  EXPECT_THAT(form->Image8->toolTip().toStdString(), HasSubstr("leave the panel"));
  EXPECT_THAT(form->Memo1->toolTip().toStdString(), HasSubstr("flag 0"));
}

TEST_F(ReferenceHelpTest, HelpPageNamesEveryPanelAndTheOption) {
  auto form = MakeForm();
  form->panelHelpAction->trigger();
  auto* page = form->findChild<QTextBrowser*>(QStringLiteral("panelHelp"));
  ASSERT_NE(page, nullptr);
  const std::string text = page->toPlainText().toStdString();
  for (const PanelGeometry& g : kPanelLayout) {
    EXPECT_THAT(text, HasSubstr(g.name));
  }
  EXPECT_THAT(text, HasSubstr("Memo1"));
  EXPECT_THAT(text, HasSubstr(form->findChild<QAction*>(QStringLiteral("clearTimePlotsAction"))
                                  ->text()
                                  .remove(QLatin1Char('&'))
                                  .toStdString()));
}

// Two replays with different prior boxes: the time plots of the second either lie over the
// first's (the reference) or stand alone, as after a single replay; the log is the same.
struct ClearCase {
  const char* name;
  bool clear;
};

void PrintTo(const ClearCase& c, std::ostream* os) {
  *os << c.name;
}

class ClearTimePlotsTest : public WindowTest, public ::testing::WithParamInterface<ClearCase> {
 protected:
  static constexpr std::array<std::size_t, 5> kTimePlots{5, 6, 7, 8, 10};

  // The fixture's settings with a narrower prior box in x and y.
  void NarrowPrior() {
    std::string settings = Fixture("observer.txt");
    const std::string wide = "-5\n25\n-10\n20\n";
    const auto at = settings.find(wide);
    ASSERT_NE(at, std::string::npos);
    settings.replace(at, wide.size(), "-1\n2\n-1\n1\n");
    scratch_.Write("observer.txt", settings);
  }
};

TEST_P(ClearTimePlotsTest, SecondReplayDrawsOverTheFirstUnlessAsked) {
  const ClearCase& c = GetParam();
  std::array<QImage, kFrameCount> alone;
  std::string aloneLog;
  {
    NarrowPrior();
    auto form = MakeForm();
    ClickAndWait(*form, form->Button1);
    for (std::size_t i : kTimePlots) {
      alone[i] = form->Panels()[i]->Image();
    }
    aloneLog = Read("info.txt");
    scratch_.Write("observer.txt", Fixture("observer.txt"));
  }
  auto form = MakeForm();
  auto* option = form->findChild<QAction*>(QStringLiteral("clearTimePlotsAction"));
  ASSERT_NE(option, nullptr);
  EXPECT_FALSE(option->isChecked()) << "off by default";
  option->setChecked(c.clear);
  ClickAndWait(*form, form->Button1);
  NarrowPrior();
  ClickAndWait(*form, form->Button1);

  EXPECT_THAT(errors_, ::testing::IsEmpty());
  EXPECT_EQ(Read("info.txt"), aloneLog);
  if (c.clear) {
    for (std::size_t i : kTimePlots) {
      EXPECT_EQ(form->Panels()[i]->Image(), alone[i]) << kPanelLayout[i].name;
    }
  } else {
    // The first replay's x bars still show under the second's.
    EXPECT_NE(form->Panels()[5]->Image(), alone[5]);
  }
  // The choice is remembered.
  form.reset();
  EXPECT_EQ(MakeForm()->findChild<QAction*>(QStringLiteral("clearTimePlotsAction"))->isChecked(),
            c.clear);
}

INSTANTIATE_TEST_SUITE_P(View, ClearTimePlotsTest,
                         ::testing::Values(ClearCase{"Accumulated", false},
                                           ClearCase{"Cleared", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace ordavex::testing
