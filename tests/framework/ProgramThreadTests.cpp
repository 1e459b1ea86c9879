#include "foundation/JSON.h"
#include "framework/Program.h"

#include <gtest/gtest.h>

#include <thread>

// The host may set a program's values from its audio thread while the message thread
// saves the program; run under ThreadSanitizer this shows the hand-over is sound.
TEST(ProgramThreads, ValuesSetOnOneThreadWhileAnotherSavesTheProgram)
{
    Vantor::Program program(Vantor::String("Default"), 8, Vantor::String("Unit"));
    std::thread host(
        [&]
        {
            for (int round = 0; round < 2000; ++round)
                program.setParameterValue(round % 8, static_cast<float>(round % 101) / 100.0f);
            for (int i = 0; i < 8; ++i)
                program.setParameterValue(i, 1.0f);
        });

    for (int round = 0; round < 200; ++round)
    {
        Vantor::Variant saved;
        program.toVariant(saved);
        EXPECT_TRUE(saved.isObject());
        const float value = program.getParameterValue(round % 8);
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
        (void)program.isModified();
    }
    host.join();

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(program.getParameterValue(i), 1.0f);
    EXPECT_TRUE(program.isModified());
}
