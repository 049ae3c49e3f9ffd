#pragma once

// Which block model the avatar is built from: a model named "player" in the
// world, else the avatar model file shipped with the program, else a built-in
// six-part figure. Never empty.

#include <QString>
#include <QVariantList>

namespace engine {
class Node;
}

class PlayerModel {
public:
  PlayerModel() = delete;

  static constexpr const char* PLAYER_MODEL_NAME = "Player";
  // Among the shipped resources.
  static constexpr const char* PLAYER_MODEL_PATH = "Player.zvproj";

  enum class Source { World, File, BuiltIn };
  struct Lookup {
    QVariantList blocks;
    Source source = Source::BuiltIn;
  };

  // The records the world model is read into: with `full`, also transparency,
  // world rotation and the shape "Cube" (the local player's own lookup).
  static Lookup find(const engine::Node* tree_root, bool full);
  // Blocks of a world model named "player" under tree_root (empty when none).
  static QVariantList world_model(const engine::Node* tree_root, bool full);
  // The `blocks` of the shipped model file; empty, with a console line, when
  // the file is missing or not a model.
  static QVariantList file_model(const QString& relative_path = QString::fromLatin1(PLAYER_MODEL_PATH));
  static QVariantList built_in_model();
  static QString source_name(Source source);
};
