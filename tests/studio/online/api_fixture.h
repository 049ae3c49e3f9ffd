/*
 * Gives each test a new StudioApi pointed at a local server and turns its signals into lines of
 * text. A test scripts replies by path, calls the api, waits until enough lines have come in, then
 * reads those lines or the last request. The credential store answers through callbacks, so the
 * helpers wait on a flag before they go on. User files and the stored token are cleared both
 * before and after a test, which keeps tests independent of their order.
 */
#pragma once

// A StudioApi over a clean per-user folder and an empty credential store,
// with a scripted loopback site and a record of every signal it sends.

#include "engine/core/config_file.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/platform/credential_store.h"
#include "studio/online/studio_api.h"
#include "support/console_capture.h"
#include "support/http_standin.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>
#include <memory>

inline QString data_file(const QString& name) { return engine::Paths::user_data_file(name); }

// A file that cannot be opened reads as empty, so callers cannot tell a missing file from an empty
// one.
inline QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder first and replaces any old content. The file is closed when f goes out of
// scope, so the data can be read back once this returns.
inline void write_all(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(data);
}

// Every signal of one StudioApi, as "<signal>: <arguments>".
struct Answers {
  explicit Answers(StudioApi* api) {
    // Makes one recorder per signal that takes any number of arguments and picks the show overload
    // by type. Arguments "a" and true give "name: a | stale". Only the pointer to the name is
    // kept, which is enough because the names are string literals.
    auto add = [this](const char* name) {
      return [this, name](const auto&... v) {
        QStringList parts{show(v)...};
        lines.append(QString::fromLatin1(name) + QStringLiteral(": ") + parts.join(QStringLiteral(" | ")));
      };
    };
    // The api is both sender and context, so the connections end with it. The recorders hold the
    // address of this object, so it must not be moved or copied in place of the original.
    QObject::connect(api, &StudioApi::auth_started, api, add("auth_started"));
    QObject::connect(api, &StudioApi::auth_pending, api, add("auth_pending"));
    QObject::connect(api, &StudioApi::auth_succeeded, api, add("auth_succeeded"));
    QObject::connect(api, &StudioApi::auth_failed, api, add("auth_failed"));
    QObject::connect(api, &StudioApi::auth_expired, api, add("auth_expired"));
    QObject::connect(api, &StudioApi::profile_loaded, api, add("profile_loaded"));
    QObject::connect(api, &StudioApi::profile_failed, api, add("profile_failed"));
    QObject::connect(api, &StudioApi::games_loaded, api, add("games_loaded"));
    QObject::connect(api, &StudioApi::games_failed, api, add("games_failed"));
    QObject::connect(api, &StudioApi::game_submitted, api, add("game_submitted"));
    QObject::connect(api, &StudioApi::game_saved, api, add("game_saved"));
    QObject::connect(api, &StudioApi::game_action_failed, api, add("game_action_failed"));
    QObject::connect(api, &StudioApi::project_saved, api, add("project_saved"));
    QObject::connect(api, &StudioApi::project_save_failed, api, add("project_save_failed"));
    QObject::connect(api, &StudioApi::cosmetic_submitted, api, add("cosmetic_submitted"));
    QObject::connect(api, &StudioApi::cosmetic_submit_failed, api, add("cosmetic_submit_failed"));
    QObject::connect(api, &StudioApi::game_downloaded, api, add("game_downloaded"));
    QObject::connect(api, &StudioApi::game_download_failed, api, add("game_download_failed"));
    QObject::connect(api, &StudioApi::team_contacts_loaded, api, add("team_contacts_loaded"));
    QObject::connect(api, &StudioApi::team_contacts_failed, api, add("team_contacts_failed"));
    QObject::connect(api, &StudioApi::team_sessions_loaded, api, add("team_sessions_loaded"));
    QObject::connect(api, &StudioApi::team_sessions_failed, api, add("team_sessions_failed"));
    QObject::connect(api, &StudioApi::team_session_created, api, add("team_session_created"));
    QObject::connect(api, &StudioApi::team_session_resolved, api, add("team_session_resolved"));
    QObject::connect(api, &StudioApi::team_session_failed, api, add("team_session_failed"));
    QObject::connect(api, &StudioApi::team_heartbeat_ok, api, add("team_heartbeat_ok"));
  }
  static QString show(const QString& s) { return s; }
  static QString show(bool b) { return b ? QStringLiteral("stale") : QStringLiteral("not stale"); }
  static QString show(const QVariantMap& m) { return QString::fromUtf8(engine::Json::write(m)); }
  static QString show(const QVariantList& l) { return QString::fromUtf8(engine::Json::write(l)); }
  // Counts the lines since construction, not new ones: after a first answer wait(1) returns at
  // once, and the second needs wait(2).
  bool wait(int n = 1, int ms = 5000) { return zvtest::wait_until([&] { return lines.size() >= n; }, ms); }
  QStringList lines;
};

inline void clear_user_state() {
  auto* store = engine::CredentialStore::instance();
  // Comes before the removal, so that the tests work on a store in memory and leave the user's
  // real credentials alone.
  store->set_memory_only(QStringLiteral("tests"));
  bool done = false;
  store->remove(QString::fromLatin1(StudioApi::CREDENTIAL_SERVICE), QString::fromLatin1(StudioApi::CREDENTIAL_ACCOUNT),
                [&](bool) { done = true; });
  zvtest::wait_until([&] { return done; }, 2000);
  for (const char* f : {StudioApi::CONFIG_PATH, StudioApi::DRAFTS_PATH, "client.cfg"})
    QFile::remove(data_file(QString::fromLatin1(f)));
  QDir(data_file(QStringLiteral("projects"))).removeRecursively();
}

// The token the credential store holds for the Studio ("" when none).
inline QString stored_token() {
  // The callback writes into these locals, hence the wait before returning. A read that is not
  // answered within two seconds also gives "".
  bool done = false;
  QString out;
  engine::CredentialStore::instance()->read(QString::fromLatin1(StudioApi::CREDENTIAL_SERVICE),
                                            QString::fromLatin1(StudioApi::CREDENTIAL_ACCOUNT),
                                            [&](bool found, const QString& secret) {
                                              out = found ? secret : QString();
                                              done = true;
                                            });
  zvtest::wait_until([&] { return done; }, 2000);
  return out;
}

class ApiTest : public ::testing::Test {
protected:
  // The state is cleared before the api is made, so nothing from an earlier test can reach it. The
  // site is set on the object and not in studio.cfg, so the file stays absent until a test writes
  // it or the api saves.
  void SetUp() override {
    clear_user_state();
    server.set_handler([this](const zvtest::HttpStandin::Request& r) { return answer(r); });
    api = std::make_unique<StudioApi>();
    answers = std::make_unique<Answers>(api.get());
    api->site_url = site();
  }
  void TearDown() override {
    answers.reset();
    api.reset();
    clear_user_state();
  }

  // Scripted answers by path (with the query); unknown paths get 200 "{}".
  zvtest::HttpStandin::Reply answer(const zvtest::HttpStandin::Request& r) {
    // The whole path has to match: "/a" and "/a?x=1" are two separate entries.
    const auto it = replies.find(r.path);
    return it != replies.end() ? it->second : zvtest::HttpStandin::Reply();
  }
  void reply(const QByteArray& path, int status, const QByteArray& body) {
    zvtest::HttpStandin::Reply r;
    r.status = status;
    r.body = body;
    // A second call for the same path replaces the first, so a test can change the answer midway.
    replies[path] = r;
  }
  // Sets the account in memory only; neither studio.cfg nor the store is written, so a newly
  // loaded node would not see it.
  void sign_in(const QString& token = QStringLiteral("tok-1")) {
    api->token = token;
    api->username = QStringLiteral("ann");
  }

  QString site() const { return QString::fromUtf8(server.base()); }
  // Needs at least one request received, so wait for an answer before calling it.
  const zvtest::HttpStandin::Request& last() const { return server.requests().last(); }

  zvtest::HttpStandin server;
  std::map<QByteArray, zvtest::HttpStandin::Reply> replies;
  std::unique_ptr<StudioApi> api;
  std::unique_ptr<Answers> answers;
};
