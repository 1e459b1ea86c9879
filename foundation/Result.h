#pragma once

#include "foundation/String.h"

#include <cstdint>

namespace Vantor
{
// The outcome of a fallible operation: a success flag, a code (0 in every Result the
// system makes) and a message, "OK" for plain success. Test the flag, show the message.
class Result
{
public:
    Result(bool ok, const String& message, int32_t code) : succeeded(ok), code(code), message(message) {}

    static Result ok();
    static Result fail(const String& message) { return Result(false, message, 0); }

    bool wasOk() const noexcept { return succeeded; }
    bool failed() const noexcept { return !succeeded; }
    int32_t getCode() const noexcept { return code; }
    const String& getMessage() const noexcept { return message; }

private:
    bool succeeded;
    int32_t code;
    String message;
};
} // namespace Vantor
