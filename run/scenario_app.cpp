#include "run/scenario_app.h"

#include <new>

#include "observer/input_error.h"
#include "run/headless_replay.h"

namespace ordavex {

namespace {

constexpr double kReferenceRadius = 0.1;
// Every flag passed to the step marks the measurement as an outlier for the report's count.
constexpr int kStepFlag = 0;

}  // namespace

ScenarioApp::ScenarioApp(const std::array<Panel*, kFrameCount>& panels, ReportSink* memo)
    : panels_(panels), paver_(std::make_unique<Paver>(0)) {
  ctx.memo = memo;
  ctx.paver = paver_.get();
  try {
    obs = observer(ReadObserverSettings(), ctx.inlierProbability);
  } catch (const InputError& e) {
    startupError_ = e.what();
  }
}

ScenarioApp::~ScenarioApp() = default;

void ScenarioApp::SetThreads(int threads) {
  paver_ = std::make_unique<Paver>(threads);
  ctx.paver = paver_.get();
}

void ScenarioApp::RunScenarioCommand(int n, const StepHook& hook) {
  RunScenarioFiles(n, "data" + std::to_string(n) + ".txt", "observer.txt", hook);
}

void ScenarioApp::RunScenarioFiles(int n, const std::string& scenarioFile,
                                   const std::string& settingsFile, const StepHook& hook) {
  ScenarioData loaded = ReadScenarioFile(scenarioFile);
  const ObserverSettings settings = ReadObserverSettings(settingsFile);
  SetScenario(std::move(loaded));
  Replay(n, settings, hook);
}

void ScenarioApp::LoadScenario(const std::string& fileName) {
  SetScenario(ReadScenarioFile(fileName));
}

void ScenarioApp::RunScenario(int scenarioNumber, const StepHook& hook) {
  Replay(scenarioNumber, ReadObserverSettings(), hook);
}

void ScenarioApp::SetScenario(ScenarioData loaded) {
  data = std::move(loaded);
  ctx.t = 0.0;
  ctx.dt = data.dt;
  ctx.landmark = {data.xLandmark, data.yLandmark};
  ctx.inlierProbability = 0.9;

  const double T = static_cast<double>(data.recordCount) * data.dt;
  struct Range {
    double xmin, xmax, ymin, ymax;
  };
  const std::array<Range, kFrameCount> ranges{{
      {-5, 25, -10, 20},
      {-5, 25, -10, 20},
      {-5, 25, -10, 20},
      {-20, 20, -20, 20},
      {0, T, 0, 16},
      {0, T, -5, 25},
      {0, T, -10, 20},
      {0, T, -3, 3},
      {0, T, -1, 5},
      {-5, 25, -10, 20},
      {0, T, 0, 120},
  }};
  for (std::size_t i = 0; i < kFrameCount; ++i) {
    const Range& r = ranges[i];
    ctx.frames[i] = Repere(panels_[i], r.xmin, r.xmax, r.ymin, r.ymax);
  }
}

void ScenarioApp::Save(int panel, const std::string& fileName) {
  Panel* p = panels_[static_cast<std::size_t>(panel)];
  if (p == nullptr) {
    return;
  }
  const std::string path = (outputDir / fileName).string();
  if (const SaveResult saved = p->SaveToFile(path); !saved) {
    outputErrors.push_back("could not write the bitmap " + QuotedPath(path) + ": " + saved.error);
  }
}

void ScenarioApp::Replay(int N, const ObserverSettings& settings, const StepHook& hook) {
  BeginRun(N, settings);
  try {
    while (HasNextStep()) {
      const StepOutcome outcome = NextStep();
      if (hook) {
        hook(k, outcome);
      }
      if (StopAsked(ctx)) {
        interruptedAt = k;
        break;
      }
    }
  } catch (const StepInterrupted&) {
    interruptedAt = k;
  }
  EndRun();
}

void ScenarioApp::BeginRun(int N, const ObserverSettings& settings) {
  if (inRun_) {
    EndRun();
  }
  const std::filesystem::path logPath = outputDir / "info.txt";
  if (!log_.Open(logPath)) {
    throw OutputError("cannot write the log " + QuotedPath(logPath) + ": " + log_.Error());
  }
  inRun_ = true;
  runNumber_ = N;
  outputErrors.clear();
  interruptedAt = 0;
  log_ << "D\xE9"
          "but"
       << '\n';

  ObserverSettings options = settings;
  options.windowNoise = windowNoise;
  obs = observer(options, ctx.inlierProbability);
  obs.Reset();
  k = 0;
  ctx.frames[9].Clear();
  ctx.frames[0].Clear();
  if (clearTimePlots) {
    for (std::size_t i :
         {std::size_t{5}, std::size_t{6}, std::size_t{7}, std::size_t{8}, std::size_t{10}}) {
      ctx.frames[i].Clear();
    }
  }
}

StepOutcome ScenarioApp::NextStep() {
  const double previousT = ctx.t;
  k = k + 1;
  ctx.t = ctx.t + ctx.dt;
  ctx.showStep = continuous ? true : (k % 50 == 0 && k > 50);
  const auto r = static_cast<std::size_t>(k);
  const StepMeasurements measured = MeasurementsOf(data, r, ctx.arithmetic);
  StepOutcome outcome;
  try {
    outcome = obs.Step(ctx, data.u1[r], data.u2[r], measured.bearing, kStepFlag, measured.heading,
                       measured.speed);
  } catch (const StepInterrupted&) {
    k = k - 1;
    ctx.t = previousT;
    throw;
  } catch (const std::bad_alloc&) {
    // The paving's boxes (bisectionLimit) or the windows (m) took what memory there was; the
    // queue goes with the old paver. The log keeps the finished steps, without closing lines.
    SetThreads(Threads());
    inRun_ = false;
    CloseLog();
    throw RunError(OutOfMemoryAt(k, obs));
  }
  ctx.frames[9].DrawDisc(data.refX[r], data.refY[r], kReferenceRadius, kGrey, kGrey, 1);
  if (ctx.showStep) {
    log_ << "k = " << k << '\n';
    const Landmark landmark = ctx.landmark;
    for (std::size_t f : {std::size_t{0}, std::size_t{3}}) {
      ctx.frames[f].DrawEllipse(data.refX[r], data.refY[r], data.ellipseA[r], data.ellipseB[r],
                                data.ellipseC[r], kBlack, kSolid, 1);
    }
    DrawVehicle(ctx.frames[0], landmark, data.posX[r], data.posY[r], data.heading[r], 1);
    DrawVehicle(ctx.frames[3], landmark, data.posX[r], data.posY[r], data.heading[r], 2);
    DrawVehicle(ctx.frames[9], landmark, data.posX[r], data.posY[r], data.heading[r], 1);
    ctx.frames[0].Refresh();
    ctx.frames[3].Refresh();
    if (continuous) {
      ctx.frames[0].Clear();
    }
    if (saveImages) {
      Save(3,
           "scenario" + std::to_string(runNumber_) + "zoom" + std::to_string(k) + imageExtension);
    }
  }
  return outcome;
}

void ScenarioApp::EndRun() {
  if (!inRun_) {
    return;
  }
  inRun_ = false;
  Save(0, "scenario" + std::to_string(runNumber_) + "all50" + imageExtension);
  Save(9, "scenario" + std::to_string(runNumber_) + "all" + imageExtension);
  log_ << "k = " << k << '\n';
  log_ << "t = " << ctx.t << '\n';
  log_ << "dt = " << ctx.dt << '\n';
  CloseLog();
}

void ScenarioApp::CloseLog() {
  if (!log_.Close()) {
    outputErrors.push_back("could not write the log " + QuotedPath(log_.Path()) + ": " +
                           log_.Error());
  }
}

int ScenarioNumberOfFile(const std::filesystem::path& scenarioFile) {
  const std::string name = scenarioFile.filename().string();
  const std::string digits = name.size() > 8 ? name.substr(4, name.size() - 8) : std::string();
  const bool numbered = name.starts_with("data") && name.ends_with(".txt") && !digits.empty() &&
                        digits.size() <= 6 && digits.front() != '0' &&
                        digits.find_first_not_of("0123456789") == std::string::npos;
  return numbered ? std::stoi(digits) : 1;
}

}  // namespace ordavex
