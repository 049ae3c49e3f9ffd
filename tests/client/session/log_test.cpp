/*
 * Drives a client session and looks at what ends up in its log file and on the console. The tests
 * start a SessionUnderTest with chosen arguments, or write the log file directly to bring it to a
 * certain size, and then read back what the session left. Sign-in codes in play links must come
 * out as SIGN_IN_CODE_MASK on both routes.
 */
#include "client/client_test_util.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(ClientSessionLog, HeaderWithMaskedSignInCode) {
  const QString id = QStringLiteral("abcdefabcdefabcdefabcdef");
  const QString code = QString(64, QLatin1Char('9'));
  const QString link = QStringLiteral("zolvar://play?id=%1&code=%2").arg(id, code);
  SessionUnderTest s({QStringLiteral("--client"), link, QStringLiteral("--"), QStringLiteral("--offline")});
  const QString log = QString::fromUtf8(read_all(s->log_path()));
  const QStringList lines = log.split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("=== Zolvar Client 0.7 client-b202 ==="));
  EXPECT_EQ(lines[1], QStringLiteral("OS: ") + engine::Os::name());
  // The bare -- passed above is absent from the expected line, and the id stays readable while the
  // 64-character code gives way to the mask.
  EXPECT_EQ(lines[2], QStringLiteral("args: --client zolvar://play?id=%1&code=%2 --offline").arg(id, QString::fromLatin1(ClientSession::SIGN_IN_CODE_MASK)));
  EXPECT_FALSE(log.contains(code));
  EXPECT_TRUE(QFileInfo(s->log_path()).isAbsolute());
}

TEST(ClientSessionLog, EmptiedOnlyOncePastTheLimit) {
  SessionUnderTest s({}, false);
  // The limit itself still fits: a file of exactly LOG_MAX_BYTES takes the five bytes of "kept\n"
  // on top. One byte more, and the next write empties the file first, which leaves "fresh\n"
  // alone.
  write_all(s->log_path(), QByteArray(ClientSession::LOG_MAX_BYTES, 'x'));
  s->write_log(QStringLiteral("kept\n"));
  EXPECT_EQ(QFileInfo(s->log_path()).size(), ClientSession::LOG_MAX_BYTES + 5);
  write_all(s->log_path(), QByteArray(ClientSession::LOG_MAX_BYTES + 1, 'x'));
  s->write_log(QStringLiteral("fresh\n"));
  EXPECT_EQ(read_all(s->log_path()), QByteArray("fresh\n"));
}

TEST(ClientSessionLog, MaskingTable) {
  const QString code = QString(32, QLatin1Char('a'));
  const QString m = QString::fromLatin1(ClientSession::SIGN_IN_CODE_MASK);
  struct Case {
    QString in;
    QString out;
  };
  // The key matches in capitals too, and the value ends at &, #, a quote or a space, so the text
  // after it survives.
  const Case cases[] = {
      {"zolvar://play?id=1&code=" + code, "zolvar://play?id=1&code=" + m},
      {"x --play-link=zolvar:play/?CODE=" + code + "#top y", "x --play-link=zolvar:play/?CODE=" + m + "#top y"},
      {"\"zolvar://play?code=" + code + "\"", "\"zolvar://play?code=" + m + "\""},
      {"zolvar://join?code=ab12cd", "zolvar://join?code=ab12cd"},  // session codes stay readable
      {"a zolvar://play?code=1 b zolvar://play?code=2&id=3", "a zolvar://play?code=" + m + " b zolvar://play?code=" + m + "&id=3"},
      {"no links here code=" + code, "no links here code=" + code},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientSession::mask_secrets(c.in), c.out) << c.in.toStdString();
}

TEST(ClientSessionLog, ConsoleLinesAreMaskedWhileTheServiceLives) {
  const QString code = QString(40, QLatin1Char('b'));
  // Declared outside the block so that the captured lines can still be read once the session has
  // ended.
  ConsoleLines console;
  {
    SessionUnderTest s({}, false);
    engine::print(QStringLiteral("IPC command: zolvar://play?code=") + code);
  }
  ASSERT_FALSE(console.lines.isEmpty());
  EXPECT_FALSE(console.lines.last().contains(code));
}
