/*
 * Bundles the stores around a single WebDb, so that they all work on the same connection once
 * open() has succeeded.
 */
#pragma once

// Every store of the service over one data file.

#include "account_store.h"
#include "activity_store.h"
#include "catalog_store.h"
#include "device_signins.h"
#include "file_store.h"
#include "game_store.h"
#include "release_store.h"
#include "session_store.h"
#include "social_store.h"
#include "web_db.h"

namespace zvweb {

struct WebData {
  explicit WebData(int session_ttl)
      : accounts(db), devices(db), social(db), files(db), games(db), sessions(db, session_ttl), catalog(db),
        releases(db), activity(db) {}

  bool open(const QString& path, QString* error) { return db.open(path, error); }

  // Must stay the first member: the stores are constructed with it, and members are built in
  // declaration order and destroyed in reverse, so it outlives them.
  WebDb db;
  AccountStore accounts;
  DeviceSignIns devices;
  SocialStore social;
  FileStore files;
  GameStore games;
  SessionStore sessions;
  CatalogStore catalog;
  ReleaseStore releases;
  ActivityStore activity;
};

}  // namespace zvweb
