#pragma once

namespace Vantor
{

// Marks a stage that integrates a capacitor state sample by sample.
class TriodeModelODESolver
{
};

} // namespace Vantor
