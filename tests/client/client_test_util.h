/*
 * Gives client tests a ClientSession in the shared test tree, along with small helpers for files
 * in the user data directory. The credential store is switched to memory first, so that saved
 * accounts of the machine stay out of the tests. Command line and tree are shared by the process,
 * which is why SessionUnderTest resets the one and leaves the other when it ends.
 */
#pragma once

#include "client/client_session.h"
#include "engine/core/console.h"
#include "engine/core/paths.h"
#include "engine/platform/credential_store.h"
#include "engine/platform/os.h"
#include "support/console_capture.h"
#include "support/test_util.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <memory>

// A ClientSession started under the test tree with the given command line,
// without touching the link registration or the fixed channel port.
struct SessionUnderTest {
  explicit SessionUnderTest(const QStringList& args, bool start = true, int ipc_port = 0) {
    engine::CredentialStore::instance()->set_memory_only(QStringLiteral("tests"));
    // Set before the session exists, so that it finds these arguments from its constructor on.
    engine::Os::set_command_line(args);
    session = new ClientSession();
    session->set_link_registration_enabled(false);
    session->set_ipc_port(ipc_port);
    if (start) zvtest::tree().root()->add_child(session);
  }
  ~SessionUnderTest() {
    // A session built with start = false has no parent unless the test added it, hence the check.
    if (session->parent_node()) session->parent_node()->remove_child(session);
    delete session;
    engine::Os::reset_command_line();
  }
  ClientSession* operator->() const { return session; }
  ClientSession* session = nullptr;
};

inline QString data_file(const QString& name) { return engine::Paths::user_data_file(name); }

inline QByteArray read_all(const QString& path) {
  QFile f(path);
  // A missing file and an empty one both read as empty.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void write_all(const QString& path, const QByteArray& data) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(data);
}

// Signs the player out for good: no saved token in the (memory-only) store
// and no client.cfg.
inline void forget_saved_account() {
  engine::CredentialStore::instance()->set_memory_only(QStringLiteral("tests"));
  bool done = false;
  engine::CredentialStore::instance()->remove(QString::fromLatin1(ClientSession::CREDENTIAL_SERVICE),
                                              QString::fromLatin1(ClientSession::CREDENTIAL_ACCOUNT),
                                              [&](bool) { done = true; });
  // Removal answers through a callback; waiting for it keeps the next session from meeting the old
  // token.
  zvtest::wait_until([&] { return done; }, 2000);
  QFile::remove(data_file(QStringLiteral("client.cfg")));
}

using ConsoleLines = zvtest::ConsoleCapture;
