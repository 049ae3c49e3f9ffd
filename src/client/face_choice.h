#pragma once

#include <QString>
#include <QStringList>

class ClientSession;

// The scene the program opens first, from the launch state alone: the Studio
// outside client mode; in client mode the Client menu while a sign-in link or
// join code waits, else the game scene for a world named on the command line
// or a host or join session, else the Client menu.
class FaceChoice {
public:
  FaceChoice() = delete;
  static QString choose(bool client_face, const ClientSession* session, const QStringList& args);
};
