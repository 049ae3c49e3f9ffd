#include "client/chat_feed.h"
#include "engine/scene/label3d.h"
#include "game/avatar_rig.h"
#include "game/chat_bubble.h"
#include "game/chat_speaker.h"
#include "game_fixture.h"

namespace {

// Another player's avatar as far as chat lines go.
class FakeSpeaker : public engine::Node3D, public ChatSpeaker {
public:
  // The speaker is a scene node as well, so it can hang under the world root and be found there.
  // The nickname is kept exactly as given, blanks included, which leaves the trimming to the
  // lookup under test.
  explicit FakeSpeaker(const QString& nick) : engine::Node3D(QStringLiteral("RemotePlayer_") + nick), _nick(nick) {}
  QString get_nickname() const override { return _nick; }
  void show_chat(const QString& text) override { said << text; }
  QStringList said;

private:
  QString _nick;
};

}  // namespace

class ChatBubbleGlueTest : public GameSceneTest {
protected:
  // Opens an offline game in client mode and runs one frame before the scene is used.
  GameRoot* open_client() {
    session->client_mode = true;
    session->mode = QStringLiteral("offline");
    GameRoot* r = open();
    zvtest::pump_frames(1);
    return r;
  }
  // Gives the text that can be seen: a missing player, a missing bubble and a hidden bubble all
  // come out as an empty string.
  static QString bubble_text(GameRoot* r) {
    ChatBubble* b = r->player ? r->player->chat_bubble() : nullptr;
    return b && b->is_visible() ? b->text_node()->text() : QString();
  }
};

// Public lines go over their speaker, found by nickname whatever its case and
// spaces; other kinds and nameless lines show nothing.
TEST_F(ChatBubbleGlueTest, PublicLinesShowOverTheirSpeaker) {
  session->username = QStringLiteral("bob");
  GameRoot* r = open_client();
  ASSERT_TRUE(r && r->player && r->chat_service());
  ASSERT_EQ(transport->nick(), "bob");
  auto* ann = new FakeSpeaker(QStringLiteral("Ann "));
  // After trimming and ignoring case this is the same nick as the first speaker's. The line goes
  // to the first match alone, so this one has to stay silent.
  auto* ann_again = new FakeSpeaker(QStringLiteral("ann"));
  auto* gone = new FakeSpeaker(QStringLiteral("Cid"));
  r->world_root()->add_child(ann);
  r->world_root()->add_child(ann_again);
  r->world_root()->add_child(gone);
  // No frame runs before the lines are emitted, so this node is still in the tree but already
  // marked for deletion. The lookup has to pass it over.
  gone->queue_free();

  struct Case {
    const char* from;
    const char* text;
    const char* kind;
    const char* local;  // what the local bubble shows afterwards
    int ann;            // lines the first "Ann" got by then
  };
  // The rows run in order on one scene, and both result columns carry over. "again" stays in the
  // local bubble through the last four rows because none of them is a public line from Bob.
  const Case cases[] = {
      {"Bob", "system line", "system", "", 0},
      {"", "nameless", "public", "", 0},
      {"   ", "blank name", "public", "", 0},
      {" Bob ", "hello there", "public", "hello there", 0},
      {"BOB", "again", "public", "again", 0},
      {"ANN", "hi bob", "public", "again", 1},
      {"Ann", "private", "private", "again", 1},
      {"cid", "from the gone", "public", "again", 1},
      {"nobody", "lost", "public", "again", 1},
  };
  for (const Case& c : cases) {
    Q_EMIT r->chat_service()->line_added(c.from, c.text, c.kind, QString());
    EXPECT_EQ(bubble_text(r), QString::fromLatin1(c.local)) << c.from << " / " << c.kind;
    EXPECT_EQ(ann->said.size(), c.ann) << c.from << " / " << c.kind;
  }
  EXPECT_EQ(ann->said, QStringList({"hi bob"}));
  EXPECT_TRUE(ann_again->said.isEmpty());
  EXPECT_TRUE(gone->said.isEmpty());
}

// The local player carries a bubble over its rig and wears the session's look.
TEST_F(ChatBubbleGlueTest, LocalPlayerWearsTheSessionLookUnderItsBubble) {
  session->accessories = QVariantMap{{"hat", "tophat"}, {"back", "backpack"}};
  GameRoot* r = open_client();
  ASSERT_TRUE(r && r->player);
  auto* rig = qobject_cast<AvatarRig*>(r->player->rig());
  ASSERT_TRUE(rig);
  ChatBubble* bubble = r->player->chat_bubble();
  ASSERT_TRUE(bubble);
  EXPECT_EQ(bubble->name(), "ChatBubble");
  EXPECT_EQ(bubble->parent_node(), r->player.data());
  EXPECT_NEAR(bubble->position().y, rig->top_from_center() + 0.55, 1e-5);
  EXPECT_TRUE(rig->part("head")->find_child("Accessory_hat", false));
  EXPECT_TRUE(rig->part("torso")->find_child("Accessory_back", false));
  EXPECT_TRUE(console.has("AvatarRig: accessories hat=tophat, back=backpack"));

  // A new look from the session takes the hat off.
  session->accessories = QVariantMap{{"back", "backpack"}};
  // The change reaches the rig through this signal, and an item absent from the new map is taken
  // off.
  Q_EMIT session->appearance_changed();
  EXPECT_FALSE(rig->part("head")->find_child("Accessory_hat", false));
  EXPECT_TRUE(rig->part("torso")->find_child("Accessory_back", false));
}

// A guest's own line comes back from the host under the nick the host gave
// it, and shows over its own avatar as over everyone else's.
TEST_F(ChatBubbleGlueTest, AGuestSeesItsOwnLineOverItsOwnAvatar) {
  NetworkManager host;
  zvtest::tree().root()->add_child(&host);
  zvtest::tree().root()->add_child(transport.get());
  // Port 0 asks for any free port. The one obtained is read back below for the guest to join.
  ASSERT_EQ(host.host(0), NetworkManager::Error::Ok);
  QList<int> hellos;
  QObject::connect(&host, &NetworkManager::message_received, [&](int s, const QString& t, const QVariantMap&) {
    // The senders' ids are collected because the replies below have to be addressed to the guest.
    if (t == NetProtocol::MSG_HELLO) hellos << s;
  });
  session->username = QStringLiteral("bob");
  session->host_ip = QStringLiteral("127.0.0.1");
  session->port = host.peer()->port();
  session->client_mode = true;
  session->mode = QStringLiteral("join");
  GameRoot* r = open();
  ASSERT_TRUE(zvtest::wait_until([&] { return !hellos.isEmpty(); }, 5000));
  // The host's side of the handshake is played by hand. The nick given differs from the username
  // "bob", so the line below finds its avatar only if the guest has taken over "bob 2".
  host.send_to(hellos[0], NetProtocol::MSG_WELCOME, {{"id", hellos[0]}, {"nickname", "bob 2"}});
  host.send_to(hellos[0], NetProtocol::MSG_WORLD_SNAPSHOT, {{"blocks", QVariantList{block("b", 0, 0, 0)}}});
  ASSERT_TRUE(zvtest::wait_until([&] { return r->is_online && !r->net().awaiting_world && r->player; }, 5000));
  zvtest::pump_frames(2);
  host.send_to(hellos[0], NetProtocol::MSG_CHAT, {{"from", "bob 2"}, {"text", "it is me"}, {"kind", "public"}});
  EXPECT_TRUE(zvtest::wait_until([&] { return bubble_text(r) == "it is me"; }, 3000)) << bubble_text(r).toStdString();
  host.stop();
  // The host lives on the stack, so it leaves the tree before the function ends and destroys it.
  zvtest::tree().root()->remove_child(&host);
}
