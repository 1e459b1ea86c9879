#pragma once

namespace Vantor::r8b
{

extern const signed char wideTransitionCorrections[265];   // divided by 101
extern const signed char mediumTransitionCorrections[265]; // divided by 210
extern const signed char narrowTransitionCorrections[265]; // divided by 196

} // namespace Vantor::r8b
