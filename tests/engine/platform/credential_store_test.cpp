/*
 * Exercises the credential store where the keyring cannot be reached and secrets are kept in
 * memory only. Saves, reads and removals answer through callbacks that run later from the event
 * loop, so each step waits for its flag before the next begins. The first test also collects
 * console lines and searches the files under the temporary home, since the secret may show up in
 * neither.
 */
#include "engine/core/console.h"
#include "engine/platform/credential_store.h"
#include "support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

using engine::CredentialStore;

namespace {

// No session bus and no display: the keyring job fails as on a bare CI machine.
void without_keyring() {
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
}

// Hidden files are searched too, because a secret written to a dot file would otherwise go
// unnoticed.
bool any_file_contains(const QString& root, const QByteArray& needle) {
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) return true;
  }
  return false;
}

}  // namespace

TEST(CredentialStore, FallsBackToMemoryOnceWithoutKeyringAndNeverWritesAFile) {
  without_keyring();
  QStringList lines;
  // Listening starts before the store exists, so a notice given at any point of its life is
  // caught. The listener writes to a local list and is removed before the test ends.
  const int id = engine::Console::add_listener([&](const QString& l, engine::LogLevel) { lines << l; });
  CredentialStore store;
  int memory_signals = 0;
  QObject::connect(&store, &CredentialStore::memory_only_entered, [&] { ++memory_signals; });

  bool saved = false, save_ok = false;
  store.save("zolvar-test", "alice", "s3cret-token-42", [&](bool ok) { saved = true; save_ok = ok; });
  EXPECT_FALSE(saved) << "answers must come asynchronously";
  // The longer limit leaves time for the keyring attempt to fail before the store falls back to
  // memory.
  ASSERT_TRUE(zvtest::wait_until([&] { return saved; }, 8000));
  EXPECT_TRUE(save_ok);
  EXPECT_TRUE(store.is_memory_only());

  bool read_done = false, found = false;
  QString secret;
  store.read("zolvar-test", "alice", [&](bool f, const QString& s) { read_done = true; found = f; secret = s; });
  ASSERT_TRUE(zvtest::wait_until([&] { return read_done; }));
  EXPECT_TRUE(found);
  EXPECT_EQ(secret, "s3cret-token-42");

  // Another account of the same service is separate.
  read_done = false;
  // found is still true from alice's read, so only this callback can turn it false.
  store.read("zolvar-test", "bob", [&](bool f, const QString&) { read_done = true; found = f; });
  ASSERT_TRUE(zvtest::wait_until([&] { return read_done; }));
  EXPECT_FALSE(found);

  bool removed = false;
  store.remove("zolvar-test", "alice", [&](bool ok) { removed = ok; });
  ASSERT_TRUE(zvtest::wait_until([&] { return removed; }));
  read_done = false;
  store.read("zolvar-test", "alice", [&](bool f, const QString&) { read_done = true; found = f; });
  ASSERT_TRUE(zvtest::wait_until([&] { return read_done; }));
  EXPECT_FALSE(found);

  engine::Console::remove_listener(id);
  // Save, three reads and a removal have run by now, yet the change to memory may be announced
  // only once, both as a signal and on the console.
  EXPECT_EQ(memory_signals, 1);
  EXPECT_EQ(lines.filter("memory").size(), 1) << lines.join('\n').toStdString();
  EXPECT_FALSE(lines.join('\n').contains("s3cret-token-42"));
  EXPECT_FALSE(any_file_contains(zvtest::temp_home(), "s3cret-token-42"));
}

TEST(CredentialStore, CallbackOfDeadContextIsDroppedButSignalStillFires) {
  CredentialStore store;
  store.set_memory_only("test");
  auto* ctx = new QObject();
  bool called = false, signalled = false;
  QObject::connect(&store, &CredentialStore::saved, [&](const QString& s, const QString& a, bool ok) {
    signalled = s == "svc" && a == "acc" && ok;
  });
  store.save("svc", "acc", "x", [&](bool) { called = true; }, ctx);
  // The context dies before the event loop has run, while the answer is still pending. The wait
  // below is on the signal, because the callback must never come.
  delete ctx;
  ASSERT_TRUE(zvtest::wait_until([&] { return signalled; }));
  EXPECT_FALSE(called);
}
