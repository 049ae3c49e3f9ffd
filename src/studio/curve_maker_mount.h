#pragma once

class CurveMakerDelegate;
class EditorUIBuilder;

// The curve maker panel of the Studio controller: made once, on first use,
// docked in the 3D view's panel, and kept (hidden when closed) until the
// Studio closes.
namespace curve_maker_mount {

// The controller's panel, made when missing; null without a controller.
CurveMakerDelegate* ensure(EditorUIBuilder* builder);

}  // namespace curve_maker_mount
