#pragma once

#include "framework/ParameterBinder.h"

// Which processor parameter drives which parameter of each kind of unit. Every
// instance of a kind (both gates, the three delays, ...) uses the same binding.

class TunerParameterBindings : public Vantor::ParameterBinder
{
public:
    TunerParameterBindings();
};

class NoiseGateParameterBindings : public Vantor::ParameterBinder
{
public:
    NoiseGateParameterBindings();
};

class DelayParameterBindings : public Vantor::ParameterBinder
{
public:
    DelayParameterBindings();
};

class ReverbParameterBindings : public Vantor::ParameterBinder
{
public:
    ReverbParameterBindings();
};

class AmpSimParameterBindings : public Vantor::ParameterBinder
{
public:
    AmpSimParameterBindings();
};

// Also maps the program metadata keys "InternalCabinet" and "IRPath" onto the
// cabinet unit's keys.
class CabSimParameterBindings : public Vantor::ParameterBinder
{
public:
    CabSimParameterBindings();
};
