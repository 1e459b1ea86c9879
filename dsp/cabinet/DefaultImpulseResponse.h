#pragma once

namespace Vantor
{

// The response a convolver plays when it has no other: a 64-sample unit impulse, which
// passes the signal through unchanged.
constexpr int defaultImpulseResponseLength = 64;
inline constexpr float defaultImpulseResponse[defaultImpulseResponseLength] = { 1.0f };

} // namespace Vantor
