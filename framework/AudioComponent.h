#pragma once

namespace Vantor
{

// Root of every audio unit: lets owners hold and delete units of any kind.
class AudioComponent
{
public:
    virtual ~AudioComponent() = default;
};

} // namespace Vantor
