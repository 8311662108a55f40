#pragma once
// The size limits every decoded picture and video frame is held to (outside input: a header may
// claim any size). Checked from the header, before a decoder allocates anything.

#include <string>

namespace engine::media {

/// Empty when a width x height RGBA8 picture is within Texture's limits, else why it is not.
std::string CheckPictureSize(long long width, long long height);

}  // namespace engine::media
