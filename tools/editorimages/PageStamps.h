#pragma once

// The numbers the page pictures carry in their frame stamp, so that a test can tell which page
// picture is on screen: each amp skin its slot number, 1 to 6.
namespace PageStamps
{
constexpr int pedals = 100;
constexpr int cabinet = 101;
} // namespace PageStamps
