/*
 * Runs links through ClientSession's parser and compares the pending game id, sign-in code and
 * join code it leaves behind, then calls the validators and checks the printed lines. Each table
 * row gets a new session, so a value left by one link cannot satisfy the next row.
 */
#include "client/client_test_util.h"

#include <gtest/gtest.h>

namespace {

// Mixed case, since the parser has to hand the id back unchanged; left(23) makes it one digit too
// short.
const QString ID = QStringLiteral("0123456789abcdefABCDEF01");  // 24 hex

struct Case {
  QString link;
  QString game_id;
  QString code;
  QString join;
};

}  // namespace

TEST(GameLinks, ParseTable) {
  // Lengths on both sides of the sign-in code's limits: 31 and 129 characters are dropped, 32 and
  // 128 are kept.
  const QString c32(32, QLatin1Char('a')), c31(31, QLatin1Char('a')), c64(64, QLatin1Char('F'));
  const QString c128(128, QLatin1Char('0')), c129(129, QLatin1Char('0'));
  const Case cases[] = {
      {"zolvar://play?id=" + ID + "&code=" + c64, ID, c64, ""},
      {"zolvar://play?id=" + ID.left(23) + "&code=" + c64, "", c64, ""},
      {"zolvar:join?CODE=ab12cd", "", "", "AB12CD"},
      {"zolvar://play/?game=" + ID + "#top", ID, "", ""},
      {"zolvar://play?code=" + c31, "", "", ""},
      {"zolvar://play?code=" + c32, "", c32, ""},
      {"zolvar://play?code=" + c128, "", c128, ""},
      {"zolvar://play?code=" + c129, "", "", ""},
      {"zolvar://play?id=%30123456789abcdefABCDEF01", ID, "", ""},  // decoded before validation
      {"  \"zolvar://PLAY//?id=" + ID + "\"  ", ID, "", ""},
      {"zolvar://play?id=" + ID + "&id=bad&&=x&noval", ID, "", ""},  // later invalid pieces change nothing
      {"zolvar://join?code=abc12&code=zz99yy", "", "", "ZZ99YY"},
      {"zolvar://join?code=ab-12c", "", "", ""},
      {"zolvar://join?id=" + ID, "", "", ""},
      {"zolvar://open?id=" + ID, "", "", ""},
      {"Zolvar://play?id=" + ID, "", "", ""},  // prefixes match case-sensitively
      {"zolvar://join?code=ab12cd#code=zzzzzz", "", "", "AB12CD"},
  };
  for (const Case& c : cases) {
    SessionUnderTest s({}, false);
    s->_parse_play_link(c.link);
    SCOPED_TRACE(c.link.toStdString());
    // Expected even when the link yields no value, as with the "open" action.
    EXPECT_TRUE(s->client_mode);
    EXPECT_EQ(s->pending_game_id, c.game_id);
    EXPECT_EQ(s->pending_code, c.code);
    EXPECT_EQ(s->pending_join_code, c.join);
  }
}

TEST(GameLinks, Validators) {
  EXPECT_TRUE(ClientSession::is_valid_session_code(QStringLiteral("AB12CD")));
  EXPECT_FALSE(ClientSession::is_valid_session_code(QStringLiteral("ab12cd")));  // callers upper-case first
  EXPECT_FALSE(ClientSession::is_valid_session_code(QStringLiteral("AB12C")));
  EXPECT_FALSE(ClientSession::is_valid_session_code(QStringLiteral("AB12CÉ")));
  EXPECT_TRUE(ClientSession::is_valid_game_id(ID));
  EXPECT_FALSE(ClientSession::is_valid_game_id(ID.left(23) + QLatin1Char('g')));
  // 40 characters lie within 32 to 128, so the refusal comes from the characters; QChar::isDigit
  // would accept U+0661.
  EXPECT_FALSE(ClientSession::is_valid_sign_in_code(QString(40, QChar(0x0661))));  // non-ASCII digits
}

TEST(GameLinks, LinkPrintsParsedLine) {
  ConsoleLines console;
  SessionUnderTest s({}, false);
  s->_parse_play_link("zolvar://play?id=" + ID);
  // Typed in lower case, printed in upper case.
  s->_parse_play_link(QStringLiteral("zolvar://join?code=q1w2e3"));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Link parsed: action=play game=") + ID));
  EXPECT_TRUE(console.has(QStringLiteral("🎮 Join link: session Q1W2E3")));
}
