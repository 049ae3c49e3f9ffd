/*
 * Holds one process-wide flag for the client build, initially false.
 */
#include "shell/start_session.h"

namespace {
bool g_client_build = false;
}  // namespace

void StartSession::set_client_build(bool on) { g_client_build = on; }
bool StartSession::is_client_build() { return g_client_build; }
