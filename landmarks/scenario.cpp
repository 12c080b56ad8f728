#include "landmarks/scenario.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <unordered_set>

#include "landmarks/record_reader.h"
#include "observer/input_error.h"

namespace ordavex {

namespace {

// Magnitudes beyond these are refused, so that every sum and product the estimator forms stays
// finite.
constexpr double kMaxTime = 1e9;
constexpr double kMaxPosition = 1e9;
constexpr double kMaxSpeed = 1e4;
constexpr double kMaxTurnRate = 1e4;
constexpr double kMaxRange = 1e9;
constexpr double kMaxAngle = 1e4;

// "name: not finite" or "name: out of range (...)"; empty for a usable value.
std::string ValueFault(const char* name, double value, double limit) {
  if (!std::isfinite(value)) {
    return std::string(name) + ": not finite";
  }
  if (std::fabs(value) > limit) {
    return std::string(name) + ": out of range (at most " + NumberText(limit) +
           " in magnitude, is " + NumberText(value) + ")";
  }
  return {};
}

// The rules of the format, applied to one record at a time in file order; the reader and the
// check of a scenario made in memory share them. Each Add returns the record's fault (the record
// is then not added) or an empty string.
class ScenarioRules {
 public:
  explicit ScenarioRules(LandmarkScenario& s) : s_(s) {}

  std::string AddLandmark(const LandmarkScenario::KnownLandmark& l) {
    if (l.id < 0) {
      return "landmark: id must be from 0 to 2147483647, is " + std::to_string(l.id);
    }
    for (const auto& [name, value] : {std::pair{"x", l.x}, {"y", l.y}}) {
      if (std::string fault = ValueFault(name, value, kMaxPosition); !fault.empty()) {
        return "landmark: " + fault;
      }
    }
    if (!ids_.insert(l.id).second) {
      return "duplicate landmark " + std::to_string(l.id);
    }
    s_.landmarks.push_back(l);
    return {};
  }

  std::string AddCommand(const LandmarkScenario::Command& c) {
    if (std::string fault =
            Values("command",
                   {{"t", c.t, kMaxTime}, {"v", c.v, kMaxSpeed}, {"omega", c.omega, kMaxTurnRate}});
        !fault.empty()) {
      return fault;
    }
    if (!s_.commands.empty()) {
      if (std::string fault = Order("command", c.t, s_.commands.back().t, true); !fault.empty()) {
        return fault;
      }
    }
    s_.commands.push_back(c);
    return {};
  }

  std::string AddMeasurement(const LandmarkScenario::Measurement& m) {
    if (std::string fault = Values("measurement", {{"t", m.t, kMaxTime},
                                                   {"range", m.range, kMaxRange},
                                                   {"bearing", m.bearing, kMaxAngle}});
        !fault.empty()) {
      return fault;
    }
    if (!s_.measurements.empty()) {
      if (std::string fault = Order("measurement", m.t, s_.measurements.back().t, false);
          !fault.empty()) {
        return fault;
      }
    }
    if (ids_.count(m.landmark) == 0) {
      return "unknown landmark " + std::to_string(m.landmark);
    }
    if (!(m.range > 0)) {
      return "measurement: range must be positive (is " + NumberText(m.range) + ")";
    }
    s_.measurements.push_back(m);
    return {};
  }

  std::string AddTruth(const LandmarkScenario::TruthPose& p) {
    if (std::string fault = Values("truth", {{"t", p.t, kMaxTime},
                                             {"x", p.x, kMaxPosition},
                                             {"y", p.y, kMaxPosition},
                                             {"theta", p.theta, kMaxAngle}});
        !fault.empty()) {
      return fault;
    }
    if (!s_.truth.empty()) {
      if (std::string fault = Order("truth", p.t, s_.truth.back().t, true); !fault.empty()) {
        return fault;
      }
    }
    s_.truth.push_back(p);
    return {};
  }

  // The rules on the whole file. A fault of the first measurement sets `atFirstMeasurement`.
  std::string Finish(bool& atFirstMeasurement) const {
    atFirstMeasurement = false;
    if (s_.measurements.empty()) {
      return "no measurement";
    }
    const double first = s_.measurements.front().t;
    atFirstMeasurement = true;
    if (s_.commands.empty()) {
      return "measurement at " + NumberText(first) + ", but there is no command";
    }
    if (first < s_.commands.front().t) {
      return "measurement at " + NumberText(first) + " before the first command (at " +
             NumberText(s_.commands.front().t) + ")";
    }
    atFirstMeasurement = false;
    return {};
  }

 private:
  struct Value {
    const char* name;
    double value;
    double limit;
  };

  static std::string Values(const char* kind, std::initializer_list<Value> values) {
    for (const Value& v : values) {
      if (std::string fault = ValueFault(v.name, v.value, v.limit); !fault.empty()) {
        return std::string(kind) + ": " + fault;
      }
    }
    return {};
  }

  static std::string Order(const char* kind, double t, double previous, bool strictly) {
    if (t < previous) {
      return std::string(kind) + ": time goes backwards (" + NumberText(t) + " after " +
             NumberText(previous) + ")";
    }
    if (strictly && t == previous) {
      return std::string(kind) + ": time does not increase (" + NumberText(t) + " again)";
    }
    return {};
  }

  LandmarkScenario& s_;
  std::unordered_set<int> ids_;
};

}  // namespace

bool StartsAsLandmarkScenario(const std::string& firstLine) {
  std::string_view line(firstLine);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
  }
  const std::string prefix = std::string(kLandmarkScenarioFormat) + " ";
  return line.substr(0, prefix.size()) == prefix;
}

LandmarkScenario ReadLandmarkScenario(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    throw InputError(fileName + ": cannot open the scenario file");
  }
  return ReadLandmarkScenario(in, fileName);
}

LandmarkScenario ReadLandmarkScenario(std::istream& in, const std::string& fileName) {
  RecordReader reader(in, fileName);
  reader.ReadHeader(kLandmarkScenarioFormat, "landmark scenario");
  LandmarkScenario s;
  ScenarioRules rules(s);
  int firstMeasurementLine = 0;
  while (reader.Next()) {
    const std::string_view kind = reader.Fields().front();
    std::string fault;
    if (kind == "landmark") {
      reader.ExpectFields(4);
      fault = rules.AddLandmark(
          {reader.Integer(1, "id"), reader.Number(2, "x"), reader.Number(3, "y")});
    } else if (kind == "command") {
      reader.ExpectFields(4);
      fault = rules.AddCommand(
          {reader.Number(1, "t"), reader.Number(2, "v"), reader.Number(3, "omega")});
    } else if (kind == "measurement") {
      reader.ExpectFields(5);
      fault = rules.AddMeasurement({reader.Number(1, "t"), reader.Integer(2, "landmark id"),
                                    reader.Number(3, "range"), reader.Number(4, "bearing")});
      if (fault.empty() && firstMeasurementLine == 0) {
        firstMeasurementLine = reader.Line();
      }
    } else if (kind == "truth") {
      reader.ExpectFields(5);
      fault = rules.AddTruth({reader.Number(1, "t"), reader.Number(2, "x"), reader.Number(3, "y"),
                              reader.Number(4, "theta")});
    } else {
      fault = "unknown record kind " + QuotedField(kind);
    }
    if (!fault.empty()) {
      reader.Fail(fault);
    }
  }
  bool atFirstMeasurement = false;
  if (std::string fault = rules.Finish(atFirstMeasurement); !fault.empty()) {
    throw InputError(atFirstMeasurement
                         ? fileName + ":" + std::to_string(firstMeasurementLine) + ": " + fault
                         : fileName + ": " + fault);
  }
  return s;
}

std::optional<std::string> CheckLandmarkScenario(const LandmarkScenario& scenario) {
  LandmarkScenario copy;
  ScenarioRules rules(copy);
  const auto at = [](const char* kind, std::size_t i, const std::string& fault) {
    return std::string(kind) + " " + std::to_string(i) + ": " + fault;
  };
  for (std::size_t i = 0; i < scenario.landmarks.size(); ++i) {
    if (std::string fault = rules.AddLandmark(scenario.landmarks[i]); !fault.empty()) {
      return at("landmark", i, fault);
    }
  }
  for (std::size_t i = 0; i < scenario.commands.size(); ++i) {
    if (std::string fault = rules.AddCommand(scenario.commands[i]); !fault.empty()) {
      return at("command", i, fault);
    }
  }
  for (std::size_t i = 0; i < scenario.measurements.size(); ++i) {
    if (std::string fault = rules.AddMeasurement(scenario.measurements[i]); !fault.empty()) {
      return at("measurement", i, fault);
    }
  }
  for (std::size_t i = 0; i < scenario.truth.size(); ++i) {
    if (std::string fault = rules.AddTruth(scenario.truth[i]); !fault.empty()) {
      return at("truth", i, fault);
    }
  }
  bool atFirstMeasurement = false;
  if (std::string fault = rules.Finish(atFirstMeasurement); !fault.empty()) {
    return atFirstMeasurement ? at("measurement", 0, fault) : fault;
  }
  return std::nullopt;
}

void WriteLandmarkScenario(std::ostream& out, const LandmarkScenario& s) {
  if (const auto fault = CheckLandmarkScenario(s)) {
    throw InputError("the scenario cannot be written: " + *fault);
  }
  const auto n = NumberText;
  out << kLandmarkScenarioFormat << " 1\n";
  for (const auto& l : s.landmarks) {
    out << "landmark " << l.id << ' ' << n(l.x) << ' ' << n(l.y) << '\n';
  }
  std::size_t c = 0;
  std::size_t m = 0;
  std::size_t r = 0;
  constexpr double kNone = std::numeric_limits<double>::infinity();
  for (;;) {
    const double tc = c < s.commands.size() ? s.commands[c].t : kNone;
    const double tm = m < s.measurements.size() ? s.measurements[m].t : kNone;
    const double tr = r < s.truth.size() ? s.truth[r].t : kNone;
    if (tc == kNone && tm == kNone && tr == kNone) {
      break;
    }
    if (tc <= tm && tc <= tr) {
      const auto& x = s.commands[c++];
      out << "command " << n(x.t) << ' ' << n(x.v) << ' ' << n(x.omega) << '\n';
    } else if (tm <= tr) {
      const auto& x = s.measurements[m++];
      out << "measurement " << n(x.t) << ' ' << x.landmark << ' ' << n(x.range) << ' '
          << n(x.bearing) << '\n';
    } else {
      const auto& x = s.truth[r++];
      out << "truth " << n(x.t) << ' ' << n(x.x) << ' ' << n(x.y) << ' ' << n(x.theta) << '\n';
    }
  }
}

bool IsLandmarkScenarioFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    return false;
  }
  std::string first;
  // The first line only, and no more than a line of the format may hold.
  char c = 0;
  while (first.size() < 1024 && in.get(c) && c != '\n') {
    first.push_back(c);
  }
  return StartsAsLandmarkScenario(first);
}

}  // namespace ordavex
