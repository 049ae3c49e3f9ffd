/*
 * Reads a block's fields from its node's metadata under the BlockKeys names and converts them to
 * plain types. Nothing is cached, so each call sees the metadata as it stands. Text getters give
 * their fallback to get_meta, while number and flag getters give it to the converter.
 */
#include "world/block_fields.h"

#include "engine/core/node.h"
#include "engine/core/variant_util.h"
#include "world/block_keys.h"

namespace BlockFields {

// Tests that the key is there, not what it holds, so a block with an empty id still counts as
// having one.
bool has_id(const engine::Node& block) { return block.has_meta(BlockKeys::ID); }

QString id(const engine::Node& block) { return block.get_meta(BlockKeys::ID).toString(); }

// The fallback stands in for a missing key only. A stored value that QVariant cannot turn into
// text reads as an empty string, not as the fallback.
QString name(const engine::Node& block, const QString& fallback) {
  return block.get_meta(BlockKeys::NAME, fallback).toString();
}

QString type(const engine::Node& block, const QString& fallback) {
  return block.get_meta(BlockKeys::TYPE, fallback).toString();
}

QString material(const engine::Node& block, const QString& fallback) {
  return block.get_meta(BlockKeys::MATERIAL, fallback).toString();
}

QString color(const engine::Node& block, const QString& fallback) {
  return block.get_meta(BlockKeys::COLOR, fallback).toString();
}

double transparency(const engine::Node& block, double fallback) {
  return engine::to_double(block.get_meta(BlockKeys::TRANSPARENCY), fallback);
}

// Takes no fallback, so callers test for an empty string to find a block without a parent.
QString parent_id(const engine::Node& block) {
  return block.get_meta(BlockKeys::PARENT_ID).toString();
}

QString sculpt_role(const engine::Node& block) {
  return block.get_meta(BlockKeys::SCULPT_ROLE).toString();
}

bool anchored(const engine::Node& block, bool fallback) {
  return engine::to_bool(block.get_meta(BlockKeys::ANCHORED), fallback);
}

bool can_collide(const engine::Node& block, bool fallback) {
  return engine::to_bool(block.get_meta(BlockKeys::CAN_COLLIDE), fallback);
}

bool locked(const engine::Node& block, bool fallback) {
  return engine::to_bool(block.get_meta(BlockKeys::LOCKED), fallback);
}

bool sculpt_negate(const engine::Node& block, bool fallback) {
  return engine::to_bool(block.get_meta(BlockKeys::SCULPT_NEGATE), fallback);
}

// The key's name differs from this function's, so search for SCULPTURE_USE_SINGLE_COLOR to find
// other users of the field.
bool single_color(const engine::Node& block, bool fallback) {
  return engine::to_bool(block.get_meta(BlockKeys::SCULPTURE_USE_SINGLE_COLOR), fallback);
}

}  // namespace BlockFields
