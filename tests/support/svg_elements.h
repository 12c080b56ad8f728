#pragma once

#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <map>
#include <string>

namespace ordavex::testing {

// Start elements of an SVG file outside <defs> (where Qt keeps the hatch patterns), by name; an
// "error" entry when the file cannot be opened or is not well-formed XML.
inline std::map<std::string, int> SvgElements(const QString& fileName) {
  std::map<std::string, int> counts;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    counts["error"] = 1;
    return counts;
  }
  QXmlStreamReader xml(&file);
  int defs = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QStringLiteral("defs")) {
        ++defs;
      } else if (defs == 0) {
        ++counts[xml.name().toString().toStdString()];
      }
    } else if (xml.isEndElement() && xml.name() == QStringLiteral("defs")) {
      --defs;
    }
  }
  if (xml.hasError()) {
    counts["error"] = 1;
  }
  return counts;
}

// How many elements of that name SvgElements found.
inline int SvgCount(const std::map<std::string, int>& counts, const char* name) {
  const auto it = counts.find(name);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace ordavex::testing
