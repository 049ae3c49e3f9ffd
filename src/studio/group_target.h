#pragma once

#include <QStringList>

class GameMain;

// What Group takes from a selection: "E:" + id for every model that goes in
// whole (outermost first, so a model inside one taken whole is not named
// again) and the id of every other selected block, without repeats.
// raw_ids are explorer ids: "E:" + entity id, or a block id.
QStringList group_target_ids(GameMain& gm, const QStringList& raw_ids);
