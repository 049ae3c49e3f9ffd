/*
 * Runs an AssetBox against a loopback HTTP server and a struct of callbacks, so that a test can
 * script replies, drive the panel and read back what it asked for. Replies are looked up by the
 * whole request path with its query, and a path without an entry gets a 404. The callbacks read
 * the studio's fields when they are called, so a test may change them after the panel is built;
 * importer alone is read when the shell is made. Each test starts with the cache directory
 * removed.
 */
#pragma once

// An AssetBox over a scripted loopback site and a Studio stand-in that
// records what the panel asks of it.

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "studio/panels/asset_box.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// Callbacks from shell() capture this, so the studio has to outlive every panel built from it. The
// calls list keeps the order of events, which the tests compare as a whole.
struct FakeStudio {
  QStringList calls;  // "push import Car", "finish", "refresh <id> chunked"
  QString selected_for_light, hub_selected;
  bool hub = false, world = true, importer = true;
  QList<QVariantMap> entities;
  std::optional<double> placement;
  engine::vec3 spawn{5.0f, 1.0f, -3.0f};
  double asked_offset = -1.0;
  engine::vec3 import_point{-1.0f};
  QString import_result = QStringLiteral("E1");
  bool refuse_update = false, refuse_add = false;
  int next_id = 1;

  // The pointer goes into the list, so use it before entities is added to or shortened.
  QVariantMap* find(const QString& id) {
    for (QVariantMap& e : entities) {
      if (e.value("Id") == id) return &e;
    }
    return nullptr;
  }

  AssetBox::Shell shell() {
    AssetBox::Shell s;
    s.close_asset_box = [this] { calls << "close"; };
    s.push_undo = [this](const QString& l) { calls << "push " + l; };
    s.finish_undo = [this] { calls << "finish"; };
    s.refresh_after_world_change = [this](const QString& id, bool chunked) {
      calls << "refresh " + id + (chunked ? " chunked" : "");
    };
    s.selected_target_for_light = [this] { return selected_for_light; };
    s.has_hub = [this] { return hub; };
    s.hub_selected_id = [this] { return hub_selected; };
    s.model_spawn_position = [this](double offset) {
      asked_offset = offset;
      return spawn;
    };
    s.has_world_model = [this] { return world; };
    s.get_entities = [this] {
      QVariantList out;
      for (const QVariantMap& e : entities) out << e;
      return out;
    };
    s.get_entity = [this](const QString& id) {
      QVariantMap* e = find(id);
      return e ? *e : QVariantMap();
    };
    // New ids run C1, C2 and so on. A refusal returns an empty map and logs nothing, so the log
    // then shows the undo step without an add.
    s.add_entity = [this](const QString& type, const QString&, const QString& parent) {
      if (refuse_add) return QVariantMap();
      QVariantMap e{{"Id", QString("C%1").arg(next_id++)}, {"Type", type}, {"ParentId", parent}};
      entities << e;
      calls << "add " + type + " on " + parent;
      return e;
    };
    auto update = [this](const QString& id, const QString& key, const QVariant& value) {
      QVariantMap* e = find(id);
      if (!e || refuse_update) return false;
      e->insert(key, value);
      return true;
    };
    s.update_sound_property = update;
    s.update_decal_property = update;
    // Without an importer these three callbacks are left as the Shell makes them, which is how a
    // world that cannot import looks to the panel.
    if (importer) {
      s.read_model_data = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QVariantMap();
        return engine::Json::parse_or_null(f.readAll()).toMap();
      };
      s.get_model_placement_info = [this](const QString&, const QVariantMap&) { return placement; };
      s.import_model_data = [this](const QVariantMap&, const engine::vec3& point, const QString& parent,
                                   AssetBox::Shell::Progress progress, AssetBox::Shell::Done done) {
        import_point = point;
        calls << "import under '" + parent + "'";
        // The first progress report comes before import_model_data returns, the result only in a
        // later deferred call, so the undo step has to stay open in between.
        progress(0, 250);
        // The rest comes over later frames.
        zvtest::tree().call_deferred([progress, done, this] {
          progress(96, 250);
          done(import_result);
        });
      };
    }
    return s;
  }
};

class AssetBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The map is read at request time, so a reply may be replaced between two loads.
    server.set_handler([this](const zvtest::HttpStandin::Request& r) {
      const auto it = replies.find(r.path);
      return it != replies.end() ? it->second : zvtest::HttpStandin::Reply{404, "{}"};
    });
    AssetBox::set_base_url(QString::fromUtf8(server.base()));
    QDir(AssetBox::cache_dir()).removeRecursively();
  }
  void TearDown() override {
    box.reset();
    AssetBox::set_base_url(QString());
  }
  AssetBox* make() {
    box = std::make_unique<AssetBox>(studio.shell());
    box->resize(340, 600);
    box->show();
    return box.get();
  }
  void reply(const QByteArray& path, int status, const QByteArray& body) {
    zvtest::HttpStandin::Reply r;
    r.status = status;
    r.body = body;
    replies[path] = r;
  }
  // The request stays in flight, which holds the panel in its loading or downloading state.
  void silent(const QByteArray& path) {
    zvtest::HttpStandin::Reply r;
    r.never_answer = true;
    replies[path] = r;
  }
  // The text must match exactly; false means that five seconds went by without it.
  bool wait_status(const QString& text) {
    return zvtest::wait_until([&] { return box->status_text() == text; }, 5000);
  }
  QList<QByteArray> paths() const {
    QList<QByteArray> out;
    for (const auto& r : server.requests()) out << r.path;
    return out;
  }
  // A missing file and an empty one both give an empty array.
  static QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QString label_text(QAbstractButton* row, const char* name) {
    auto* l = row->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
  }

  zvtest::HttpStandin server;
  std::map<QByteArray, zvtest::HttpStandin::Reply> replies;
  FakeStudio studio;
  std::unique_ptr<AssetBox> box;
};
