#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include "tests/support/fixtures.h"
#include "tests/support/program.h"
#include "tests/support/scratch_dir.h"

namespace ordavex {
namespace {

using ::testing::HasSubstr;
using testing::ScratchDir;
using testing::SettingsText;
using ::testing::StartsWith;
using testing::StraightLineScenario;

struct Result {
  int exitCode;
  std::string out;  // the standard output, then the error stream
};

// Runs the runner in the scratch directory with the given arguments (no shell quoting needed
// for the simple arguments used here).
Result Cli(const ScratchDir& dir, const std::string& args) {
  const testing::ProgramResult r = testing::RunProgram(dir, std::string(ORDAVEX_CLI) + " " + args);
  return {r.exitCode, r.out + r.err};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(row);
  while (std::getline(in, cell, ','))
    cells.push_back(cell);
  if (!row.empty() && row.back() == ',')
    cells.push_back("");
  return cells;
}

// Width and height from a BMP's header.
std::pair<int, int> BitmapSize(const std::string& bytes) {
  if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0)
    return {-1, -1};
  auto le32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
  };
  return {le32(18), std::abs(le32(22))};
}

class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    dir.Write("observer.txt", SettingsText(3, 1, 2));
    dir.Write("data1.txt", StraightLineScenario(12, 0.1, {6}));
  }
  ScratchDir dir;
};

TEST_F(CliTest, RunWritesLogBitmapsTraceAndSummary) {
  const Result r = Cli(dir, "run 1 --trace t.csv");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("scenario 1: 9 steps, 7 with an estimate"));
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "info.txt"),
            "D\xE9"
            "but\nk = 1\nk = 2\nk = 3\nk = 4\nk = 5\nk = 6\nk = 7\nk = 8\nk = 9\n"
            "k = 9\nt = 0.9\ndt = 0.1\n");
  EXPECT_EQ(BitmapSize(ScratchDir::Read(dir.Path() / "scenario1all50.bmp")),
            std::make_pair(321, 321));
  EXPECT_EQ(BitmapSize(ScratchDir::Read(dir.Path() / "scenario1all.bmp")),
            std::make_pair(289, 289));

  const std::vector<std::string> rows = Lines(ScratchDir::Read(dir.Path() / "t.csv"));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0],
            "k,t,bk,x_inf,x_sup,y_inf,y_sup,heading_inf,heading_sup,speed_inf,speed_sup,truth_x,"
            "truth_y,contains");
  // The windows fill during the first two steps: no estimate, empty cells.
  EXPECT_EQ(Cells(rows[1]).size(), 14u);
  EXPECT_THAT(rows[1], StartsWith("1,0.1,"));
  EXPECT_EQ(Cells(rows[1])[3], "");
  EXPECT_EQ(Cells(rows[1])[13], "");
  double previousBk = 1.0;
  for (std::size_t i = 3; i < rows.size(); ++i) {
    const std::vector<std::string> c = Cells(rows[i]);
    ASSERT_EQ(c.size(), 14u) << rows[i];
    EXPECT_EQ(c[0], std::to_string(i));
    const double bk = std::stod(c[2]);
    EXPECT_LT(bk, previousBk);
    previousBk = bk;
    const double xInf = std::stod(c[3]), xSup = std::stod(c[4]);
    const double truthX = std::stod(c[11]);
    EXPECT_EQ(c[13], (xInf <= truthX && truthX <= xSup) ? "1" : "0");
    EXPECT_EQ(c[13], "1") << "truth lost at step " << i;
  }
}

TEST_F(CliTest, SummaryNamesThePavingThreadsTheBudgetKeepsBusy) {
  // A budget of 2 bisections keeps at most 2 threads busy, whatever the runner has.
  const struct {
    const char* threads;
    const char* said;
  } cases[] = {
      {"1", "(1 paving thread)"}, {"2", "(2 paving threads)"}, {"8", "(2 of 8 paving threads)"}};
  for (const auto& c : cases) {
    const Result r = Cli(dir, std::string("run 1 --no-draw --threads ") + c.threads);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.said)) << c.threads;
  }
}

TEST_F(CliTest, NoDrawKeepsLogAndTraceAndWritesNoBitmap) {
  ASSERT_EQ(Cli(dir, "run 1 --trace drawn.csv --threads 1").exitCode, 0);
  const std::string log = ScratchDir::Read(dir.Path() / "info.txt");
  std::filesystem::remove(dir.Path() / "scenario1all.bmp");
  std::filesystem::remove(dir.Path() / "scenario1all50.bmp");
  ASSERT_EQ(Cli(dir, "run 1 --no-draw --trace plain.csv").exitCode, 0);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "info.txt"), log);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "plain.csv"), ScratchDir::Read(dir.Path() / "drawn.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "scenario1all.bmp"));
}

TEST_F(CliTest, ArithmeticReferenceIsTheDefaultAndRigorousSaysSo) {
  ASSERT_EQ(Cli(dir, "run 1 --no-draw --trace default.csv").exitCode, 0);
  ASSERT_EQ(Cli(dir, "run 1 --no-draw --arithmetic reference --trace reference.csv").exitCode, 0);
  const Result rigorous = Cli(dir, "run 1 --no-draw --arithmetic rigorous --trace rigorous.csv");
  ASSERT_EQ(rigorous.exitCode, 0) << rigorous.out;
  EXPECT_THAT(rigorous.out, HasSubstr("rigorous arithmetic"));
  const std::string reference = ScratchDir::Read(dir.Path() / "reference.csv");
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "default.csv"), reference);
  // The same steps, bounds a few ulps apart.
  const std::string outward = ScratchDir::Read(dir.Path() / "rigorous.csv");
  EXPECT_EQ(std::count(outward.begin(), outward.end(), '\n'),
            std::count(reference.begin(), reference.end(), '\n'));
  EXPECT_NE(outward, reference);
}

TEST_F(CliTest, WindowNoiseIsOffByDefaultAndSaysSoInTheSummaryTheTraceAndTheStats) {
  // A prior narrow around the track, which the bearings narrow further.
  dir.Write("observer.txt", SettingsText(3, 1, 2, {-1, 5, -1, 1, -0.5, 0.5, 0.5, 3}));
  ASSERT_EQ(Cli(dir, "run 1 --no-draw --trace plain.csv --stats plain.json").exitCode, 0);
  const Result run = Cli(dir,
                         "run 1 --no-draw --window-noise --trace noisy.csv --stats "
                         "noisy.json --arithmetic rigorous");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("rigorous arithmetic, window noise)"));
  const auto plainStats = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "plain.json"));
  const auto noisyStats = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "noisy.json"));
  EXPECT_EQ(plainStats["arithmetic"], "reference");
  EXPECT_EQ(plainStats["window_noise"], false);
  EXPECT_EQ(noisyStats["arithmetic"], "rigorous");
  EXPECT_EQ(noisyStats["window_noise"], true);
  // The noise widens the window's boxes, so the estimate too.
  EXPECT_GT(noisyStats["mean_width"]["x"].get<double>(),
            plainStats["mean_width"]["x"].get<double>());
  const std::vector<std::string> plain = Lines(ScratchDir::Read(dir.Path() / "plain.csv"));
  const std::vector<std::string> noisy = Lines(ScratchDir::Read(dir.Path() / "noisy.csv"));
  ASSERT_EQ(noisy.size(), plain.size());
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0].rfind(",contains"), plain[0].size() - 9);
  EXPECT_EQ(noisy[0], plain[0] + ",window_noise");
  for (std::size_t i = 1; i < noisy.size(); ++i) {
    ASSERT_EQ(Cells(noisy[i]).size(), Cells(plain[i]).size() + 1) << noisy[i];
    EXPECT_EQ(Cells(noisy[i]).back(), "1") << noisy[i];
  }
}

TEST_F(CliTest, SaveImagesWithoutContinuousSavesOnlyShownSteps) {
  dir.Write("data2.txt", StraightLineScenario(104));
  ASSERT_EQ(Cli(dir, "run 2 --no-continuous --save-images --threads 2").exitCode, 0);
  std::vector<std::string> zooms;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.find("zoom") != std::string::npos)
      zooms.push_back(name);
  }
  EXPECT_EQ(zooms, std::vector<std::string>{"scenario2zoom100.bmp"});
  EXPECT_EQ(BitmapSize(ScratchDir::Read(dir.Path() / "scenario2zoom100.bmp")),
            std::make_pair(321, 321));
}

TEST_F(CliTest, ImageFormatPngWritesTheBitmapsPicturesUnderPngNames) {
  ASSERT_EQ(Cli(dir, "run 1 --save-images").exitCode, 0);
  ASSERT_EQ(Cli(dir, "run 1 --save-images --image-format png --out png").exitCode, 0);
  const std::filesystem::path png = dir.Path() / "png";
  for (const char* stem : {"scenario1all50", "scenario1all", "scenario1zoom9"}) {
    const std::string name = std::string(stem) + ".png";
    ASSERT_TRUE(std::filesystem::exists(png / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(png / (std::string(stem) + ".bmp"))) << stem;
    const QImage fromPng(QString::fromStdString((png / name).string()));
    const QImage fromBmp(
        QString::fromStdString((dir.Path() / (std::string(stem) + ".bmp")).string()));
    ASSERT_FALSE(fromPng.isNull()) << name;
    EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGB32),
              fromBmp.convertToFormat(QImage::Format_RGB32))
        << name;
  }
  EXPECT_EQ(ScratchDir::Read(png / "info.txt"), ScratchDir::Read(dir.Path() / "info.txt"));
}

TEST_F(CliTest, ImageFormatSvgWritesVectorFiguresThatParse) {
  ASSERT_EQ(Cli(dir, "run 1 --save-images --image-format svg").exitCode, 0);
  // With "Continuous" the overview of all50 is cleared after every step, as its bitmap is; the
  // trajectory holds every step's reference dot and vehicle.
  const std::vector<std::pair<const char*, int>> figures{
      {"scenario1all50.svg", 1}, {"scenario1all.svg", 9 * 2}, {"scenario1zoom9.svg", 3}};
  for (const auto& [name, least] : figures) {
    QFile file(QString::fromStdString((dir.Path() / name).string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QXmlStreamReader xml(&file);
    int shapes = 0;
    bool svgRoot = false;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement()) {
        svgRoot = svgRoot || xml.name() == QStringLiteral("svg");
        shapes += xml.name() == QStringLiteral("rect") ||
                          xml.name() == QStringLiteral("polyline") ||
                          xml.name() == QStringLiteral("ellipse") ||
                          xml.name() == QStringLiteral("circle")
                      ? 1
                      : 0;
      }
    }
    EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString();
    EXPECT_TRUE(svgRoot) << name;
    EXPECT_GE(shapes, least) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "scenario1all.bmp"));
  }
}

TEST_F(CliTest, RunningTwiceGivesTheSameLogAndBitmaps) {
  ASSERT_EQ(Cli(dir, "run 1 --no-continuous").exitCode, 0);
  const std::string log = ScratchDir::Read(dir.Path() / "info.txt");
  const std::string all = ScratchDir::Read(dir.Path() / "scenario1all.bmp");
  const std::string all50 = ScratchDir::Read(dir.Path() / "scenario1all50.bmp");
  ASSERT_EQ(Cli(dir, "run 1 --no-continuous --threads 3").exitCode, 0);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "info.txt"), log);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "scenario1all.bmp"), all);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "scenario1all50.bmp"), all50);
}

TEST_F(CliTest, WorksInAnotherDirectory) {
  std::filesystem::create_directory(dir.Path() / "other");
  std::filesystem::copy(dir.Path() / "observer.txt", dir.Path() / "other");
  std::filesystem::copy(dir.Path() / "data1.txt", dir.Path() / "other" / "data3.txt");
  ASSERT_EQ(Cli(dir, "run 3 --no-draw --dir other --trace here.csv").exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "other" / "info.txt"));
  // The trace goes where the command was given.
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "here.csv"));
}

TEST_F(CliTest, FilesByPathGiveTheSameOutputsAsFilesCopiedIn) {
  // Other settings and another scenario than the working directory's, so that a run reading
  // those instead would differ.
  std::filesystem::create_directories(dir.Path() / "elsewhere");
  dir.Write("elsewhere/road.txt", StraightLineScenario(14, 0.1, {8}));
  dir.Write("elsewhere/settings.txt", SettingsText(4, 1, 3));
  const Result byPath =
      Cli(dir,
          "run elsewhere/road.txt --settings elsewhere/settings.txt --out results/a "
          "--trace path.csv");
  ASSERT_EQ(byPath.exitCode, 0) << byPath.out;
  EXPECT_THAT(byPath.out, HasSubstr("scenario elsewhere/road.txt: 11 steps"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "info.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "scenario1all.bmp"));

  std::filesystem::copy_file(dir.Path() / "elsewhere/road.txt", dir.Path() / "data1.txt",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(dir.Path() / "elsewhere/settings.txt", dir.Path() / "observer.txt",
                             std::filesystem::copy_options::overwrite_existing);
  const Result copied = Cli(dir, "run 1 --trace copied.csv");
  ASSERT_EQ(copied.exitCode, 0) << copied.out;

  EXPECT_EQ(ScratchDir::Read(dir.Path() / "path.csv"), ScratchDir::Read(dir.Path() / "copied.csv"));
  EXPECT_EQ(Lines(ScratchDir::Read(dir.Path() / "path.csv")).size(), 12u);
  for (const char* name : {"info.txt", "scenario1all.bmp", "scenario1all50.bmp"}) {
    const std::string expected = ScratchDir::Read(dir.Path() / name);
    EXPECT_FALSE(expected.empty()) << name;
    EXPECT_EQ(ScratchDir::Read(dir.Path() / "results/a" / name), expected) << name;
  }
}

TEST_F(CliTest, BitmapsOfAFileByPathAreNumberedAfterItsName) {
  std::filesystem::create_directories(dir.Path() / "in");
  std::filesystem::copy_file(dir.Path() / "data1.txt", dir.Path() / "in/data2.txt");
  ASSERT_EQ(Cli(dir, "run in/data2.txt --out out --no-continuous --save-images").exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out/scenario2all.bmp"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out/scenario2all50.bmp"));
  std::filesystem::copy_file(dir.Path() / "data1.txt", dir.Path() / "in/road.txt");
  ASSERT_EQ(Cli(dir, "run in/road.txt --out out --no-continuous").exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out/scenario1all.bmp"));
}

TEST_F(CliTest, DirReadsTheNumberedScenarioWhileTheSettingsComeFromTheOption) {
  std::filesystem::create_directory(dir.Path() / "other");
  std::filesystem::copy(dir.Path() / "data1.txt", dir.Path() / "other" / "data2.txt");
  dir.Write("mine.txt", SettingsText(4, 1, 3));
  ASSERT_EQ(Cli(dir, "run 2 --dir other --settings mine.txt --no-draw --trace a.csv").exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "other" / "info.txt"));
  std::filesystem::copy(dir.Path() / "mine.txt", dir.Path() / "other" / "observer.txt");
  ASSERT_EQ(Cli(dir, "run 2 --dir other --no-draw --trace b.csv").exitCode, 0);
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "a.csv"), ScratchDir::Read(dir.Path() / "b.csv"));
}

TEST_F(CliTest, UnwritableBitmapFailsTheRunAfterWritingTheRest) {
  std::filesystem::create_directory(dir.Path() / "scenario1all.bmp");
  const Result r = Cli(dir, "run 1");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.out, HasSubstr("could not write the bitmap \"scenario1all.bmp\""));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "scenario1all50.bmp"));
  EXPECT_THAT(ScratchDir::Read(dir.Path() / "info.txt"), HasSubstr("dt = 0.1\n"));
}

TEST_F(CliTest, StatsCountTheRunAndTheFlaggedBearings) {
  // A prior narrow around the track, so that the estimate rejects the wrong bearing of record 6
  // (flagged) in the windows of steps 6, 7 and 8, and nothing else.
  dir.Write("observer.txt", SettingsText(3, 1, 2, {-1, 5, -1, 1, -0.5, 0.5, 0.5, 3}));
  const Result r = Cli(dir, "run 1 --no-draw --stats s.json");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("rejected bearings: 3 flagged, 0 not flagged; accepted: 0 flagged, "
                               "18 not flagged; precision 1.000, recall 1.000"));
  const auto j = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "s.json"));
  EXPECT_EQ(j["steps"], 9);
  EXPECT_EQ(j["estimated"], 7);
  EXPECT_EQ(j["contained"], 7);
  EXPECT_EQ(j["over_q_windows"], 0);
  EXPECT_EQ(j["guarantee_steps"], 7);
  EXPECT_EQ(j["guarantee_contained"], 7);
  EXPECT_TRUE(j["first_lost"].is_null());
  EXPECT_TRUE(j["emptied"].is_null());
  EXPECT_GT(j["mean_width"]["x"].get<double>(), 0.0);
  EXPECT_LE(j["mean_width"]["y"].get<double>(), 2.0);
  EXPECT_EQ(j["rejection"]["tp"], 3);
  EXPECT_EQ(j["rejection"]["fp"], 0);
  EXPECT_EQ(j["rejection"]["fn"], 0);
  EXPECT_EQ(j["rejection"]["tn"], 18);
  EXPECT_EQ(j["rejection"]["precision"], 1.0);
  EXPECT_EQ(j["rejection"]["recall"], 1.0);
}

TEST_F(CliTest, StatsOfARunThatLosesTheEstimate) {
  // Two flagged outliers in a window of 3 with q = 0: the estimate is emptied.
  dir.Write("observer.txt", SettingsText(3, 0, 2, {-1, 5, -1, 1, -0.5, 0.5, 0.5, 3}));
  dir.Write("data1.txt", StraightLineScenario(12, 0.1, {6, 7}));
  ASSERT_EQ(Cli(dir, "run 1 --no-draw --stats s.json").exitCode, 0);
  const auto j = nlohmann::json::parse(ScratchDir::Read(dir.Path() / "s.json"));
  EXPECT_EQ(j["over_q_windows"], 4);   // steps 6 to 9
  EXPECT_EQ(j["guarantee_steps"], 3);  // steps 3 to 5
  EXPECT_EQ(j["emptied"], 6);
  EXPECT_EQ(j["estimated"], 3);
}

TEST_F(CliTest, DetailHasTheHeaderAndCountsWithinTheBudget) {
  const Result r = Cli(dir, "run 1 --detail d.csv --trace t.csv");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> rows = Lines(ScratchDir::Read(dir.Path() / "d.csv"));
  const std::vector<std::string> trace = Lines(ScratchDir::Read(dir.Path() / "t.csv"));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0],
            "k,ran,contractions,bisections,kept,nx_inf,nx_sup,ny_inf,ny_sup,nh_inf,nh_sup,nv_inf,"
            "nv_sup,px_inf,px_sup,py_inf,py_sup,ph_inf,ph_sup,pv_inf,pv_sup");
  // The windows fill during the first two steps: the paving does not run, no box exists.
  EXPECT_EQ(rows[1], "1,0,,,,,,,,,,,,,,,,,,,");
  EXPECT_EQ(rows[2], "2,0,,,,,,,,,,,,,,,,,,,");
  const int limit = 2;
  for (std::size_t i = 3; i < rows.size(); ++i) {
    const std::vector<std::string> c = Cells(rows[i]);
    ASSERT_EQ(c.size(), 21u) << rows[i];
    EXPECT_EQ(c[0], std::to_string(i));
    EXPECT_EQ(c[1], "1");
    const int contractions = std::stoi(c[2]), bisections = std::stoi(c[3]), kept = std::stoi(c[4]);
    EXPECT_LE(bisections, limit + 1);
    EXPECT_GE(kept, 1);
    EXPECT_LE(kept, 1 + 2 * (limit + 1));
    EXPECT_GE(contractions, 1 + 2 * bisections);
    // The paving narrows the box it is given; the trace holds what it returned.
    const std::vector<std::string> t = Cells(trace[i]);
    for (int b = 0; b < 8; b += 2) {
      EXPECT_LE(std::stod(c[5 + b]), std::stod(t[3 + b])) << rows[i];
      EXPECT_GE(std::stod(c[6 + b]), std::stod(t[4 + b])) << rows[i];
    }
    // The heading and speed narrowing leaves x and y of the prediction as they are.
    if (i + 1 < rows.size()) {
      const std::vector<std::string> next = Cells(rows[i + 1]);
      for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(next[static_cast<std::size_t>(5 + b)], c[static_cast<std::size_t>(13 + b)]);
      }
    }
  }
}

TEST_F(CliTest, DetailMarksEmptyComponentsAndLeavesNoPrediction) {
  // The estimate is emptied at step 6: the paving runs, keeps nothing, and no prediction exists;
  // later steps do not pave.
  dir.Write("observer.txt", SettingsText(3, 0, 2, {-1, 5, -1, 1, -0.5, 0.5, 0.5, 3}));
  dir.Write("data1.txt", StraightLineScenario(12, 0.1, {6, 7}));
  ASSERT_EQ(Cli(dir, "run 1 --no-draw --detail d.csv").exitCode, 0);
  const std::vector<std::string> rows = Lines(ScratchDir::Read(dir.Path() / "d.csv"));
  ASSERT_EQ(rows.size(), 10u);
  const std::vector<std::string> emptied = Cells(rows[6]);
  EXPECT_EQ(emptied[1], "1");
  EXPECT_EQ(emptied[4], "0");
  EXPECT_NE(emptied[5], "");
  for (std::size_t c = 13; c < 21; ++c) {
    EXPECT_EQ(emptied[c], "") << c;
  }
  EXPECT_EQ(rows[7], "7,0,,,,,,,,,,,,,,,,,,,");
}

TEST_F(CliTest, EmptyComponentOfTheGivenBoxIsWrittenE) {
  // A heading measurement that contradicts the prior empties the heading before the paving.
  dir.Write("observer.txt", SettingsText(3, 1, 2, {-5, 25, -10, 20, 2.0, 2.5, 0.5, 3}));
  ASSERT_EQ(Cli(dir, "run 1 --no-draw --detail d.csv").exitCode, 0);
  const std::vector<std::string> c = Cells(Lines(ScratchDir::Read(dir.Path() / "d.csv"))[3]);
  ASSERT_EQ(c.size(), 21u);
  EXPECT_EQ(c[1], "1");
  EXPECT_EQ(c[2], "0");
  EXPECT_EQ(c[9], "E");
  EXPECT_EQ(c[10], "E");
  EXPECT_NE(c[5], "E");
}

struct ExitCase {
  std::string name;
  std::string args;
  int exitCode;
  std::string message;
};

inline void PrintTo(const ExitCase& row, std::ostream* os) {
  *os << row.name;
}

class CliExitTable : public CliTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CliExitTable, ExitCodeAndMessage) {
  dir.Write("data2.txt", "0.1 10 5\n1\n2\n");
  std::filesystem::create_directory(dir.Path() / "empty");
  const Result r = Cli(dir, GetParam().args);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.out;
  EXPECT_THAT(r.out, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliExitTable,
    ::testing::Values(
        ExitCase{"Help", "--help", 0, "run"}, ExitCase{"RunHelp", "run --help", 0, "--trace"},
        ExitCase{"NoCommand", "", 2, ""}, ExitCase{"ScenarioOutOfRange", "run 4", 2, "4"},
        ExitCase{"UnknownOption", "run 1 --fast", 2, "--fast"},
        ExitCase{"UnknownArithmetic", "run 1 --arithmetic exact", 2, "--arithmetic"},
        ExitCase{"UnknownImageFormat", "run 1 --image-format gif", 2, "gif"},
        ExitCase{"MissingScenario", "run 3", 1, "data3.txt: cannot open the scenario file"},
        ExitCase{"TruncatedScenario", "run 2", 1, "data2.txt:3: the file ends inside record 0"},
        ExitCase{"MissingDirectory", "run 1 --dir nowhere", 1, "cannot enter directory"},
        ExitCase{"ScenarioZero", "run 0", 2, "0 is not a scenario number"},
        ExitCase{"ScenarioNumberTooLong", "run 99999999999999999999", 2, "not a scenario number"},
        ExitCase{"MissingScenarioFile", "run none/road.txt", 1,
                 "none/road.txt: cannot open the scenario file"},
        ExitCase{"TruncatedScenarioFile", "run ./data2.txt", 1,
                 "./data2.txt:3: the file ends inside record 0"},
        ExitCase{"ScenarioIsADirectory", "run empty", 1, "empty: a directory, not a scenario file"},
        ExitCase{"SettingsIsADirectory", "run 1 --settings empty", 1,
                 "empty: a directory, not a settings file"},
        ExitCase{"MissingSettingsFile", "run 1 --settings none.txt", 1,
                 "none.txt: cannot open the settings file"},
        ExitCase{"MissingScenarioInDir", "run 3 --dir empty", 1,
                 "empty/data3.txt: cannot open the scenario file"},
        ExitCase{"OutputDirIsAFile", "run 1 --out data1.txt", 1,
                 "cannot make the output directory \"data1.txt\""},
        ExitCase{"OutputDirWithoutValue", "run 1 --out", 2, "--out"},
        ExitCase{"UnwritableDetail", "run 1 --detail nowhere/d.csv", 1,
                 "cannot write the detail file"},
        ExitCase{"UnwritableStats", "run 1 --no-draw --stats nowhere/s.json", 1,
                 "cannot write the statistics file"}),
    [](const auto& row) { return row.param.name; });

// An output that cannot be written, at its opening, while it is written or at its close, fails the
// run with exit 1 and a message naming the file and the system's reason. A link to /dev/full
// stands for a full file system (a read-only folder does not stop root, who runs the tests here).
struct OutputCase {
  std::string name;
  std::string args;
  std::string message;
};

inline void PrintTo(const OutputCase& row, std::ostream* os) {
  *os << row.name;
}

class CliOutputFailure : public CliTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(CliOutputFailure, ExitsWithOneNamingTheFileAndTheReason) {
  namespace fs = std::filesystem;
  dir.Write("file", "a regular file\n");
  for (const char* link : {"full/info.txt", "bitmaps/scenario1all.bmp", "pngs/scenario1all.png",
                           "svgs/scenario1all.svg"}) {
    fs::create_directories(dir.Path() / fs::path(link).parent_path());
    fs::create_symlink("/dev/full", dir.Path() / link);
  }
  const Result r = Cli(dir, GetParam().args);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr(GetParam().message));
}

std::string PathLongerThanPathMax() {
  std::string path = "deep";
  while (path.size() <= 4096) {
    path += "/" + std::string(200, 'd');
  }
  return path + "/t.csv";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOutputFailure,
    ::testing::Values(
        OutputCase{"LogOnAFullDisk", "run 1 --no-draw --out full",
                   "could not write the log \"full/info.txt\": No space left on device"},
        OutputCase{"LogInAFolderNobodyWrites", "run 1 --no-draw --out /sys",
                   "cannot write the log \"/sys/info.txt\": Permission denied"},
        OutputCase{"BitmapOnAFullDisk", "run 1 --out bitmaps",
                   "could not write the bitmap \"bitmaps/scenario1all.bmp\": No space left on "
                   "device"},
        OutputCase{"PngOnAFullDisk", "run 1 --out pngs --image-format png",
                   "could not write the bitmap \"pngs/scenario1all.png\": No space left on "
                   "device"},
        OutputCase{"SvgOnAFullDisk", "run 1 --out svgs --image-format svg",
                   "could not write the bitmap \"svgs/scenario1all.svg\": No space left on "
                   "device"},
        OutputCase{"TraceOnAFullDisk", "run 1 --no-draw --trace /dev/full",
                   "could not write the trace file \"/dev/full\": No space left on device"},
        OutputCase{"DetailOnAFullDisk", "run 1 --no-draw --detail /dev/full",
                   "could not write the detail file \"/dev/full\": No space left on device"},
        OutputCase{"StatsOnAFullDisk", "run 1 --no-draw --stats /dev/full",
                   "could not write the statistics file \"/dev/full\": No space left on device"},
        OutputCase{"TraceThroughARegularFile", "run 1 --no-draw --trace file/t.csv",
                   "cannot write the trace file \"file/t.csv\": Not a directory"},
        OutputCase{"StatsInAFolderNobodyWrites", "run 1 --no-draw --stats /sys/s.json",
                   "cannot write the statistics file \"/sys/s.json\": Permission denied"},
        OutputCase{"TracePathLongerThanPathMax",
                   "run 1 --no-draw --trace " + PathLongerThanPathMax(),
                   "t.csv\": File name too long"}),
    [](const auto& row) { return row.param.name; });

// Settings the loader accepts, however large or unusual, never crash the runner; values beyond
// the double range are refused with their sign.
struct SettingsCase {
  std::string name;
  std::string settings;
  std::string args;
  int exitCode;
  std::string message;
};

inline void PrintTo(const SettingsCase& row, std::ostream* os) {
  *os << row.name;
}

class CliSettingsTable : public CliTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(CliSettingsTable, ExitCodeAndMessage) {
  const SettingsCase& c = GetParam();
  dir.Write("s.txt", c.settings);
  // Five records whose bearings no point of the prior box below can see: the first contraction
  // empties the box, so a budget of any size is never used.
  dir.Write("tiny.txt", StraightLineScenario(5, 0.1, {0, 1, 2, 3, 4}, std::acos(0.0)));
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;  // the sanitizer needs far more address space than any limit here
#else
  // Far below what reserving the windows of m entries or the paving's whole budget up front
  // would ask for, on any machine.
  const std::string limit = "ulimit -v 4000000 && ";
#endif
  const std::string command = limit + std::string(ORDAVEX_CLI) + " " + c.args + " > out.txt 2>&1";
  const int status = std::system(("sh -c '" + command + "'").c_str());
  const std::string out = ScratchDir::Read(dir.Path() / "out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << out;
  EXPECT_THAT(out, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSettingsTable,
    ::testing::Values(
        SettingsCase{"HugeWindow", SettingsText(1073741823, 1, 2), "run 1 --settings s.txt", 0,
                     "9 steps, 0 with an estimate"},
        SettingsCase{"HugeBudgetWithATinyScenario",
                     SettingsText(1, 0, 2147483647, {-5, 5, -10, 20, -0.5, 0.5, 0.5, 3}),
                     "run tiny.txt --settings s.txt", 0, "2 steps, 0 with an estimate"},
        SettingsCase{"UnderflowAndHexadecimalAreNumbers",
                     "3\n1\n0\n2\n-5\n0x19\n-1e1\n20\n-0.5\n0.5\n1e-400\n3\n",
                     // The same as with -5 25 -10 20 -0.5 0.5 0 3.
                     "run 1 --settings s.txt", 0,
                     "9 steps, 7 with an estimate, true position inside in 7 (100.0%), mean width "
                     "x 29.74, y 17.26"},
        SettingsCase{"NegativeOverflowKeepsItsSign",
                     "3\n1\n0\n2\n-1e400\n25\n-10\n20\n-0.5\n0.5\n0.5\n3\n",
                     "run 1 --settings s.txt", 1,
                     "s.txt:5: the x lower bound is not a finite number (-infinity)"}),
    [](const auto& row) { return row.param.name; });

// Ctrl-C (SIGINT) or SIGTERM during a replay of shipped scenario 1 ends the run after the current
// step: the log and the trace hold exactly the first steps of the uninterrupted run, whose
// outputs are the golden files, and the log closes as a run stopped in the window does.
struct SignalCase {
  std::string name;
  int signal;
  int exitCode;
};

inline void PrintTo(const SignalCase& row, std::ostream* os) {
  *os << row.name;
}

class CliInterrupt : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CliInterrupt, KeepsEveryFinishedStepInTheLogAndTheTrace) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  const fs::path source = ORDAVEX_SOURCE_DIR;
  fs::copy_file(source / "data/data1.txt", dir.Path() / "data1.txt");
  fs::copy_file(source / "data/observer.txt", dir.Path() / "observer.txt");
  const fs::path trace = dir.Path() / "trace.csv";

  testing::StartedProgram run({ORDAVEX_CLI, "run", "1", "--trace", "trace.csv", "--threads", "1"});
  ASSERT_TRUE(run.Started());
  // Under way once the trace's first buffer (some fifty of the 752 steps) reaches the file.
  std::error_code ec;
  ASSERT_TRUE(run.WaitFor([&] { return fs::exists(trace, ec) && fs::file_size(trace, ec) > 0; },
                          std::chrono::seconds(120)))
      << "the run ended before the signal";
  run.Signal(GetParam().signal);
  const std::optional<int> code = run.Wait(std::chrono::seconds(120));
  const std::string out = testing::StartedProgram::Output();
  ASSERT_TRUE(code.has_value()) << out;
  EXPECT_EQ(*code, GetParam().exitCode) << out;

  const std::string said = "interrupted by " + GetParam().name + " at step ";
  const std::size_t at = out.find(said);
  ASSERT_NE(at, std::string::npos) << out;
  const int k = std::atoi(out.c_str() + at + said.size());
  EXPECT_GT(k, 0);
  EXPECT_LT(k, 752);
  EXPECT_THAT(out, HasSubstr("scenario 1: " + std::to_string(k) + " steps"));

  // "Début" and a line per step as in the whole run, then the closing lines of step k.
  std::vector<std::string> log = Lines(ScratchDir::Read(dir.Path() / "info.txt"));
  ASSERT_EQ(log.size(), static_cast<std::size_t>(k) + 4);
  EXPECT_EQ(log[log.size() - 3], "k = " + std::to_string(k));
  EXPECT_THAT(log[log.size() - 2], StartsWith("t = " + std::to_string(k / 10)));
  EXPECT_EQ(log.back(), "dt = 0.1");
  log.resize(static_cast<std::size_t>(k) + 1);
  std::vector<std::string> goldenLog =
      Lines(ScratchDir::Read(source / "tests/golden/scenario1/info-continuous.txt"));
  ASSERT_GT(goldenLog.size(), static_cast<std::size_t>(k) + 1);
  goldenLog.resize(static_cast<std::size_t>(k) + 1);
  EXPECT_EQ(log, goldenLog);

  const std::vector<std::string> rows = Lines(ScratchDir::Read(trace));
  std::vector<std::string> goldenRows =
      Lines(ScratchDir::Read(source / "tests/golden/scenario1/trace.csv"));
  goldenRows.resize(static_cast<std::size_t>(k) + 1);  // the header and a row per step
  EXPECT_EQ(rows, goldenRows);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliInterrupt,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130},
                                           SignalCase{"SIGTERM", SIGTERM, 143}),
                         [](const auto& row) { return row.param.name; });

// A signal during a step that would take minutes (a standing vehicle, a heading prior of ±1e8 and
// a budget of 2000 bisections: some 40 million contractions at step 3) abandons the step: the
// run ends at once with the log and the trace of the two steps before it.
struct LongStepCase {
  std::string name;
  int signal;
  const char* threads;
  int exitCode;
};

inline void PrintTo(const LongStepCase& row, std::ostream* os) {
  *os << row.name;
}

class CliSignalInALongStep : public ::testing::TestWithParam<LongStepCase> {};

TEST_P(CliSignalInALongStep, EndsTheRunWithTheFinishedSteps) {
  ScratchDir dir;
  dir.Write("observer.txt", testing::StandingStillSettings(1e8, 2000));
  dir.Write("data1.txt", testing::StandingStillScenario(8));
  const LongStepCase& c = GetParam();
  testing::StartedProgram run(
      {ORDAVEX_CLI, "run", "1", "--no-draw", "--trace", "trace.csv", "--threads", c.threads});
  ASSERT_TRUE(run.Started());
  // Far less than the step would take; the test does not time the program more closely.
  const std::optional<int> code =
      run.SignalAfter(std::chrono::seconds(1), c.signal, std::chrono::seconds(30));
  const std::string out = testing::StartedProgram::Output();
  ASSERT_TRUE(code.has_value()) << "still running 30 s after the signal";
  EXPECT_EQ(*code, c.exitCode) << out;
  EXPECT_THAT(out,
              HasSubstr("interrupted by " + std::string(c.signal == SIGINT ? "SIGINT" : "SIGTERM") +
                        " at step 2 of 5"));
  EXPECT_EQ(ScratchDir::Read(dir.Path() / "info.txt"),
            "D\xE9"
            "but\nk = 1\nk = 2\nk = 2\nt = 0.2\ndt = 0.1\n");
  EXPECT_EQ(Lines(ScratchDir::Read(dir.Path() / "trace.csv")).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalInALongStep,
                         ::testing::Values(LongStepCase{"SigtermOneThread", SIGTERM, "1", 143},
                                           LongStepCase{"SigintOneThread", SIGINT, "1", 130},
                                           LongStepCase{"SigtermFourThreads", SIGTERM, "4", 143}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace ordavex
