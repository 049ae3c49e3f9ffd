#pragma once

#include <QString>

namespace engine {
class Node;
}

// A block node's record fields, typed, as its metadata holds them for
// scripts and saves (mostly in one table shared with the blocks alike). One
// home for their keys and for what a node without one reads as.
namespace BlockFields {

// Blocks of a world have an id; a node without one is not a block of it.
bool has_id(const engine::Node& block);
QString id(const engine::Node& block);
QString name(const engine::Node& block, const QString& fallback = QString());
QString type(const engine::Node& block, const QString& fallback = QString());
QString material(const engine::Node& block, const QString& fallback = QString());
QString color(const engine::Node& block, const QString& fallback = QString());
double transparency(const engine::Node& block, double fallback = 0.0);
QString parent_id(const engine::Node& block);
QString sculpt_role(const engine::Node& block);
bool anchored(const engine::Node& block, bool fallback = true);
bool can_collide(const engine::Node& block, bool fallback = true);
bool locked(const engine::Node& block, bool fallback = false);
bool sculpt_negate(const engine::Node& block, bool fallback = false);
bool single_color(const engine::Node& block, bool fallback = false);

}  // namespace BlockFields
