#pragma once

// An asset cache in the test's data folder and a stand-in web service that
// answers from a table of paths (404 for the rest).

#include "support/http_standin.h"
#include "support/test_util.h"
#include "world/asset_loader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <gtest/gtest.h>

namespace zvtest {

// If done is still false after start, the wait ran out. On failure path and kind are empty; on
// success message is.
struct AssetOutcome {
  bool done = false;
  bool resolved = false;
  QString ref;
  QString path;
  QString kind;
  QString message;
};

class AssetFixture : public ::testing::Test {
protected:
  void SetUp() override {
    QDir(AssetLoader::cache_dir_path()).removeRecursively();
    AssetLoader::set_base_url(QString::fromUtf8(server.base()));
    // The table is read anew for each request, so a test may change an answer between two
    // requests.
    server.set_handler([this](const HttpStandin::Request& q) {
      HttpStandin::Reply missing;
      missing.status = 404;
      missing.body = R"({"message":"no such asset"})";
      return answers.value(q.path, missing);
    });
  }
  // The base address is static and would outlast the test, so it is set back to empty.
  void TearDown() override { AssetLoader::set_base_url(QString()); }

  static QString cache_file(const QString& name) { return QDir(AssetLoader::cache_dir_path()).filePath(name); }
  static void put(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(AssetLoader::cache_dir_path());
    QFile f(cache_file(name));
    // A failed assertion here ends put but not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray read(const QString& path) {
    QFile f(path);
    // A missing file and an empty one both read as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Names in the cache folder that belong to an asset ("<id>." at the start).
  static QStringList files_of(int id) {
    // The dot keeps ids apart: for id 1 the prefix "1." matches "1.png" but not "12.png".
    const QString prefix = QString::number(id) + QLatin1Char('.');
    QStringList out;
    for (const QString& n : QDir(AssetLoader::cache_dir_path()).entryList(QDir::Files, QDir::Name))
      if (n.startsWith(prefix)) out << n;
    return out;
  }
  static QByteArray png_bytes(int w = 4, int h = 2) {
    QImage img(w, h, QImage::Format_RGBA8888);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
  }

  // Connects, requests, and notes whether the outcome came before request returned.
  static AssetOutcome start(AssetLoader& loader, const QString& ref, const QString& kind, bool* synchronous = nullptr) {
    // The connections stay on the loader after start returns, so the outcome is shared with them
    // and a late signal still has somewhere to write. The ref is not compared, so run one request
    // at a time per loader.
    auto out = std::make_shared<AssetOutcome>();
    QObject::connect(&loader, &AssetLoader::resolved, &loader, [out](const QString& r, const QString& p, const QString& k) {
      *out = AssetOutcome{true, true, r, p, k, QString()};
    });
    QObject::connect(&loader, &AssetLoader::failed, &loader, [out](const QString& r, const QString& m) {
      *out = AssetOutcome{true, false, r, QString(), QString(), m};
    });
    loader.request(ref, kind);
    if (synchronous) *synchronous = out->done;
    wait_until([&] { return out->done; }, 5000);
    return *out;
  }

  void describe(int id, const QByteArray& url, const QByteArray& kind) {
    HttpStandin::Reply r;
    // The values go into the JSON unescaped, so they must contain no quotes or backslashes.
    r.body = "{\"url\":\"" + url + "\",\"kind\":\"" + kind + "\"}";
    answers.insert("/api/assets/" + QByteArray::number(id), r);
  }
  void serve(const QByteArray& path, const QByteArray& body, int status = 200) {
    HttpStandin::Reply r;
    r.status = status;
    r.body = body;
    answers.insert(path, r);
  }

  HttpStandin server;
  QHash<QByteArray, HttpStandin::Reply> answers;
};

}  // namespace zvtest
