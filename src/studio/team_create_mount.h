#pragma once

class EditorUIBuilder;
class TeamCreate;

// Makes the co-editing node as the child "TeamCreate", wired to the
// controller, its web API client and the transport; after the Studio window.
TeamCreate* mount_team_create(EditorUIBuilder& builder);
