#pragma once

namespace Vantor
{

// A process-wide object made on the first call of getInstance (thread-safe) and destroyed at
// exit. T may be const; its constructor may be private when T befriends Singleton<T>.
template <typename T>
class Singleton
{
public:
    static T& getInstance()
    {
        static T instance;
        return instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
};

} // namespace Vantor
