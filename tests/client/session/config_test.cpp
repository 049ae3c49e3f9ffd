/*
 * Checks what a session reads from client.cfg, what it writes back, and how the token is kept
 * apart in the credential store. Tests write the file as raw text, build a session and then look
 * at its fields, at the file and at the store. The file is available at once, but the store
 * answers through callbacks, so tests wait before they rely on a stored token. A token found in
 * the file is moved to the store during start-up.
 */
#include "client/client_test_util.h"

#include "engine/core/config_file.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

QString cfg_path() { return data_file(QStringLiteral("client.cfg")); }

// Reads the token straight from the store, past the session, and waits up to two seconds for the
// callback. The result is nullopt when nothing is stored, and also when no answer came in that
// time.
std::optional<QString> stored_token() {
  std::optional<QString> out;
  bool done = false;
  engine::CredentialStore::instance()->read(QString::fromLatin1(ClientSession::CREDENTIAL_SERVICE),
                                            QString::fromLatin1(ClientSession::CREDENTIAL_ACCOUNT),
                                            [&](bool found, const QString& secret) {
                                              done = true;
                                              if (found) out = secret;
                                            });
  zvtest::wait_until([&] { return done; }, 2000);
  return out;
}

}  // namespace

TEST(ClientSessionConfig, LoadsKeysWithDefaultsAndIgnoresBadAccessories) {
  // Raw text allows stored types that do not fit: face is a number and accessories is a string.
  // The colours and the port are left out to show their defaults.
  write_all(cfg_path(),
            "[client]\n"
            "site_url=\"http://127.0.0.1:9\"\n"
            "username=\"ann\"\n"
            "role=\"owner\"\n"
            "face=42\n"
            "accessories=\"hat_1\"\n"
            "host_ip=\"10.1.1.1\"\n"
            "world_path=\"/w/a.zvproj\"\n");
  SessionUnderTest s({}, false);
  // Set before loading, so the check below can tell an ignored bad value from one that emptied the
  // set.
  s->accessories = QVariantMap{{QStringLiteral("hat"), QStringLiteral("cap")}};
  s->load_config();
  EXPECT_EQ(s->site_url, QStringLiteral("http://127.0.0.1:9"));
  EXPECT_EQ(s->username, QStringLiteral("ann"));
  EXPECT_EQ(s->role, QString());  // never restored
  EXPECT_EQ(s->face, QStringLiteral("42"));  // texts whatever their stored type
  EXPECT_EQ(s->skin_color, QStringLiteral("#d0b76b"));
  EXPECT_EQ(s->accessories.value(QStringLiteral("hat")).toString(), QStringLiteral("cap"));
  EXPECT_EQ(s->host_ip, QStringLiteral("10.1.1.1"));
  EXPECT_EQ(s->port, 4242);
  EXPECT_EQ(s->world_path, QStringLiteral("/w/a.zvproj"));
  EXPECT_EQ(s->mode, QStringLiteral("offline"));
}

TEST(ClientSessionConfig, MissingFileChangesNothing) {
  SessionUnderTest s({}, false);
  // Not the default address, so a load that reset the fields would be noticed.
  s->host_ip = QStringLiteral("1.2.3.4");
  s->load_config();
  EXPECT_EQ(s->host_ip, QStringLiteral("1.2.3.4"));
}

TEST(ClientSessionConfig, SaveKeepsOtherKeysAndSectionsAndNeverWritesToken) {
  // Neither favourite nor the other section belongs to the session, so saving has to carry them
  // over from the existing file.
  write_all(cfg_path(), "[client]\nfavourite=\"blue\"\n[other]\nx=1\n");
  SessionUnderTest s({}, false);
  s->load_config();
  s->username = QStringLiteral("bob");
  s->role = QStringLiteral("admin");
  s->token = QStringLiteral("secret-token");
  s->port = 5001;
  s->mode = QStringLiteral("host");
  s->pending_join_code = QStringLiteral("ABC123");
  s->accessories = QVariantMap{{QStringLiteral("hat"), QStringLiteral("u_1")}};
  s->save_config();

  // Searching the raw text finds the token or the join code under whatever key it might have been
  // written.
  const QByteArray text = read_all(cfg_path());
  EXPECT_FALSE(text.contains("secret-token"));
  EXPECT_FALSE(text.contains("ABC123"));
  engine::ConfigFile cfg;
  ASSERT_EQ(cfg.load(cfg_path()), engine::ConfigFile::LoadResult::Ok);
  EXPECT_EQ(cfg.get_value("client", "favourite").toString(), QStringLiteral("blue"));
  EXPECT_EQ(cfg.get_value("other", "x").toInt(), 1);
  EXPECT_EQ(cfg.get_value("client", "username").toString(), QStringLiteral("bob"));
  // The role is written here although loading does not restore it.
  EXPECT_EQ(cfg.get_value("client", "role").toString(), QStringLiteral("admin"));
  EXPECT_EQ(cfg.get_value("client", "port").toInt(), 5001);
  // Asks for the key itself, as reading its value might not tell an absent key from an empty one.
  EXPECT_FALSE(cfg.has_section_key("client", "token"));
  EXPECT_FALSE(cfg.has_section_key("client", "mode"));
  EXPECT_EQ(cfg.get_value("client", "accessories").toMap().value("hat").toString(), QStringLiteral("u_1"));
  EXPECT_EQ(stored_token(), std::optional<QString>(QStringLiteral("secret-token")));

  // An empty token removes the stored one.
  s->token.clear();
  s->save_config();
  EXPECT_EQ(stored_token(), std::nullopt);
}

TEST(ClientSessionConfig, LegacyTokenMovesIntoTheStoreAndLeavesTheFile) {
  write_all(cfg_path(), "[client]\ntoken=\"old-bearer\"\nusername=\"ann\"\nport=4300\n");
  // The move is finished when the constructor returns: the token is in the session without waiting
  // for the store.
  SessionUnderTest s({QStringLiteral("--client")});
  EXPECT_EQ(s->token, QStringLiteral("old-bearer"));
  EXPECT_TRUE(s->is_signed_in());
  engine::ConfigFile cfg;
  ASSERT_EQ(cfg.load(cfg_path()), engine::ConfigFile::LoadResult::Ok);
  EXPECT_FALSE(cfg.has_section_key("client", "token"));
  EXPECT_EQ(cfg.get_value("client", "username").toString(), QStringLiteral("ann"));
  // Taking the token out rewrites the file, and the other keys must come through that.
  EXPECT_EQ(cfg.get_value("client", "port").toInt(), 4300);
  EXPECT_FALSE(read_all(cfg_path()).contains("old-bearer"));
  EXPECT_EQ(stored_token(), std::optional<QString>(QStringLiteral("old-bearer")));
}

TEST(ClientSessionConfig, LegacyTokenMovesEvenFromADamagedFile) {
  // The token stands between a line without a key and a section header that is not closed, so it
  // has to be found although the file around it is damaged.
  write_all(cfg_path(), "[client]\ngarbage line\ntoken=\"old-bearer\"\n[broken\nusername=\"ann\"\n");
  SessionUnderTest s({QStringLiteral("--client")});
  EXPECT_EQ(s->token, QStringLiteral("old-bearer"));
  EXPECT_FALSE(read_all(cfg_path()).contains("old-bearer"));
  // The damaged original is kept aside, without the secret.
  EXPECT_TRUE(read_all(cfg_path() + ".broken").contains("garbage line"));
  EXPECT_FALSE(read_all(cfg_path() + ".broken").contains("old-bearer"));
  EXPECT_EQ(stored_token(), std::optional<QString>(QStringLiteral("old-bearer")));
}

TEST(ClientSessionConfig, TokenIsRestoredFromTheStore) {
  engine::CredentialStore::instance()->set_memory_only(QStringLiteral("tests"));
  bool saved = false;
  engine::CredentialStore::instance()->save(QString::fromLatin1(ClientSession::CREDENTIAL_SERVICE),
                                            QString::fromLatin1(ClientSession::CREDENTIAL_ACCOUNT),
                                            QStringLiteral("kept"), [&](bool) { saved = true; });
  // Saving answers through a callback too. The session is built once the entry exists, or its
  // start-up read could find nothing.
  ASSERT_TRUE(zvtest::wait_until([&] { return saved; }, 2000));
  write_all(cfg_path(), "[client]\nusername=\"ann\"\n");
  SessionUnderTest s({});
  bool loaded = false;
  // Connecting after construction is early enough, because the token is still pending at this
  // point.
  QObject::connect(s.session, &ClientSession::token_loaded, s.session, [&] { loaded = true; });
  EXPECT_TRUE(s->is_token_pending());
  ASSERT_TRUE(zvtest::wait_until([&] { return loaded; }, 2000));
  EXPECT_FALSE(s->is_token_pending());
  EXPECT_EQ(s->token, QStringLiteral("kept"));
}

TEST(ClientSessionConfig, StartUpDoesNotSaveCommandLineValues) {
  write_all(cfg_path(), "[client]\nhost_ip=\"1.1.1.1\"\n");
  SessionUnderTest s({QStringLiteral("--join=10.0.0.5"), QStringLiteral("--port=99")});
  EXPECT_EQ(s->host_ip, QStringLiteral("10.0.0.5"));
  EXPECT_TRUE(read_all(cfg_path()).contains("1.1.1.1"));
  EXPECT_FALSE(read_all(cfg_path()).contains("99"));
}

TEST(ClientSessionConfig, SaveBeforeTheStoredTokenArrivesKeepsIt) {
  engine::CredentialStore::instance()->set_memory_only(QStringLiteral("tests"));
  bool saved = false;
  engine::CredentialStore::instance()->save(QString::fromLatin1(ClientSession::CREDENTIAL_SERVICE),
                                            QString::fromLatin1(ClientSession::CREDENTIAL_ACCOUNT),
                                            QStringLiteral("kept"), [&](bool) { saved = true; });
  ASSERT_TRUE(zvtest::wait_until([&] { return saved; }, 2000));
  SessionUnderTest s({});
  ASSERT_TRUE(s->is_token_pending());
  // The session's token is still empty here, and saving an empty token otherwise removes the
  // stored one. While the read is pending, a save therefore has to leave the store's entry alone.
  s->save_config();  // e.g. a scene saving its launch fields right away
  ASSERT_TRUE(zvtest::wait_until([&] { return !s->is_token_pending(); }, 2000));
  EXPECT_EQ(s->token, QStringLiteral("kept"));
  // Asked of the store again, since the session's own copy would not show that the entry had been
  // removed.
  EXPECT_EQ(stored_token(), std::optional<QString>(QStringLiteral("kept")));
}
