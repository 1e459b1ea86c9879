#pragma once

#include "foundation/File.h"
#include "foundation/InputStream.h"
#include "foundation/Result.h"
#include "foundation/Uncopyable.h"

namespace Vantor
{
// Reads a file without a buffer of its own. The status starts as ok "OK" and keeps the
// last system error (a failed open or read).
class FileInputStream : public InputStream, public Uncopyable
{
public:
    explicit FileInputStream(const File& file);
    ~FileInputStream() override;

    int64_t read(void* destination, int count) override;
    int64_t getPosition() override { return position; }

    // Moves within [0, total length]; always true.
    bool setPosition(int64_t newPosition) override;
    bool isExhausted() override { return position >= getTotalLength(); }
    int64_t getTotalLength() override { return file.getSize(); }

    // Closes the file; later reads give 0 bytes.
    void close();

    const Result& getStatus() const noexcept { return status; }

private:
    File file;
    int descriptor = -1;
    int64_t position = 0;
    bool seekNeeded = true;
    Result status = Result::ok();
};
} // namespace Vantor
