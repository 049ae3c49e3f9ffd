#pragma once

// A session with a clean per-user state (no client.cfg, no saved token, no
// downloaded cosmetics) and a web stand-in that serves the cosmetics catalog.

#include "client/client_test_util.h"
#include "engine/core/json.h"
#include "support/http_standin.h"

#include <QDir>
#include <gtest/gtest.h>

// Counts a session's look signals and the ids of arrived files.
struct LookSignals {
  explicit LookSignals(ClientSession* s) {
    QObject::connect(s, &ClientSession::appearance_changed, s, [this] { ++changed; });
    QObject::connect(s, &ClientSession::custom_asset_ready, s, [this](const QString& id) { ready.append(id); });
  }
  int changed = 0;
  QStringList ready;
};

class AccountTest : public ::testing::Test {
protected:
  void SetUp() override { reset_user_state(); }
  void TearDown() override { reset_user_state(); }

  static void reset_user_state() {
    forget_saved_account();
    QDir(data_file(QStringLiteral("custom_cosmetics"))).removeRecursively();
  }

  QString site_arg() const { return QStringLiteral("--site=") + QString::fromUtf8(server.base()); }

  // Serves `catalog` at /api/cosmetics and "file:" + path for any other GET.
  void serve_catalog(const QVariantList& catalog) {
    server.set_handler([catalog](const zvtest::HttpStandin::Request& r) {
      zvtest::HttpStandin::Reply reply;
      if (r.path == "/api/cosmetics") {
        reply.body = engine::Json::write(QVariantMap{{QStringLiteral("cosmetics"), catalog}});
      } else {
        reply.body = "file:" + r.path;
      }
      return reply;
    });
  }

  QList<QByteArray> paths() const {
    QList<QByteArray> out;
    for (const auto& r : server.requests()) out.append(r.path);
    return out;
  }

  static QVariantMap item(const QString& id, const QString& url) {
    return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("url"), url}};
  }

  zvtest::HttpStandin server;
};
