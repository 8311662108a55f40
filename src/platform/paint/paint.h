#pragma once
// Texture painting: the public header of the facility.
//   Paintable + PaintableTexture (+ MaterialCloner) on a mesh part make it take paint;
//   SphereBrush stamps a sphere of paint, HitThroughPainter stamps along a segment;
//   ChannelCounter counts the painted texels inside a mask.

#include "platform/paint/channel_counter.h"
#include "platform/paint/hit_through_painter.h"
#include "platform/paint/material_cloner.h"
#include "platform/paint/paint_surface.h"
#include "platform/paint/paintable.h"
#include "platform/paint/paintable_texture.h"
#include "platform/paint/sphere_brush.h"
