// Parses and writes a generated 50,000-block world document with our JSON and
// with QJsonDocument in the same run, and prints MB/s and the ratios.

#include "engine/core/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>
#include <functional>

namespace {

QVariantMap make_world(int blocks) {
  QVariantList list;
  list.reserve(blocks);
  const char* shapes[] = {"Block", "Wedge", "Cylinder", "Sphere"};
  const char* materials[] = {"Plastic", "Wood", "Granite", "Neon"};
  for (int i = 0; i < blocks; ++i) {
    QVariantMap b;
    b.insert("Anchored", (i % 3) != 0);
    b.insert("CanCollide", true);
    // The unsigned product wraps at 32 bits and the mask keeps the low 24, padded to six hex
    // digits: i = 1 gives #3779B1, i = 0 gives #000000.
    b.insert("Color", QStringLiteral("#%1").arg((i * 2654435761u) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper());
    b.insert("Id", QStringLiteral("%1_%2").arg(1000000 + i * 37).arg(i));
    b.insert("Locked", false);
    b.insert("Material", materials[i % 4]);
    b.insert("Name", QStringLiteral("Part %1").arg(i));
    // One block in ten has an empty parent and the others share one by tens: i = 23 gives m_2.
    // Both arms are QVariant so that the conditional has one type.
    b.insert("ParentId", i % 10 == 0 ? QVariant(QString()) : QVariant(QStringLiteral("m_%1").arg(i / 10)));
    b.insert("RotX", 0.0);
    b.insert("RotY", (i % 8) * 0.7853981633974483);
    b.insert("RotZ", 0.0);
    b.insert("SizeX", 1.0 + (i % 5));
    b.insert("SizeY", 1.0);
    b.insert("SizeZ", 2.0 + (i % 3) * 0.5);
    b.insert("Transparency", (i % 7) * 0.1);
    b.insert("Type", shapes[i % 4]);
    // Rows of 200 along x, 1.5 apart; y steps up after 4,000 blocks. i = 4321 lands at x = 31.5, y
    // = 1.5, z = -118.5.
    b.insert("X", (i % 200) * 1.5 - 150.0);
    b.insert("Y", 0.5 + (i / 4000) * 1.0);
    b.insert("Z", ((i / 200) % 200) * 1.5 - 150.0);
    b.insert("_meta", QVariantMap{});
    list.append(b);
  }
  QVariantMap doc;
  doc.insert("blocks", list);
  doc.insert("entities", QVariantList{});
  doc.insert("scripts", QVariantList{});
  doc.insert("meta", QVariantMap{{"name", "bench"}, {"format", 2}});
  return doc;
}

// Best of a few runs, in seconds.
double best_of(int runs, const std::function<void()>& fn) {
  // Far above a real run, so the first time replaces it. The minimum is kept because other load on
  // the machine can only add time.
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    fn();
    best = std::min(best, double(t.nsecsElapsed()) / 1e9);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QVariantMap doc = make_world(50000);
  // Both parsers read this one text, and its size is the MB figure for all four speeds. Qt indents
  // with spaces, so its write speed is counted in our bytes, not its own; the ratios compare times
  // alone.
  const QByteArray text = engine::Json::write(doc, engine::Json::Indent::Tab);
  const double mb = double(text.size()) / (1024.0 * 1024.0);
  std::printf("document: 50000 blocks, %.1f MB (tab-indented)\n", mb);

  // volatile keeps the compiler from dropping work whose result is otherwise unused.
  volatile qsizetype sink = 0;
  if (argc > 1 && QByteArray(argv[1]) == "--parse-only") {  // for profiling
    for (int i = 0; i < 10; ++i) sink += engine::Json::parse(text).value.toMap().size();
    return 0;
  }
  const double ours_parse = best_of(5, [&] { sink += engine::Json::parse(text).value.toMap().size(); });
  // toVariant is timed too, because our parser already ends in a QVariant; fromVariant is counted
  // in the write below for the same reason.
  const double qt_parse = best_of(5, [&] { sink += QJsonDocument::fromJson(text).toVariant().toMap().size(); });
  const double ours_write = best_of(5, [&] { sink += engine::Json::write(doc, engine::Json::Indent::Tab).size(); });
  const double qt_write = best_of(5, [&] { sink += QJsonDocument::fromVariant(doc).toJson(QJsonDocument::Indented).size(); });

  std::printf("parse into QVariant: ours %.1f MB/s, Qt %.1f MB/s, ratio %.2fx (target >= 2x)\n", mb / ours_parse,
              mb / qt_parse, qt_parse / ours_parse);
  std::printf("write from QVariant: ours %.1f MB/s, Qt %.1f MB/s, ratio %.2fx (target >= 2x)\n", mb / ours_write,
              mb / qt_write, qt_write / ours_write);
  return 0;
}
