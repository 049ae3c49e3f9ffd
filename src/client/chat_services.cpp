/*
 * Binds the chat's callbacks to the process's network manager and the signed-in session.
 */
#include "client/chat_service.h"
#include "client/client_session.h"
#include "engine/core/clock.h"
#include "shell/network_manager.h"

ChatServices ChatServices::from(NetworkManager* network, ClientSession* session) {
  ChatServices s;
  s.transport = std::make_shared<NetChatTransport>(network);
  s.events = network;
  // The lambdas share this guarded pointer: once the session is destroyed, muted reads false,
  // logging does nothing and the look is empty.
  QPointer<ClientSession> held(session);
  s.muted = [held] { return held && held->muted; };
  s.log_chat = [held](const QString& text, const QString& kind, const QString& to) {
    if (held) held->log_chat(text, kind, to);
  };
  s.account_appearance = [held] { return held ? held->appearance() : QVariantMap(); };
  s.now = [] { return double(engine::Clock::msec()) / 1000.0; };
  return s;
}
