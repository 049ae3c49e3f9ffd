#pragma once

class AssetBox;
class EditorUIBuilder;

// Makes the asset library in the layout's left column, wired to the
// controller; the one already made when there is one.
AssetBox* mount_asset_box(EditorUIBuilder& builder);
