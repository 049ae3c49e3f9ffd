#pragma once

// Fingerprints that tell the change check what moved since the last look:
// one order-dependent hash over the tagged parts of a block (its record, then
// its node's place, basis and visibility), so equal parts never cancel out.

#include <QByteArray>
#include <QtGlobal>

struct BlockRecord;

namespace engine {
class MeshNode;
}

quint64 team_block_fingerprint(const BlockRecord& record, const engine::MeshNode& node);
quint64 team_text_hash(const QByteArray& text);
