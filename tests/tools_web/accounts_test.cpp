// Sign-in by password, by a game link's one-time code and by device code;
// what the data file keeps of the secrets.

#include "web_fixture.h"

#include <QRegularExpression>

using namespace webtest;
using Accounts = WebFixture;

namespace {
// An empty password still puts a "password" key in the body, so this helper covers the blank-field
// case, while a bare empty object covers the missing-field case.
QJsonObject credentials(const QString& name, const QString& password) {
  return {{QStringLiteral("username"), name}, {QStringLiteral("password"), password}};
}
}  // namespace

// Refusals come first, then one good sign-in whose token is used for everything after it: the
// account lookup, the damaged tokens, and the search for secrets in the data file and the log.
TEST_F(Accounts, PasswordSignInAnswersLoginReplyAndRefusesWithAMessage) {
  ASSERT_TRUE(admin->add_user(QStringLiteral("ann"), QStringLiteral("s3cret-ann"), QStringLiteral("admin")).ok);
  struct Case {
    QJsonObject body;
    int status;
  };
  // A wrong password and an unknown name both expect 401, so the status does not tell a caller
  // which names exist. A blank or absent field is a malformed request and expects 400 instead.
  const Case refused[] = {
      {credentials(QStringLiteral("ann"), QStringLiteral("wrong")), 401},
      {credentials(QStringLiteral("nobody"), QStringLiteral("s3cret-ann")), 401},
      {credentials(QStringLiteral("ann"), QString()), 400},
      {QJsonObject{}, 400},
  };
  for (const Case& c : refused) {
    const Reply r = post(QStringLiteral("/api/client/login"), c.body);
    EXPECT_EQ(r.status, c.status) << r.body.constData();
    EXPECT_FALSE(r.message().isEmpty());
    EXPECT_FALSE(r.json.contains(QStringLiteral("token")));
  }
  // This goes through call with raw bytes because post takes a JSON object and could not send a
  // body that fails to parse.
  EXPECT_EQ(call("POST", QStringLiteral("/api/client/login"), "not json").status, 400);

  // Names are matched without regard to case; the reply names the stored spelling.
  const Reply ok = post(QStringLiteral("/api/client/login"), credentials(QStringLiteral("ANN"), QStringLiteral("s3cret-ann")));
  ASSERT_EQ(ok.status, 200);
  const QString token = ok.json.value(QStringLiteral("token")).toString();
  EXPECT_GE(token.size(), 32);
  const QJsonObject user = ok.json.value(QStringLiteral("user")).toObject();
  EXPECT_EQ(user.value(QStringLiteral("username")).toString(), QStringLiteral("ann"));
  EXPECT_EQ(user.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
  // The default of true matters: if the reply lacked chatMuted, toBool would give true and the
  // check would fail, so the key has to be present and false.
  EXPECT_EQ(user.value(QStringLiteral("chatMuted")).toBool(true), false);
  EXPECT_EQ(user.value(QStringLiteral("skinColor")).toString(), QStringLiteral("#d0b76b"));
  EXPECT_TRUE(user.value(QStringLiteral("accessories")).isObject());

  const Reply me = get(QStringLiteral("/api/auth/me"), token);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.json.value(QStringLiteral("username")).toString(), QStringLiteral("ann"));
  // The last of the three is the real token without its final character, so a lookup that accepted
  // a prefix would be caught here.
  for (const QString& bad : {QString(), QStringLiteral("x"), token.left(token.size() - 1)}) {
    const Reply r = get(QStringLiteral("/api/auth/me"), bad);
    EXPECT_EQ(r.status, 401);
    EXPECT_FALSE(r.message().isEmpty());
  }

  // The data file holds neither the password nor the token.
  const QByteArray file = data_file_bytes();
  // An empty read would let the two checks below pass without proving anything, so the file must
  // have content first.
  EXPECT_FALSE(file.isEmpty());
  EXPECT_FALSE(file.contains("s3cret-ann"));
  EXPECT_FALSE(file.contains(token.toUtf8()));
  for (const QString& line : log) EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

// A refused account must leave the existing ones alone, which is why ann is looked up again at the
// end.
TEST_F(Accounts, AdminRefusesBadAccounts) {
  EXPECT_TRUE(admin->add_user(QStringLiteral("ann"), QStringLiteral("pw")).ok);
  EXPECT_FALSE(admin->add_user(QStringLiteral("Ann"), QStringLiteral("pw")).ok);  // taken, whatever the case
  EXPECT_FALSE(admin->add_user(QStringLiteral("bob"), QString()).ok);
  // An empty name, one with a space, one with quotes and semicolons, and one of 21 characters. The
  // password is good each time, so only the name can be the cause of the refusal.
  for (const QString& name : {QString(), QStringLiteral("a b"), QStringLiteral("x'; DROP TABLE users; --"),
                              QStringLiteral("twentyonecharacters__")})
    EXPECT_FALSE(admin->add_user(name, QStringLiteral("pw")).ok) << name.toStdString();
  EXPECT_TRUE(service->data().accounts.by_name(QStringLiteral("ann")).has_value());
}

// The code is issued for one account and one game, so both must exist before play_code is called.
// The handshake then trades the code for an ordinary token that works on /api/auth/me like one
// from a password sign-in.
TEST_F(Accounts, PlayCodeSignsInOnceAndExpires) {
  user(QStringLiteral("ann"));
  const QString game = published_game(QStringLiteral("ann"), QStringLiteral("Castle"));
  const auto code = admin->play_code(QStringLiteral("ann"), game);
  ASSERT_TRUE(code.ok);
  // The Client takes 32 to 128 hexadecimal characters from a game link.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32,128}$")).match(code.text).hasMatch());

  const Reply first = post(QStringLiteral("/api/client/handshake"), {{QStringLiteral("code"), code.text}});
  ASSERT_EQ(first.status, 200);
  const QString token = first.json.value(QStringLiteral("token")).toString();
  EXPECT_FALSE(token.isEmpty());
  EXPECT_EQ(first.json.value(QStringLiteral("user")).toObject().value(QStringLiteral("username")).toString(),
            QStringLiteral("ann"));
  EXPECT_EQ(get(QStringLiteral("/api/auth/me"), token).status, 200);

  // The same code again: the first handshake used it up, so a repeat gets 401 and no second
  // session.
  const Reply second = post(QStringLiteral("/api/client/handshake"), {{QStringLiteral("code"), code.text}});
  EXPECT_EQ(second.status, 401);
  EXPECT_FALSE(second.message().isEmpty());

  const auto late = admin->play_code(QStringLiteral("ann"), game);
  // The code is issued first and the clock moved afterwards, to one past its lifetime, so it
  // expires without the test having to wait.
  now += service->options().play_code_ttl + 1;
  EXPECT_EQ(post(QStringLiteral("/api/client/handshake"), {{QStringLiteral("code"), late.text}}).status, 401);

  // The id has the 24-character form of a real one but belongs to no game. The next line swaps the
  // fault: a real game with an unknown account.
  EXPECT_FALSE(admin->play_code(QStringLiteral("ann"), QStringLiteral("0123456789abcdef01234567")).ok);
  EXPECT_FALSE(admin->play_code(QStringLiteral("nobody"), game).ok);
  EXPECT_FALSE(data_file_bytes().contains(code.text.toUtf8()));
  for (const QString& line : log) EXPECT_FALSE(line.contains(code.text));
}

// Two sides take part: the Studio starts the sign-in and polls with the device code, while the
// person types the short user code and a password on the page. The token reaches the Studio
// through the poll, after the page has approved it.
TEST_F(Accounts, DeviceSignInIsApprovedOnThePage) {
  admin->add_user(QStringLiteral("ann"), QStringLiteral("pw-ann"));
  const Reply start = post(QStringLiteral("/api/studio/auth/start"), {});
  ASSERT_EQ(start.status, 200);
  const QString device = start.json.value(QStringLiteral("deviceCode")).toString();
  const QString user_code = start.json.value(QStringLiteral("userCode")).toString();
  const QString page = start.json.value(QStringLiteral("verificationUrl")).toString();
  EXPECT_TRUE(page.startsWith(base() + QStringLiteral("/device"))) << page.toStdString();
  EXPECT_EQ(start.json.value(QStringLiteral("interval")).toInt(), 2);
  const QJsonObject poll{{QStringLiteral("deviceCode"), device}};

  // 429 with the status "pending" means "not yet, ask again"; 200 carries the token and 410 means
  // the time ran out.
  const Reply pending = post(QStringLiteral("/api/studio/auth/poll"), poll);
  EXPECT_EQ(pending.status, 429);
  EXPECT_EQ(pending.json.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));

  // The page a browser opens shows the code in its form.
  const Reply shown = get(page.mid(base().size()));
  EXPECT_EQ(shown.status, 200);
  EXPECT_TRUE(shown.body.contains(user_code.toUtf8()));

  // Both values are percent-encoded because the body is form data, where a raw & or = would split
  // or change the fields.
  const auto approve = [&](const QString& code, const QString& password) {
    const QByteArray form = "code=" + QUrl::toPercentEncoding(code) + "&username=ann&password=" +
                            QUrl::toPercentEncoding(password);
    return call("POST", QStringLiteral("/device"), form, QString(), "application/x-www-form-urlencoded");
  };
  // One factor is wrong at a time: first the password with the right code, then the code with the
  // right password. Neither attempt may approve or use up the sign-in, so the poll after them
  // still answers 429.
  EXPECT_EQ(approve(user_code, QStringLiteral("wrong")).status, 401);
  EXPECT_EQ(approve(QStringLiteral("BBBB-BBBB"), QStringLiteral("pw-ann")).status, 404);
  EXPECT_EQ(post(QStringLiteral("/api/studio/auth/poll"), poll).status, 429);
  const Reply approved = approve(user_code.toLower(), QStringLiteral("pw-ann"));  // typed in lower case
  EXPECT_EQ(approved.status, 200);
  EXPECT_TRUE(approved.body.contains("signed in as ann"));

  const Reply ok = post(QStringLiteral("/api/studio/auth/poll"), poll);
  ASSERT_EQ(ok.status, 200);
  EXPECT_EQ(ok.json.value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
  const QString token = ok.json.value(QStringLiteral("token")).toString();
  EXPECT_EQ(get(QStringLiteral("/api/auth/me"), token).json.value(QStringLiteral("username")).toString(),
            QStringLiteral("ann"));
  // The device code is used up.
  const Reply again = post(QStringLiteral("/api/studio/auth/poll"), poll);
  // The exact status is left open. What counts is that a used code neither yields a second token
  // nor tells the Studio to keep polling.
  EXPECT_NE(again.status, 200);
  EXPECT_NE(again.status, 429);

  // Unapproved until its time is up: then 410, once.
  const QString late = post(QStringLiteral("/api/studio/auth/start"), {}).json.value(QStringLiteral("deviceCode")).toString();
  now += service->options().device_ttl + 1;
  const Reply expired = post(QStringLiteral("/api/studio/auth/poll"), {{QStringLiteral("deviceCode"), late}});
  EXPECT_EQ(expired.status, 410);
  EXPECT_FALSE(expired.message().isEmpty());
  EXPECT_FALSE(data_file_bytes().contains(device.toUtf8()));
}

TEST_F(Accounts, ApprovalPageEscapesWhatItShows) {
  const Reply r = get(QStringLiteral("/device?code=%3Cscript%3Ealert(1)%3C%2Fscript%3E"));
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.body.contains("<script>"));
  // The escaped form has to be present too, otherwise a page that simply dropped the code would
  // pass the check above.
  EXPECT_TRUE(r.body.contains("&lt;script&gt;"));
  // The username decodes to a quote, a closing bracket and a b tag, which would break out of an
  // attribute value if the refused form were filled in again unescaped.
  const Reply posted = call("POST", QStringLiteral("/device"), "code=x&username=%22%3E%3Cb%3E&password=p", QString(),
                            "application/x-www-form-urlencoded");
  EXPECT_EQ(posted.status, 401);
  EXPECT_FALSE(posted.body.contains("\"><b>"));
}
