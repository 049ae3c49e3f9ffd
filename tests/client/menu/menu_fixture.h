/*
 * Runs the client menu as the current scene of the shared tree and lets tests read its widgets,
 * log and requests. A test first fills the scripted replies, then starts a session, then opens the
 * menu, because the menu is built on the session pointer and boots in its first frames. Waiting is
 * done by pumping frames until a condition holds. Account, log and worlds live outside the
 * fixture, so they are wiped both before and after a test.
 */
#pragma once

// The Client menu opened as the current scene over a clean client session,
// with a scripted web stand-in as its site and a bare node standing in for
// the game scene.

#include "client/client_api.h"
#include "client/client_menu.h"
#include "client/client_test_util.h"
#include "engine/core/json.h"
#include "shell/bootstrap.h"
#include "support/http_standin.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>

class MenuTest : public ::testing::Test {
protected:
  static constexpr const char* BLANK_SCENE = "test/blank";

  void SetUp() override {
    reset_user_state();
    engine::SceneTree& t = zvtest::tree();
    // The game scene is registered under its real name but yields an empty node, so entering the
    // game can be seen from the scene name without building a world.
    for (const char* name : {Bootstrap::GAME_SCENE, BLANK_SCENE}) {
      const QString scene = QString::fromLatin1(name);
      t.register_scene(scene, [scene] { return new engine::Node(scene); });
    }
    server.set_handler([this](const zvtest::HttpStandin::Request& r) { return answer(r); });
  }

  void TearDown() override {
    // The menu holds a plain pointer to the session, so it is swapped out and given two frames
    // before the session is destroyed. The files go last, when neither is left.
    zvtest::tree().change_scene(QString::fromLatin1(BLANK_SCENE));
    zvtest::pump_frames(2);
    session.reset();
    reset_user_state();
  }

  static void reset_user_state() {
    forget_saved_account();
    QFile::remove(data_file(QStringLiteral("client.log")));
    QDir(data_file(QStringLiteral("worlds"))).removeRecursively();
  }

  // Scripted answers by path (with the query); unknown paths get 200 "{}".
  zvtest::HttpStandin::Reply answer(const zvtest::HttpStandin::Request& r) {
    zvtest::HttpStandin::Reply reply;
    const auto it = replies.find(r.path);
    if (it != replies.end()) reply = it->second;
    return reply;
  }
  // The reply is looked up when a request arrives, so a second call for the same path changes the
  // answer in the middle of a test.
  void reply_json(const QByteArray& path, const QVariant& body, int status = 200) {
    zvtest::HttpStandin::Reply r;
    r.status = status;
    r.body = engine::Json::write(body);
    replies[path] = r;
  }
  // Matching by prefix counts a path with any query, but also longer names: "/a" counts "/a?x=1"
  // and "/ab".
  int count(const QByteArray& path_prefix) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path.startsWith(path_prefix) ? 1 : 0;
    return n;
  }

  QString site() const { return QString::fromUtf8(server.base()); }

  // A started session for this site; signed in when a name is given.
  void start_session(const QString& user = QString(), const QString& token = QStringLiteral("tok-saved")) {
    session = std::make_unique<SessionUnderTest>(QStringList{QStringLiteral("--site=") + site()});
    // A failed ASSERT leaves only this helper, not the test, and then the name and token stay
    // unset.
    ASSERT_TRUE(zvtest::wait_until([&] { return !(*session)->is_token_pending(); }, 3000));
    if (!user.isEmpty()) {
      (*session)->username = user;
      (*session)->token = token;
    }
  }
  ClientSession* s() const { return session->session; }

  // Opens the menu as the current scene and runs its first frames (the boot included).
  Client* open_menu() {
    auto* menu = new Client(s());
    zvtest::tree().change_scene_to_node(menu);
    zvtest::pump_frames(2);
    return menu;
  }
  // Null as soon as another scene is current, for instance after the game is entered.
  Client* menu() const { return qobject_cast<Client*>(zvtest::tree().current_scene()); }
  bool in_game() const { return zvtest::tree().current_scene_name() == QLatin1String(Bootstrap::GAME_SCENE); }
  // A frame is pumped before every check, so the menu keeps moving while the test waits.
  bool settle(const std::function<bool()>& pred, int ms = 5000) {
    return zvtest::wait_until([&] {
      zvtest::pump_frames(1);
      return pred();
    }, ms);
  }
  // Waits until the menu's web client has nothing in flight.
  bool idle() { return settle([&] { return menu() && !menu()->api()->is_busy(); }); }

  template <typename T = QWidget>
  T* w(const char* name) const {
    // Looked up afresh on every call, and null when the menu or its screen is gone, so callers
    // that dereference the result must know the widget is there.
    Client* m = menu();
    return m && m->screen() ? m->screen()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  QString text(const char* name) const {
    if (auto* l = w<QLabel>(name)) return l->text();
    if (auto* e = w<QLineEdit>(name)) return e->text();
    return QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
  }
  // isHidden() looks at the widget's own state, so a widget inside a parent that is not on screen
  // still counts as shown.
  bool shown(const char* name) const {
    QWidget* x = w(name);
    return x && !x->isHidden();
  }
  QStringList log_lines() const {
    return QString::fromUtf8(read_all(data_file(QStringLiteral("client.log")))).split(QChar('\n'), Qt::SkipEmptyParts);
  }
  bool log_has(const QString& line) const { return log_lines().contains(line); }

  zvtest::HttpStandin server;
  std::map<QByteArray, zvtest::HttpStandin::Reply> replies;
  std::unique_ptr<SessionUnderTest> session;
};

// The default token differs from the "tok-saved" of start_session(), so a test can tell a fresh
// sign-in from a restored one.
inline QVariantMap login_reply(const QString& user, const QString& token = QStringLiteral("tok-new")) {
  return QVariantMap{{QStringLiteral("token"), token},
                     {QStringLiteral("user"), QVariantMap{{QStringLiteral("username"), user}}}};
}
