/*
 * Follows what a player types from raw text to the log, the network and the screen. The static
 * cleaners are checked with tables; the rest goes through send, whose effects the rig gathers as
 * logged lines, sent messages and shown lines. The rig's clock is the field t, which a test moves
 * forward by hand to meet the rate limits. A new rig is offline and shows a line at once, while a
 * guest sends it to the host and shows nothing yet.
 */
#include "chat_rig.h"

#include "client/chat_censor.h"

namespace {

TEST(ChatCleaning, TextTable) {
  const QString letters300(300, QLatin1Char('x'));
  // A break follows letters 1, 25 and so on up to 217, ten in all, so the text has 250 characters
  // of which 240 are letters. The breaks come out as blanks and do not use up the limit of 240, so
  // nothing is cut.
  QString with_breaks;
  for (int i = 0; i < 240; ++i) {
    with_breaks += QLatin1Char('y');
    if (i % 24 == 0) with_breaks += QLatin1Char('\n');
  }
  // Tabs and line breaks turn into one blank each, so a carriage return with a line feed gives
  // two, while the other control characters tried here vanish. Outer blanks go as well, which
  // leaves a text of breaks alone empty.
  struct Case {
    QString in, out;
  } cases[] = {
      {QStringLiteral("\t\n\r\t"), QString()},
      {QStringLiteral("a\tb"), QStringLiteral("a b")},
      {QStringLiteral("a\r\nb"), QStringLiteral("a  b")},
      {QStringLiteral("  hi  "), QStringLiteral("hi")},
      {QStringLiteral("x\x01y\x7Fz"), QStringLiteral("xyz")},
      {letters300, letters300.left(240)},
      {with_breaks, QString(with_breaks).replace(QLatin1Char('\n'), QLatin1Char(' '))},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientChatService::clean_text(c.in), c.out) << c.in.toStdString();
  EXPECT_EQ(ClientChatService::clean_text(with_breaks).size(), 250);
  // A character outside the first plane counts once.
  const QString emoji = QString::fromUtf8("😀").repeated(241);
  EXPECT_EQ(ClientChatService::clean_text(emoji), QString::fromUtf8("😀").repeated(240));
}

TEST(ChatCleaning, ColourTable) {
  // A colour is # with 3, 6 or 8 hex digits, and the case of the digits is kept. Other lengths, 4
  // included, give an empty string.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"#abc", "#abc"},      {" #A1B2C3 ", "#A1B2C3"}, {"#A1B2C3D4", "#A1B2C3D4"}, {"#12345", ""},
      {"#1234567890", ""},   {"abc", ""},              {"#ggg", ""},               {"", ""},
      {"#", ""},             {"#ab", ""},              {"#abcd", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientChatService::clean_color(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
  }
}

// Offline every own line is relayed and shown at once.
TEST(ChatOwnLines, RateWindowAndThrottledWarning) {
  ChatRig r;
  // Six lines go out at 0, 0.6 and so on to 3.0 s, spaced widely enough for each to pass. The
  // seventh, at 3.6 s, is refused for the count, not the spacing.
  for (int i = 0; i < 6; ++i) {
    r.chat->send(QStringLiteral("line %1").arg(i));
    r.t += 0.6;
  }
  ASSERT_EQ(r.lines.size(), 6);
  EXPECT_EQ(r.logged.first(), QStringLiteral("public||line 0"));
  EXPECT_EQ(r.lines.first(), (ShownLine{QStringLiteral("Player"), QStringLiteral("line 0"), QStringLiteral("public"), {}}));

  r.chat->send(QStringLiteral("seventh"));
  ASSERT_EQ(r.lines.size(), 7);
  EXPECT_EQ(r.lines.last(), (ShownLine{QStringLiteral("Chat"), ClientChatService::SLOW_DOWN_LINE, QStringLiteral("system"), {}}));
  r.t += 1.0;
  r.chat->send(QStringLiteral("eighth"));
  EXPECT_EQ(r.lines.size(), 7) << "a second refusal within 2 s says nothing";
  // The ninth comes at 5.6 s, 2 s after the warning, so its refusal is announced again; the first
  // six lines still fill the window.
  r.t += 1.0;
  r.chat->send(QStringLiteral("ninth"));
  EXPECT_EQ(r.lines.size(), 8);
  EXPECT_EQ(r.logged.size(), 6) << "refused lines are not logged";
}

TEST(ChatOwnLines, TooQuickLineIsNotRecorded) {
  ChatRig r;
  r.chat->send(QStringLiteral("one"));
  // Half a second is too close to the line before, although the window is nearly empty.
  r.t += 0.5;
  r.chat->send(QStringLiteral("two"));
  EXPECT_EQ(r.texts(), (QStringList{QStringLiteral("one"), ClientChatService::SLOW_DOWN_LINE}));
  // Had the refused try been recorded, this line 0.3 s after it would be refused too.
  r.t += 0.3;
  // This is 0.8 s after the last line that went out, which is far enough.
  r.chat->send(QStringLiteral("three"));
  EXPECT_EQ(r.texts().last(), QStringLiteral("three"));
}

TEST(ChatOwnLines, BlankLinesAndMutedPlayer) {
  ChatRig r;
  r.chat->send(QStringLiteral(" \t\n "));
  EXPECT_TRUE(r.lines.isEmpty());
  r.muted = true;
  r.chat->send(QStringLiteral("hello"));
  // The rig has no Bob, yet the answer is about muting: that check comes before the name is looked
  // up.
  r.chat->send(QStringLiteral("/w Bob hi"));
  EXPECT_EQ(r.texts(), (QStringList{ClientChatService::MUTED_LINE, ClientChatService::MUTED_LINE}));
  EXPECT_TRUE(r.logged.isEmpty());
  // Commands still work while muted.
  r.chat->send(QStringLiteral("/clear"));
  EXPECT_EQ(r.clears, 1);
}

TEST(ChatCommands, LocalAnswers) {
  // Command words match in any case and an unknown one is echoed in lower case, but the nick is
  // echoed as typed. Blanks after the nick are no message, so that case gets the usage line.
  struct Case {
    QString typed, answer;
  } cases[] = {
      {QStringLiteral("/w bob hi"), QStringLiteral("No player named \"bob\" on this server.")},
      {QStringLiteral("/W bob"), ClientChatService::USAGE_LINE},
      {QStringLiteral("/tell"), ClientChatService::USAGE_LINE},
      {QStringLiteral("/msg   bob   "), ClientChatService::USAGE_LINE},
      {QStringLiteral("/Foo bar"), QStringLiteral("Unknown command /foo. Type /help.")},
      {QStringLiteral("/HELP"), QStringLiteral("Commands: /w <nick> <message> — private message; /clear — clear the "
                                               "log. Enter — open chat, Esc — close.")},
      // Offline the own peer id is 0, so even a whisper to oneself names nobody.
      {QStringLiteral("/msg Player hi"), QStringLiteral("No player named \"Player\" on this server.")},
  };
  // A new rig per case keeps the lines and rate limits of one case out of the next.
  for (const Case& c : cases) {
    ChatRig r;
    r.chat->send(c.typed);
    ASSERT_EQ(r.lines.size(), 1) << c.typed.toStdString();
    EXPECT_EQ(r.lines.first().text, c.answer) << c.typed.toStdString();
    EXPECT_EQ(r.lines.first().kind, QStringLiteral("system"));
  }
  ChatRig r;
  r.chat->send(QStringLiteral("/CLEAR"));
  EXPECT_EQ(r.clears, 1);
  EXPECT_TRUE(r.lines.isEmpty());
}

TEST(ChatOwnLines, GuestSendsToHostAndShowsOnlyTheEcho) {
  ChatRig r;
  r.make_guest(5, QStringLiteral("Ann"));
  r.chat->send(QStringLiteral("  hi\tall "));
  ASSERT_EQ(r.net->sent.size(), 1);
  EXPECT_EQ(r.net->sent[0].to, 1);
  EXPECT_EQ(r.net->sent[0].type, QStringLiteral("chat"));
  EXPECT_EQ(r.net->sent[0].data, (QVariantMap{{"text", "hi all"}, {"to", ""}}));
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_EQ(r.logged, (QStringList{QStringLiteral("public||hi all")}));
  // A whisper meets no window on the sending side.
  r.net->sent.clear();
  // A public line only 0.1 s after the last one would be refused as too quick.
  r.t += 0.1;
  r.chat->send(QStringLiteral("/w Bob psst"));
  ASSERT_EQ(r.net->sent.size(), 1);
  EXPECT_EQ(r.net->sent[0].data, (QVariantMap{{"text", "psst"}, {"to", "Bob"}}));
}

TEST(ChatOwnLines, LoggedBeforeFilteringShownFiltered) {
  ChatCensor::set_terms_for_test({QStringLiteral("zorbat")});
  ChatRig r;
  // Dots between the letters do not hide the term, and one match replaces the entire line.
  r.chat->send(QStringLiteral("you z.o.r.b.a.t"));
  EXPECT_EQ(r.logged, (QStringList{QStringLiteral("public||you z.o.r.b.a.t")}));
  EXPECT_EQ(r.texts(), (QStringList{QStringLiteral("[message hidden]")}));
  // The terms are set through a static call and outlive the rig, so they are emptied for the tests
  // that follow.
  ChatCensor::set_terms_for_test({});
}

}  // namespace
