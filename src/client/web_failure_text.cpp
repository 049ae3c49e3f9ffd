/*
 * Maps the ways a web request can fail to fixed English sentences, keeping no state.
 */
#include "client/web_failure_text.h"

using Result = engine::HttpRequest::Result;

QString WebFailureText::transport(Result result) {
  switch (result) {
    case Result::CantConnect: return QStringLiteral("Cannot connect: is the site running?");
    case Result::CantResolve: return QStringLiteral("Unknown host name.");
    case Result::ConnectionError: return QStringLiteral("Connection error.");
    case Result::Timeout: return QStringLiteral("The server did not answer in time.");
    case Result::TlsFailed: return QStringLiteral("TLS handshake failed.");
    case Result::TooLarge: return QStringLiteral("The site's answer is too large.");
    // Results without a sentence of their own show the enum's number, so a newly added one still
    // gives a readable message until it gets a case here.
    default: return QStringLiteral("Request failed (result %1).").arg(int(result));
  }
}

QString WebFailureText::cannot_start(const QString& address, engine::HttpRequest::StartError error) {
  return QStringLiteral("Cannot reach %1 (error %2)").arg(address).arg(int(error));
}
