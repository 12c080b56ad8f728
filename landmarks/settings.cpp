#include "landmarks/settings.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "interval/trigonometry.h"
#include "landmarks/record_reader.h"
#include "observer/input_error.h"

namespace ordavex {

namespace {

constexpr double kMaxBound = 1e4;
constexpr double kMaxPosition = 1e9;
constexpr double kMaxAngle = 1e4;
constexpr double kMaxPriorTurns = 100;

// The fault of a bound: empty when it is finite, non-negative and at most `limit`.
std::string BoundFault(const char* name, double value, double limit = kMaxBound) {
  const std::string prefix = name[0] == '\0' ? std::string() : std::string(name) + " ";
  if (!std::isfinite(value)) {
    return prefix + "must be finite";
  }
  if (value < 0) {
    return prefix + "must not be negative, is " + NumberText(value);
  }
  if (value > limit) {
    return prefix + "must be at most " + NumberText(limit) + ", is " + NumberText(value);
  }
  return {};
}

// The fault of a count: empty when it lies in [1, most].
std::string CountFault(int value, int most) {
  if (value < 1) {
    return "must be at least 1, is " + std::to_string(value);
  }
  if (value > most) {
    return "must be at most " + std::to_string(most) + ", is " + std::to_string(value);
  }
  return {};
}

std::string DriftFault(const LandmarkSettings::Drift& d) {
  if (!d.given) {
    return d.further.empty() ? std::string() : "further lines without a first one";
  }
  if (d.further.size() + 1 > kMaxDriftLines) {
    return "at most " + std::to_string(kMaxDriftLines) + " lines, has " +
           std::to_string(d.further.size() + 1);
  }
  const std::vector<LandmarkSettings::Drift::Line> lines = d.Lines();
  for (std::size_t j = 0; j < lines.size(); ++j) {
    std::string cName(1, 'c');
    std::string dName(1, 'd');
    if (j > 0) {
      cName.append(std::to_string(j + 1));
      dName.append(std::to_string(j + 1));
    }
    if (std::string fault = BoundFault(cName.c_str(), lines[j].c); !fault.empty()) {
      return fault;
    }
    if (std::string fault = BoundFault(dName.c_str(), lines[j].d); !fault.empty()) {
      return fault;
    }
  }
  return {};
}

// The checks of each key on its own, in the file's key order; the reader runs the one of a key
// as it reads it, the check of settings made in memory runs them all.
struct KeyCheck {
  const char* key;
  std::function<std::string(const LandmarkSettings&)> fault;
};

const std::vector<KeyCheck>& KeyChecks() {
  static const std::vector<KeyCheck> checks{
      {"m",
       [](const LandmarkSettings& s) -> std::string {
         if (s.m < 1) {
           return "must be at least 1, is " + std::to_string(s.m);
         }
         if (s.m > kMaxWindow) {
           return "must be at most " + std::to_string(kMaxWindow) + ", is " + std::to_string(s.m);
         }
         return {};
       }},
      {"q",
       [](const LandmarkSettings& s) -> std::string {
         if (s.q < 0) {
           return "must not be negative, is " + std::to_string(s.q);
         }
         return {};
       }},
      {"bisection-limit",
       [](const LandmarkSettings& s) -> std::string {
         if (s.bisectionLimit > kMaxBisectionLimit) {
           return "must be at most " + std::to_string(kMaxBisectionLimit) + ", is " +
                  std::to_string(s.bisectionLimit);
         }
         return {};
       }},
      {"estimate-at",
       [](const LandmarkSettings& s) -> std::string {
         if (s.estimateAt != LandmarkSettings::EstimateAt::kRate) {
           return {};
         }
         if (!std::isfinite(s.rate) || !(s.rate > 0)) {
           return "the rate must be positive, is " + NumberText(s.rate);
         }
         return BoundFault("the rate", s.rate, kMaxRate);
       }},
      {"lag", [](const LandmarkSettings& s) { return BoundFault("", s.lag, kMaxLag); }},
      {"speed-error", [](const LandmarkSettings& s) { return BoundFault("", s.speedError); }},
      {"turn-rate-error",
       [](const LandmarkSettings& s) { return BoundFault("", s.turnRateError); }},
      {"speed-drift", [](const LandmarkSettings& s) { return DriftFault(s.speedDrift); }},
      {"turn-rate-drift", [](const LandmarkSettings& s) { return DriftFault(s.turnRateDrift); }},
      {"range-error",
       [](const LandmarkSettings& s) -> std::string {
         const LandmarkSettings::RangeError& r = s.rangeError;
         for (const auto& [name, value] :
              {std::pair{"a1", r.a1}, {"b1", r.b1}, {"a2", r.a2}, {"b2", r.b2}}) {
           if (std::string fault = BoundFault(name, value); !fault.empty()) {
             return fault;
           }
         }
         return {};
       }},
      {"bearing-error", [](const LandmarkSettings& s) { return BoundFault("", s.bearingError); }},
      {"prior",
       [](const LandmarkSettings& s) -> std::string {
         const char* names[3] = {"x", "y", "theta"};
         for (std::size_t i = 0; i < 3; ++i) {
           const double lo = s.prior[2 * i];
           const double hi = s.prior[2 * i + 1];
           const double limit = i < 2 ? kMaxPosition : kMaxAngle;
           if (!std::isfinite(lo) || !std::isfinite(hi)) {
             return std::string(names[i]) + " bounds must be finite";
           }
           if (std::fabs(lo) > limit || std::fabs(hi) > limit) {
             return std::string(names[i]) + " bounds must lie within " + NumberText(limit) +
                    " of 0";
           }
           if (lo > hi) {
             return std::string(names[i]) + " lower bound " + NumberText(lo) +
                    " is above its upper bound " + NumberText(hi);
           }
         }
         if (s.prior[5] - s.prior[4] > kMaxPriorTurns * TWO_PI) {
           return "the theta range must be at most " + NumberText(kMaxPriorTurns) +
                  " turns wide, is " + NumberText(s.prior[5] - s.prior[4]) + " rad";
         }
         return {};
       }},
      {"recovery", [](const LandmarkSettings&) { return std::string(); }},
      {"start-boxes",
       [](const LandmarkSettings& s) { return CountFault(s.startBoxes, kMaxStartBoxes); }},
      {"predict-from",
       [](const LandmarkSettings& s) { return CountFault(s.predictFrom, kMaxPredictFrom); }},
      {"bisection-heading-scale",
       [](const LandmarkSettings& s) -> std::string {
         if (std::string fault = BoundFault("", s.bisectionHeadingScale, kMaxHeadingScale);
             !fault.empty()) {
           return fault;
         }
         if (!(s.bisectionHeadingScale > 0)) {
           return "must be positive, is " + NumberText(s.bisectionHeadingScale);
         }
         return {};
       }},
  };
  return checks;
}

const KeyCheck* FindKey(std::string_view key) {
  for (const KeyCheck& check : KeyChecks()) {
    if (key == check.key) {
      return &check;
    }
  }
  return nullptr;
}

constexpr const char* kRequired[] = {"m",
                                     "q",
                                     "bisection-limit",
                                     "speed-error",
                                     "turn-rate-error",
                                     "range-error",
                                     "bearing-error",
                                     "prior"};

// What relates two keys: q < m.
std::string CrossFault(const LandmarkSettings& s) {
  if (s.q >= s.m) {
    return "must be less than m (" + std::to_string(s.m) + "), is " + std::to_string(s.q);
  }
  return {};
}

// A key's values from the record's fields into the settings.
void ReadValues(const RecordReader& r, const std::string& key, LandmarkSettings& s) {
  const auto one = [&](double& target) {
    r.ExpectFields(2);
    target = r.Number(1, "");
  };
  const auto drift = [&](LandmarkSettings::Drift& d) {
    if (r.Field(1, "c") == "none") {
      r.ExpectFields(2);
      d = {};
      return;
    }
    // c d, then up to kMaxDriftLines - 1 further pairs c2 d2 ...
    const std::size_t pairs = std::min(r.Fields().size() / 2, kMaxDriftLines);
    r.ExpectFields(1 + 2 * std::max<std::size_t>(pairs, 1));
    d.given = true;
    d.c = r.Number(1, "c");
    d.d = r.Number(2, "d");
    d.further.clear();
    for (std::size_t j = 1; j < pairs; ++j) {
      std::string c(1, 'c');
      std::string dName(1, 'd');
      c.append(std::to_string(j + 1));
      dName.append(std::to_string(j + 1));
      d.further.push_back({r.Number(1 + 2 * j, c), r.Number(2 + 2 * j, dName)});
    }
  };
  const auto word = [&](const char* a, const char* b) {
    r.ExpectFields(2);
    const std::string_view w = r.Field(1, std::string(a) + " or " + b);
    if (w != a && w != b) {
      r.Fail(key + ": expected " + a + " or " + b + ", found " + QuotedField(w));
    }
    return w == a;
  };
  if (key == "m" || key == "q" || key == "bisection-limit" || key == "start-boxes" ||
      key == "predict-from") {
    r.ExpectFields(2);
    const int v = r.Integer(1, "");
    (key == "m"                 ? s.m
     : key == "q"               ? s.q
     : key == "bisection-limit" ? s.bisectionLimit
     : key == "start-boxes"     ? s.startBoxes
                                : s.predictFrom) = v;
  } else if (key == "estimate-at") {
    const std::string_view w = r.Field(1, "measurement or rate");
    if (w == "measurement") {
      r.ExpectFields(2);
      s.estimateAt = LandmarkSettings::EstimateAt::kMeasurement;
    } else if (w == "rate") {
      r.ExpectFields(3);
      s.estimateAt = LandmarkSettings::EstimateAt::kRate;
      s.rate = r.Number(2, "rate");
    } else {
      r.Fail(key + ": expected measurement or rate, found " + QuotedField(w));
    }
  } else if (key == "lag") {
    one(s.lag);
  } else if (key == "speed-error") {
    one(s.speedError);
  } else if (key == "turn-rate-error") {
    one(s.turnRateError);
  } else if (key == "speed-drift") {
    drift(s.speedDrift);
  } else if (key == "turn-rate-drift") {
    drift(s.turnRateDrift);
  } else if (key == "range-error") {
    r.ExpectFields(5);
    s.rangeError = {r.Number(1, "a1"), r.Number(2, "b1"), r.Number(3, "a2"), r.Number(4, "b2")};
  } else if (key == "bearing-error") {
    one(s.bearingError);
  } else if (key == "bisection-heading-scale") {
    one(s.bisectionHeadingScale);
  } else if (key == "prior") {
    r.ExpectFields(7);
    const char* names[6] = {"x lo", "x hi", "y lo", "y hi", "theta lo", "theta hi"};
    for (std::size_t i = 0; i < 6; ++i) {
      s.prior[i] = r.Number(i + 1, names[i]);
    }
  } else if (key == "recovery") {
    s.recovery = word("on", "off");
  }
}

}  // namespace

std::vector<LandmarkSettings::Drift::Line> LandmarkSettings::Drift::Lines() const {
  std::vector<Line> lines;
  if (given) {
    lines.push_back({c, d});
    lines.insert(lines.end(), further.begin(), further.end());
  }
  return lines;
}

LandmarkSettings ReadLandmarkSettings(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    throw InputError(fileName + ": cannot open the settings file");
  }
  return ReadLandmarkSettings(in, fileName);
}

LandmarkSettings ReadLandmarkSettings(std::istream& in, const std::string& fileName) {
  RecordReader reader(in, fileName);
  reader.ReadHeader(kLandmarkSettingsFormat, "landmark settings");
  LandmarkSettings s;
  std::map<std::string, int, std::less<>> lines;
  while (reader.Next()) {
    const std::string key(reader.Fields().front());
    const KeyCheck* check = FindKey(key);
    if (check == nullptr) {
      reader.Fail(QuotedField(key) + ": unknown key");
    }
    if (const auto seen = lines.find(key); seen != lines.end()) {
      reader.Fail(key + ": repeated (first on line " + std::to_string(seen->second) + ")");
    }
    lines.emplace(key, reader.Line());
    ReadValues(reader, key, s);
    if (std::string fault = check->fault(s); !fault.empty()) {
      reader.Fail(key + ": " + fault);
    }
  }
  for (const char* key : kRequired) {
    if (lines.count(key) == 0) {
      throw InputError(fileName + ": " + key + " is missing");
    }
  }
  if (std::string fault = CrossFault(s); !fault.empty()) {
    throw InputError(fileName + ":" + std::to_string(lines.at("q")) + ": q: " + fault);
  }
  return s;
}

std::optional<LandmarkSettingsProblem> CheckLandmarkSettings(const LandmarkSettings& s) {
  for (const KeyCheck& check : KeyChecks()) {
    if (std::string fault = check.fault(s); !fault.empty()) {
      return LandmarkSettingsProblem{check.key, fault};
    }
  }
  if (std::string fault = CrossFault(s); !fault.empty()) {
    return LandmarkSettingsProblem{"q", fault};
  }
  return std::nullopt;
}

void WriteLandmarkSettings(std::ostream& out, const LandmarkSettings& s) {
  if (const auto problem = CheckLandmarkSettings(s)) {
    throw InputError("the settings cannot be written: " + problem->key + ": " + problem->message);
  }
  const auto n = NumberText;
  const auto drift = [&](const LandmarkSettings::Drift& d) {
    if (!d.given) {
      return std::string("none");
    }
    std::string text;
    for (const LandmarkSettings::Drift::Line& line : d.Lines()) {
      if (!text.empty()) {
        text.push_back(' ');
      }
      text.append(n(line.c)).append(" ").append(n(line.d));
    }
    return text;
  };
  out << kLandmarkSettingsFormat << " 1\n";
  out << "m " << s.m << '\n';
  out << "q " << s.q << '\n';
  out << "bisection-limit " << s.bisectionLimit << '\n';
  out << "estimate-at "
      << (s.estimateAt == LandmarkSettings::EstimateAt::kRate ? "rate " + n(s.rate)
                                                              : std::string("measurement"))
      << '\n';
  out << "lag " << n(s.lag) << '\n';
  out << "speed-error " << n(s.speedError) << '\n';
  out << "turn-rate-error " << n(s.turnRateError) << '\n';
  out << "speed-drift " << drift(s.speedDrift) << '\n';
  out << "turn-rate-drift " << drift(s.turnRateDrift) << '\n';
  const LandmarkSettings::RangeError& r = s.rangeError;
  out << "range-error " << n(r.a1) << ' ' << n(r.b1) << ' ' << n(r.a2) << ' ' << n(r.b2) << '\n';
  out << "bearing-error " << n(s.bearingError) << '\n';
  out << "prior";
  for (double v : s.prior) {
    out << ' ' << n(v);
  }
  out << '\n';
  out << "recovery " << (s.recovery ? "on" : "off") << '\n';
  out << "start-boxes " << s.startBoxes << '\n';
  out << "predict-from " << s.predictFrom << '\n';
  out << "bisection-heading-scale " << n(s.bisectionHeadingScale) << '\n';
}

}  // namespace ordavex
