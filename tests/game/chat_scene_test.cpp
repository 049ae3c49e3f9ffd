/*
 * Opens one scene as a client and a second with client mode off, and checks that only the first
 * has a chat service, which is active and lists the host alone.
 */
#include "client/chat_service.h"
#include "game_fixture.h"

// The Client's game scene carries the chat service; a Studio play-test does not.
TEST_F(GameSceneTest, ChatServiceOnlyInClientMode) {
  play_file(write_world("c.json", QVariantMap{{"blocks", QVariantList()}}));
  transport->set_nick(QStringLiteral("Zed"));
  session->muted = true;
  GameRoot* r = open();
  ASSERT_TRUE(r);
  auto* chat = qobject_cast<ClientChatService*>(r->chat_service());
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->name(), QStringLiteral("ClientChat"));
  EXPECT_EQ(chat->parent_node(), r);
  EXPECT_TRUE(chat->is_active());
  EXPECT_EQ(r->roster().size(), 1);
  EXPECT_TRUE(r->roster().first().host);
  // The session's muted state reaches the service.
  QStringList shown;
  QObject::connect(chat, &ChatFeed::line_added,
                   [&](const QString&, const QString& text, const QString&, const QString&) { shown << text; });
  chat->send(QStringLiteral("hello"));
  EXPECT_EQ(shown, QStringList{ClientChatService::MUTED_LINE});
  // The flag changes while the scene is open, so sending has to go by its current value and not by
  // one copied at the start.
  session->muted = false;
  chat->send(QStringLiteral("hello"));
  EXPECT_EQ(shown.last(), QStringLiteral("hello"));

  session->client_mode = false;
  GameRoot* studio = open();
  ASSERT_TRUE(studio);
  EXPECT_FALSE(studio->chat_service());
}
