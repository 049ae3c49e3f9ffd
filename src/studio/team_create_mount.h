#pragma once

#include "studio/online/team_create.h"

class NetworkManager;
class StudioUI;

namespace engine {
class Node;
}

// Makes the co-editing node as the child "TeamCreate" of `parent`, with the
// calls it makes on the Studio and the transport; the Studio window's join
// and host buttons reach it when there is a window.
TeamCreate* mount_team_create(TeamCreate::Editor calls, engine::Node& parent, NetworkManager* network,
                              StudioUI* window);
