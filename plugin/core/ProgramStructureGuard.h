#pragma once

#include <atomic>

// Keeps a parameter change that arrives on another thread (the host's audio thread)
// away from the programs while the message thread replaces banks or programs, the
// plug-in state restore for one.
//
// A reader never waits: while a replacement runs it is turned away and drops its
// change (the program applied afterwards sets every parameter anyway). The writer
// waits for the readers inside, which only store a few values.
class ProgramStructureGuard
{
public:
    class ScopedReader
    {
    public:
        explicit ScopedReader(ProgramStructureGuard& guard);
        ~ScopedReader();
        ScopedReader(const ScopedReader&) = delete;
        ScopedReader& operator=(const ScopedReader&) = delete;

        bool entered() const { return isInside; }

    private:
        ProgramStructureGuard& guard;
        bool isInside;
    };

    // One writer at a time, on the message thread; it must not change parameters
    // inside, since those changes would be turned away.
    class ScopedWriter
    {
    public:
        explicit ScopedWriter(ProgramStructureGuard& guard);
        ~ScopedWriter();
        ScopedWriter(const ScopedWriter&) = delete;
        ScopedWriter& operator=(const ScopedWriter&) = delete;

    private:
        ProgramStructureGuard& guard;
    };

private:
    std::atomic<int> readers{ 0 };
    std::atomic<bool> writing{ false };
};
