#pragma once

// The sentences a user reads when a web request got no answer. Both faces'
// web clients show these, so they live in one place.

#include "engine/platform/http_request.h"

#include <QString>

class WebFailureText {
public:
  // For a request that ended without an HTTP status.
  static QString transport(engine::HttpRequest::Result result);
  // "Cannot reach <address> (error <N>)": the request could not even start.
  static QString cannot_start(const QString& address, engine::HttpRequest::StartError error);
  static constexpr const char* NOT_WEB_ADDRESS = "Site address must start with http:// or https://";
};
