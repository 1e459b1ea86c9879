#include "plugin/core/ProgramStructureGuard.h"

#include <thread>

// Sequentially consistent on both sides: a reader that finds no writer is seen by
// the writer's count, and a writer that finds no reader is seen by later readers.
ProgramStructureGuard::ScopedReader::ScopedReader(ProgramStructureGuard& owner) : guard(owner)
{
    guard.readers.fetch_add(1);
    isInside = !guard.writing.load();
    if (!isInside)
        guard.readers.fetch_sub(1);
}

ProgramStructureGuard::ScopedReader::~ScopedReader()
{
    if (isInside)
        guard.readers.fetch_sub(1);
}

ProgramStructureGuard::ScopedWriter::ScopedWriter(ProgramStructureGuard& owner) : guard(owner)
{
    guard.writing.store(true);
    while (guard.readers.load() != 0)
        std::this_thread::yield();
}

ProgramStructureGuard::ScopedWriter::~ScopedWriter()
{
    guard.writing.store(false);
}
