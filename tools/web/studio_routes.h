#pragma once

// What the Studio asks: device-code sign-in, the account's games, publishing,
// changes, server drafts and deletion.

#include "multipart_form.h"
#include "route_context.h"

namespace zvweb {

class StudioRoutes {
public:
  explicit StudioRoutes(const RouteContext& context) : _c(context) {}
  // Adds the literal game paths; the client's "/api/games/<id>" comes after them.
  void add_to(WebRouter& router);

private:
  WebReply _auth_start(const WebRequest& r);
  WebReply _auth_poll(const WebRequest& r);
  WebReply _mine(const WebRequest& r);
  WebReply _submit(const WebRequest& r);
  WebReply _edit(const WebRequest& r);
  WebReply _draft(const WebRequest& r);
  WebReply _delete(const WebRequest& r);

  // A checked file part, ready to store.
  struct Upload {
    QByteArray data;
    QString ext;
  };
  struct GameUploads {
    std::optional<Upload> world;
    std::optional<Upload> image;
    QList<Upload> screenshots;
  };
  static std::optional<GameUploads> _gather(const MultipartForm& form, WebReply* refusal);
  QString _store(const std::optional<Upload>& upload);
  // Puts the uploads into the game, replacing (and dropping) the files they succeed.
  void _apply(Game& game, const GameUploads& uploads);
  void _drop_files(const Game& game);
  // `message` and the stored game (with the draft folded into it, if any).
  WebReply _game_reply(const QString& message, const Game& game, const QString& merged_draft = QString());

  RouteContext _c;
};

}  // namespace zvweb
