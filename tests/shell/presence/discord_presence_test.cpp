/*
 * Tests the presence service against a client that only records calls, so nothing reaches Discord.
 * The service remembers the activity it wants shown and hands it to the client when its content
 * has changed; the client itself is made on start, or later when the setting is turned on. The
 * setting, the display check and the client build flag decide whether there may be a client at
 * all. The setting and the build flag are global, so the fixture restores them after each case.
 */
#include "engine/core/console.h"
#include "shell/bootstrap.h"
#include "shell/discord_presence.h"
#include "shell/placeholder_scene.h"
#include "shell/settings.h"
#include "shell/start_session.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records what the service hands to its client.
struct Calls {
  QStringList ids;
  QList<QVariantMap> shown;
  int cleared = 0;
};

// Notes its id on construction, so the number of recorded ids is the number of clients made.
class RecordingClient : public RichPresenceClient {
public:
  RecordingClient(const QString& id, Calls* calls) : RichPresenceClient(id), _calls(calls) { calls->ids.append(id); }
  void show_activity(const QVariantMap& a) override { _calls->shown.append(a); }
  void clear_activity() override { ++_calls->cleared; }

private:
  Calls* _calls;
};

class Presence : public ::testing::Test {
protected:
  void SetUp() override {
    Settings::set_discord_presence(true);
    // The second function is the display check. It reads the member when called, so a case can
    // still change the answer after SetUp.
    presence = std::make_unique<DiscordPresence>(
        [this](const QString& id) { return new RecordingClient(id, &calls); }, [this] { return display; });
  }
  void TearDown() override {
    Settings::set_discord_presence(true);
    StartSession::set_client_build(false);
  }

  // With nothing shown the index is -1, for which value() gives an empty map.
  QVariantMap last() const { return calls.shown.value(calls.shown.size() - 1); }
  // Gives 0 when the activity has no timestamps.
  static qint64 start_of(const QVariantMap& a) {
    return a.value("timestamps").toMap().value("start").toLongLong();
  }

  // Declared before the service, so it is destroyed after it and can still take calls made while
  // the service shuts down.
  Calls calls;
  bool display = true;
  std::unique_ptr<DiscordPresence> presence;
};

}  // namespace

TEST_F(Presence, StartMakesTheClientAndShowsTheMenu) {
  zvtest::ConsoleCapture console;
  presence->start();
  presence->set_menu();
  ASSERT_NE(presence->client(), nullptr);
  // The client is a child node of the service that made it.
  EXPECT_EQ(presence->client()->parent_node(), presence.get());
  EXPECT_EQ(calls.ids, QStringList{QString::fromLatin1(DiscordPresence::APP_ID)});
  EXPECT_EQ(calls.shown, (QList<QVariantMap>{{{"details", "In the main menu"}, {"state", "Waiting for a game"}}}));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Discord Rich Presence: connecting (app ") +
                          QString::fromLatin1(DiscordPresence::APP_ID) + QLatin1Char(')')));
  // The connection notice names the user.
  Q_EMIT presence->client()->connected(QVariantMap{{"username", "ann"}});
  // Without a username the notice falls back to a question mark.
  Q_EMIT presence->client()->connected(QVariantMap{});
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Discord Rich Presence: connected as ann")));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Discord Rich Presence: connected as ?")));
  // A second start makes no second client.
  presence->start();
  EXPECT_EQ(calls.ids.size(), 1);
}

TEST_F(Presence, AppIdIsDigits) {
  const QString id = QString::fromLatin1(DiscordPresence::APP_ID);
  EXPECT_FALSE(id.isEmpty());
  for (QChar c : id) EXPECT_TRUE(c.isDigit()) << id.toStdString();
  EXPECT_EQ(QString::fromLatin1(DiscordPresence::STUDIO_APP_ID), id);
}

TEST_F(Presence, PlayingLines) {
  struct Case {
    QString title, mode;
    int players;
    QString details, state;
  };
  // A count of -1 means unknown and leaves the count out, while 0 is shown. One player is
  // singular, titles are trimmed, an empty title gets a default name, and the modes "offline" and
  // "" ignore the count.
  const Case cases[] = {
      {"Castle", "join", 1, "Playing Castle", "Online \u2022 1 player"},
      {"", "offline", -1, "Playing Zolvar", "Singleplayer"},
      {"  Castle  ", "host", 2, "Playing Castle", "Hosting \u2022 2 players"},
      {"Castle", "online", 0, "Playing Castle", "Online \u2022 0 players"},
      {"Castle", "offline", 3, "Playing Castle", "Singleplayer"},
      {"Castle", "", 3, "Playing Castle", "Singleplayer"},
      {"Castle", "join", -1, "Playing Castle", "Online"},
  };
  presence->start();
  for (const Case& c : cases) {
    presence->set_playing(c.title, c.mode, c.players);
    EXPECT_EQ(last().value("details").toString(), c.details) << c.mode.toStdString() << c.players;
    EXPECT_EQ(last().value("state").toString(), c.state) << c.mode.toStdString() << c.players;
    EXPECT_FALSE(last().contains("assets"));
  }
}

TEST_F(Presence, SameContentIsSentOnceAndThePlayKeepsItsStart) {
  presence->start();
  // Times are in whole seconds, so a start within the same second equals this value; the bounds
  // below include it.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  for (int i = 0; i < 3; ++i) presence->set_playing("Castle", "host", 2);
  ASSERT_EQ(calls.shown.size(), 1);
  const qint64 start = start_of(calls.shown[0]);
  EXPECT_GE(start, before);
  EXPECT_LE(start, QDateTime::currentSecsSinceEpoch());
  presence->set_playing("Castle", "host", 3);
  ASSERT_EQ(calls.shown.size(), 2);
  EXPECT_EQ(last().value("state").toString(), QStringLiteral("Hosting \u2022 3 players"));
  // A new player count is sent, but it belongs to the same play, so the elapsed time does not jump
  // back.
  EXPECT_EQ(start_of(last()), start);
  // The menu ends the play; no timestamps there.
  presence->set_menu();
  // 0 means that no play is running.
  EXPECT_EQ(presence->play_start(), 0);
  EXPECT_FALSE(last().contains("timestamps"));
}

TEST_F(Presence, StudioLinesAndClipping) {
  presence->start_studio();
  // Blanks are trimmed, so this is the same as no project, and the empty name further down adds no
  // second activity.
  presence->set_studio("   ");
  EXPECT_EQ(last().value("details").toString(), QStringLiteral("In Zolvar Studio"));
  EXPECT_EQ(last().value("state").toString(), QStringLiteral("No project open"));
  const qint64 made = start_of(last());
  EXPECT_GT(made, 0);
  presence->set_studio("");  // same key: not sent again
  EXPECT_EQ(calls.shown.size(), 1);

  const QString name(200, QLatin1Char('n'));
  presence->set_studio(name);
  const QString shown = last().value("state").toString();
  EXPECT_EQ(shown.size(), 128);
  // 200 characters are cut to 127 plus an ellipsis, 128 in all.
  EXPECT_EQ(shown, name.left(127) + QChar(0x2026));
  EXPECT_EQ(start_of(last()), made);  // counts from the client's creation
  // Exactly 128 characters pass unchanged; with 129 the cut takes two and adds the ellipsis.
  EXPECT_EQ(PresenceActivity::clip(name.left(128)), name.left(128));
  EXPECT_EQ(PresenceActivity::clip(name.left(129)), name.left(127) + QChar(0x2026));

  // Two titles alike in their first 127 characters are still two activities.
  presence->start();
  presence->set_playing(name + "a", "host", 1);
  presence->set_playing(name + "b", "host", 1);
  // Two studio activities plus these two. They look the same once clipped, so the comparison must
  // use the full title.
  EXPECT_EQ(calls.shown.size(), 4);
  EXPECT_EQ(calls.shown[2], calls.shown[3]);
}

TEST_F(Presence, TheSwitchFollowsSettings) {
  Settings::set_discord_presence(false);
  presence->start();
  // The activity and its start are remembered although the switch is off, so turning it on later
  // shows the true playing time.
  presence->set_playing("Castle", "host", 2);
  EXPECT_EQ(presence->client(), nullptr);
  const qint64 start = presence->play_start();

  Settings::set_discord_presence(true);
  presence->apply_settings();
  ASSERT_NE(presence->client(), nullptr);
  ASSERT_EQ(calls.shown.size(), 1);
  EXPECT_EQ(last().value("details").toString(), QStringLiteral("Playing Castle"));
  EXPECT_EQ(start_of(last()), start);

  // Off while playing: the shown activity goes, the client stays.
  Settings::set_discord_presence(false);
  presence->apply_settings();
  EXPECT_EQ(calls.cleared, 1);
  EXPECT_NE(presence->client(), nullptr);
  // The game's refresh does not bring it back while the switch is off.
  presence->set_playing("Castle", "host", 2);
  // A changed count gets past the check for equal content, so it is the switch that must hold this
  // one back.
  presence->set_playing("Castle", "host", 3);
  presence->set_playing("Castle", "host", 2);
  EXPECT_EQ(calls.shown.size(), 1);

  // On again: the same activity with the same start.
  Settings::set_discord_presence(true);
  presence->apply_settings();
  ASSERT_EQ(calls.shown.size(), 2);
  // Turning the switch off also forgets what was last sent; otherwise the unchanged activity would
  // be taken as already shown.
  EXPECT_EQ(calls.shown[1], calls.shown[0]);
  EXPECT_EQ(calls.ids.size(), 1);
}

TEST_F(Presence, NothingWithoutADisplayOrInTheClientBuildsStudio) {
  display = false;
  presence->start();
  presence->set_menu();
  EXPECT_EQ(presence->client(), nullptr);

  display = true;
  StartSession::set_client_build(true);
  // Its display check is true, so the client build is what blocks this service.
  auto studio = std::make_unique<DiscordPresence>(
      [this](const QString& id) { return new RecordingClient(id, &calls); }, [] { return true; });
  studio->start_studio();
  studio->set_studio("Castle");
  EXPECT_TRUE(studio->is_blocked());
  Settings::set_discord_presence(false);
  // Off and on again must not get round the block, because applying the setting is another way to
  // make a client.
  studio->apply_settings();
  Settings::set_discord_presence(true);
  studio->apply_settings();
  EXPECT_EQ(studio->client(), nullptr);
  EXPECT_TRUE(calls.ids.isEmpty());
}

TEST_F(Presence, ClearAndShutdown) {
  presence->start();
  presence->set_playing("Castle", "join", 2);
  presence->clear();
  EXPECT_EQ(calls.cleared, 1);
  EXPECT_TRUE(presence->desired().is_empty());
  EXPECT_EQ(presence->play_start(), 0);
  // The same content is shown again after a clear.
  presence->set_playing("Castle", "join", 2);
  // clear() also drops the memory of what was sent, so equal content counts as new.
  EXPECT_EQ(calls.shown.size(), 2);
  presence->shutdown();
  EXPECT_EQ(presence->client(), nullptr);
  // Shutdown takes down the activity on show before the client goes: one clear from above plus
  // this one.
  EXPECT_EQ(calls.cleared, 2);
}

TEST_F(Presence, PlaceholderScenesShowTheirFace) {
  {
    PlaceholderScene menu(QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE), presence.get());
    // The case never calls start itself, so ready() must both start the service and choose the
    // activity from the scene path.
    menu.ready();
  }
  EXPECT_EQ(last().value("details").toString(), QStringLiteral("In the main menu"));
  auto studio = std::make_unique<DiscordPresence>(
      [this](const QString& id) { return new RecordingClient(id, &calls); }, [] { return true; });
  {
    PlaceholderScene scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE), studio.get());
    scene.ready();
  }
  // One client for each of the two services.
  EXPECT_EQ(calls.ids.size(), 2);
  EXPECT_EQ(last().value("state").toString(), QStringLiteral("No project open"));
}
