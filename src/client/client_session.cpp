#include "client/client_session.h"

#include "client/client_protocol.h"
#include "client/face_choice.h"
#include "client/port_mapper.h"
#include "client/relay_proxy.h"
#include "engine/core/console.h"
#include "engine/core/variant_util.h"
#include "engine/platform/os.h"
#include "shell/network_manager.h"

#include <QTcpServer>
#include <QTcpSocket>

ClientSession::ClientSession() : engine::Node(QString::fromLatin1(NODE_NAME)) {
  // The channel is polled while the game is paused too.
  set_process_mode(ProcessMode::Always);
  // Sign-in codes never reach the console, whoever prints them.
  engine::Console::set_filter(&ClientSession::mask_secrets);
}

ClientSession::~ClientSession() {
  // Ends the hosted session (and closes its router port); nobody is left to hear about it.
  blockSignals(true);
  stop_session(true);
  engine::Console::set_filter({});
  if (_ipc_server) _ipc_server->close();
  if (_forward_peer) _forward_peer->abort();
}

void ClientSession::when_forward_fails(QObject* context, std::function<void()> then) {
  connect(this, &ClientSession::forward_failed, context, std::move(then), Qt::SingleShotConnection);
}

QString ClientSession::chosen_scene(const QStringList& args) const { return FaceChoice::choose(client_mode, this, args); }

// The start-up order; runs before the start scene's.
void ClientSession::ready() {
  _args = engine::Os::all_args();
  _headless_arg = engine::Os::cmdline_args().contains(QStringLiteral("--headless"));
  if (is_client_build()) client_mode = true;
  if (_args.contains(QStringLiteral("--client"))) client_mode = true;
  _ipc_disabled = engine::Os::get_environment(QStringLiteral("ZOLVAR_NO_IPC")) == QLatin1String("1") ||
                  _args.contains(QStringLiteral("--no-ipc"));
  load_config();
  apply_command_line(_args);
  // A held sign-in brings the custom cosmetics catalog, once the store has said
  // whether it holds one.
  auto load_catalog = [this] {
    if (tree()) tree()->call_deferred([this] { load_custom_cosmetics(); }, this);
  };
  if (_token_pending) {
    connect(
        this, &ClientSession::token_loaded, this, [this, load_catalog] { if (_token_restored) load_catalog(); },
        Qt::SingleShotConnection);
  } else if (!token.isEmpty()) {
    load_catalog();
  }
  if (client_mode) {
    write_log(QStringLiteral("=== Zolvar Client %1 ===\nOS: %2\nargs: %3\n")
                  .arg(QString::fromLatin1(CLIENT_BUILD), engine::Os::name(), _args.join(QLatin1Char(' '))));
  }
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
  if (_registration_enabled && (_register_play || !ClientProtocol::is_current())) ClientProtocol::register_scheme();
#endif
  _make_session_timers();
  _setup_ipc();
  if (client_mode) {
    // Presence needs the sign-in, which may still be on its way from the store.
    if (_token_pending)
      connect(this, &ClientSession::token_loaded, this, [this] { post_presence(); }, Qt::SingleShotConnection);
    else
      post_presence();
  }
  // The transport says goodbye first, while the relay proxy can still carry it.
  if (tree()) connect(tree(), &engine::SceneTree::quitting, this, [this] {
    if (_transport && _transport->is_networked()) _transport->stop();
    stop_session(true);
  });
  if (client_mode && tree()) tree()->call_deferred([this] { _start_usage_reporting(); }, this);
}

void ClientSession::process(double) {
  if (_forward_peer) {
    _poll_forwarding();
    return;
  }
  if (_ipc_server) _poll_listening();
}

void ClientSession::_update_processing() { set_process(_forward_peer || _ipc_server); }
