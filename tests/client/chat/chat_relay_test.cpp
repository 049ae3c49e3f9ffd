/*
 * Drives the chat service as host, guest and offline player, and checks what it sends and what it
 * shows. Incoming messages are handed straight to on_message(), and typed ones go through send().
 * The results are read from the fake transport's sent list and from the rig's lines and rosters.
 * Time moves only when a test changes the rig's clock, so the repeat and speed limits can be
 * checked without waiting.
 */
#include "chat_rig.h"

#include "client/chat_censor.h"

namespace {

// Host "Hal" (peer 1) with guests Ann (5) and Bob (7).
struct HostRig : ChatRig {
  // The service already exists when this body runs, but it asks for nicks, looks and peers through
  // the rig, so values set here still count. Bob has no shirt, and the spaces around the host's
  // colour check that it is trimmed.
  HostRig() {
    make_host(QStringLiteral("Hal"), {5, 7});
    name_peer(5, QStringLiteral("Ann"), QStringLiteral("#f00"));
    name_peer(7, QStringLiteral("Bob"));
    local_look = {{QStringLiteral("shirt"), QStringLiteral(" #00ff00 ")}};
  }
};

TEST(ChatRelay, GuestPublicLineIsBroadcastAndShownWithSenderNickAndColour) {
  HostRig r;
  // The payload's own "from" is never believed.
  r.chat->on_message(5, QStringLiteral("chat"), {{"text", " hello\n"}, {"to", ""}, {"from", "Hal"}});
  ASSERT_EQ(r.net->sent.size(), 1);
  EXPECT_EQ(r.net->sent[0].to, 0);
  EXPECT_EQ(r.net->sent[0].data, (QVariantMap{{"from", "Ann"}, {"text", "hello"}, {"kind", "public"}, {"color", "#f00"}}));
  EXPECT_EQ(r.lines, (QList<ShownLine>{{"Ann", "hello", "public", "#f00"}}));
}

TEST(ChatRelay, HostOwnLineCarriesLocalShirt) {
  HostRig r;
  r.chat->send(QStringLiteral("welcome"));
  ASSERT_EQ(r.net->sent.size(), 1);
  EXPECT_EQ(r.net->sent[0].data.value("color"), QStringLiteral("#00ff00"));
  EXPECT_EQ(r.lines, (QList<ShownLine>{{"Hal", "welcome", "public", "#00ff00"}}));
  // Without a local look, the account's look gives the colour.
  r.local_look.clear();
  // The account's look is used only once the local one is empty. Peer 9 has no record, so its
  // colour is empty.
  r.account_look = {{QStringLiteral("shirt"), QStringLiteral("#123")}};
  EXPECT_EQ(r.chat->peer_shirt_color(1), QStringLiteral("#123"));
  EXPECT_EQ(r.chat->peer_shirt_color(9), QString());
}

// The clock runs 100, 101 (repeat dropped), 105 (same text accepted), 106 (hidden line sent) and
// 107 (second hidden line dropped). The two quick lines come at 107.2. Repeats vanish silently,
// while lines sent too fast are each answered.
TEST(ChatRelay, GuestRepeatsAndFloodsOnTheHost) {
  ChatCensor::set_terms_for_test({QStringLiteral("zorbat")});
  HostRig r;
  r.from_peer(5, QStringLiteral("same"));
  r.t += 1.0;
  r.from_peer(5, QStringLiteral("same"));
  EXPECT_EQ(r.net->sent.size(), 1) << "a repeat within 4 s is dropped without a word";
  r.t += 4.0;
  r.from_peer(5, QStringLiteral("same"));
  EXPECT_EQ(r.net->sent.size(), 2);
  // Two different hidden lines are the same text after filtering.
  r.t += 1.0;
  r.from_peer(5, QStringLiteral("zorbat one"));
  r.t += 1.0;
  r.from_peer(5, QStringLiteral("two zorbat"));
  EXPECT_EQ(r.net->sent.size(), 3);
  EXPECT_EQ(r.net->sent.last().data.value("text"), QStringLiteral("[message hidden]"));
  // Too quick: the error goes to the sender alone, every time.
  r.t += 0.2;
  r.from_peer(5, QStringLiteral("quick"));
  r.from_peer(5, QStringLiteral("quicker"));
  ASSERT_EQ(r.net->sent.size(), 5);
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(r.net->sent[i].to, 5);
    EXPECT_EQ(r.net->sent[i].data, (QVariantMap{{"from", "Server"}, {"text", "You are sending messages too fast."}, {"kind", "system"}}));
  }
  // Another guest has its own window.
  r.from_peer(7, QStringLiteral("quick"));
  // Ann's limits do not touch Bob: his line is broadcast at the same clock time at which hers was
  // refused.
  EXPECT_EQ(r.net->sent.last().to, 0);
  ChatCensor::set_terms_for_test({});
}

// A whisper goes to its target first and then back to the sender, so Ann to Bob gives {7, 5}. The
// host gets no network message; it sees a line on its own screen only when it is one end of the
// whisper. Names match regardless of case and outer spaces, and a guest whispering to itself gets
// one copy, not two.
TEST(ChatRelay, WhisperDeliveryTable) {
  struct Case {
    const char* name;
    int sender;
    const char* to;
    QList<int> sent_to;   // in order; 0 none
    bool shown_on_host;
  } cases[] = {
      {"guest to host", 5, "HAL", {5}, true},
      {"host to guest", 1, "ann", {5}, true},
      {"host to itself", 1, "Hal", {}, true},
      {"guest to guest", 5, " Bob ", {7, 5}, false},
      {"guest to itself", 5, "Ann", {5}, false},
  };
  for (const Case& c : cases) {
    // A new rig for each case, because the same text from the same sender at an unmoved clock
    // would be dropped as a repeat.
    HostRig r;
    // The host types a command that the service must parse, while a guest's payload arrives with
    // the target already in its own field.
    if (c.sender == 1) r.chat->send(QStringLiteral("/w %1 psst").arg(QString::fromLatin1(c.to)));
    else r.from_peer(c.sender, QStringLiteral("psst"), QString::fromLatin1(c.to));
    QList<int> got;
    for (const auto& s : r.net->sent) {
      got << s.to;
      EXPECT_EQ(s.data.value("kind"), QStringLiteral("private")) << c.name;
      EXPECT_EQ(s.data.value("text"), QStringLiteral("psst")) << c.name;
    }
    EXPECT_EQ(got, c.sent_to) << c.name;
    EXPECT_EQ(r.lines.size(), c.shown_on_host ? 1 : 0) << c.name;
    if (c.shown_on_host) {
      EXPECT_EQ(r.lines[0].kind, QStringLiteral("private")) << c.name;
    }
  }
}

// The error quotes the name as it arrived, so the space in " zed" is kept for the guest's payload.
// The typed command has its name separated out first and quotes "zed".
TEST(ChatRelay, WhisperToNobodyAnswersTheSenderOnly) {
  HostRig r;
  r.from_peer(7, QStringLiteral("psst"), QStringLiteral(" zed"));
  ASSERT_EQ(r.net->sent.size(), 1);
  EXPECT_EQ(r.net->sent[0].to, 7);
  EXPECT_EQ(r.net->sent[0].data.value("text"), QStringLiteral("No player named \" zed\" on this server."));
  EXPECT_TRUE(r.lines.isEmpty());
  r.chat->send(QStringLiteral("/w zed hi"));
  // The host is the sender here, so the error appears as a local line.
  EXPECT_EQ(r.lines, (QList<ShownLine>{{"Server", "No player named \"zed\" on this server.", "system", ""}}));
}

TEST(ChatGuest, AcceptsOnlyFromTheHostAndCleansWhatArrives) {
  ChatCensor::set_terms_for_test({QStringLiteral("zorbat")});
  ChatRig r;
  r.make_guest(5, QStringLiteral("Ann"));
  zvtest::ConsoleCapture out;
  // Peer 7 is a fellow guest, not the host, so neither its chat line nor its empty roster may have
  // any effect.
  r.chat->on_message(7, QStringLiteral("chat"), {{"from", "Bob"}, {"text", "fake"}, {"kind", "system"}});
  r.chat->on_message(7, QStringLiteral("roster"), {{"players", QVariantList{}}});
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_TRUE(r.rosters.isEmpty());
  EXPECT_TRUE(r.net->sent.isEmpty()) << "a guest relays nothing";
  // Each field is repaired by itself: the line break leaves the name, the unknown kind becomes
  // "public" and the five-digit colour becomes empty. The line is still shown.
  r.chat->on_message(1, QStringLiteral("chat"), {{"from", "Bob\n"}, {"text", "hi"}, {"kind", "shout"}, {"color", "#12345"}});
  // A missing sender name shows as "?", and the guest filters the text itself even though it comes
  // from the host.
  r.chat->on_message(1, QStringLiteral("chat"), {{"text", "zorbat"}, {"kind", "private"}, {"color", "#ABCDEF"}});
  r.chat->on_message(1, QStringLiteral("chat"), {{"from", "Bob"}, {"text", " \t "}});
  r.chat->on_message(1, QStringLiteral("kick"), {{"text", "x"}});
  EXPECT_EQ(r.lines, (QList<ShownLine>{{"Bob", "hi", "public", ""}, {"?", "[message hidden]", "private", "#ABCDEF"}}));
  EXPECT_TRUE(out.has(QStringLiteral("[chat] public Bob: hi")));
  ChatCensor::set_terms_for_test({});
}

TEST(ChatEvents, TransportLinesAndStartLines) {
  ChatRig r;
  r.make_guest(5, QStringLiteral("Ann"));
  r.chat->on_connected();
  r.chat->on_connection_failed();
  r.chat->on_server_gone();
  // From here the transport reports a deliberate stop. The two calls together must give one roster
  // and no line.
  r.net->stopped = true;
  r.chat->on_server_gone();
  EXPECT_EQ(r.texts(), (QStringList{QStringLiteral("Connected. Loading the host's world…"),
                                    QStringLiteral("Could not connect. Check the IP, the port and that the host is running.")}))
      << "the game scene tells of a lost host in a line of its own";
  ASSERT_EQ(r.rosters.size(), 1) << "a lost connection publishes the local roster";
  // Once the host is gone, the player is listed alone with id 0 and as its own host, no longer as
  // guest 5.
  EXPECT_EQ(r.rosters[0], (Roster{RosterEntry{0, QStringLiteral("Ann"), true, 0}}));
  for (const ShownLine& l : r.lines) EXPECT_EQ(l.from, QStringLiteral("Server"));

  ChatRig off;
  off.chat->on_offline_started();
  // The default nick "Player" counts as not signed in; any other nick here gives the "Signed in
  // as" line.
  off.net->nick_ = QStringLiteral("Zed");
  off.chat->on_offline_started();
  off.chat->on_join_started(QStringLiteral("127.0.0.1"), 4242);
  EXPECT_EQ(off.texts(), (QStringList{
                             QStringLiteral("Offline world. Esc — game menu (host, join, sound, quit)."),
                             QStringLiteral("Not signed in. Press Play! on the site while signed in to use your account."),
                             QStringLiteral("Offline world. Esc — game menu (host, join, sound, quit)."),
                             QStringLiteral("Signed in as Zed."),
                             QStringLiteral("Connecting to 127.0.0.1:4242…")}));
}

}  // namespace
