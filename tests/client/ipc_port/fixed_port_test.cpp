/*
 * Starts a ClientSession on its real port, connects a plain socket and compares the greeting byte
 * for byte. Port 47321 must be free on the machine, and the command line, which the whole process
 * shares, is reset at the end.
 */
#include "client/client_session.h"
#include "engine/platform/credential_store.h"
#include "engine/platform/os.h"
#include "support/test_util.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

// The real channel port: the first Client answers on 127.0.0.1:47321.
TEST(ClientIpcFixedPort, ListensOnLoopback47321WithTheBanner) {
  engine::CredentialStore::instance()->set_memory_only(QStringLiteral("tests"));
  engine::Os::set_command_line({QStringLiteral("--client")});
  auto* session = new ClientSession();
  session->set_link_registration_enabled(false);
  zvtest::tree().root()->add_child(session);
  ASSERT_TRUE(session->is_ipc_listening());
  EXPECT_EQ(session->ipc_listen_port(), 47321);

  QTcpSocket sock;
  sock.connectToHost(QStringLiteral("127.0.0.1"), 47321);
  QByteArray banner;
  // The banner is 13 bytes with its line end and may arrive in pieces.
  zvtest::wait_until([&] {
    banner += sock.readAll();
    return banner.size() >= 13;
  }, 3000);
  EXPECT_EQ(banner, QByteArray("ZOLVAR_IPC 1\n"));
  sock.abort();
  zvtest::tree().root()->remove_child(session);
  delete session;
  engine::Os::reset_command_line();
}
