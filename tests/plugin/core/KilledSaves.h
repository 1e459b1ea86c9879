#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A writer killed at random moments of its saves, as a crashing host kills it. In each round the
// file is put back to its first text, then a child process saves the second text and the first by
// turns (save(true), save(false), ...) until it is killed, at a random moment within the next few
// saves after it said its first one was done. Gives the file's text after each kill.
inline std::vector<std::string> textsAfterKilledSaves(int rounds, const std::function<void()>& putBackFirst,
                                                      const std::function<void(bool second)>& save,
                                                      const std::function<std::string()>& read)
{
    // The quickest of a few saves: the first one on a fresh file system is much slower.
    long oneSave = 1000000;
    for (int i = 0; i < 3; ++i)
    {
        const auto started = std::chrono::steady_clock::now();
        save(true);
        oneSave = std::min<long>(
            oneSave,
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    }
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> delayMicroseconds(0, 3 * oneSave + 100);

    std::vector<std::string> texts;
    for (int round = 0; round < rounds; ++round)
    {
        putBackFirst();
        int ready[2];
        if (pipe(ready) != 0)
            break;
        const pid_t child = fork();
        if (child < 0)
            break;
        if (child == 0)
        {
            close(ready[0]);
            for (bool second = true;; second = !second)
            {
                save(second);
                if (ready[1] >= 0 && ::write(ready[1], "!", 1) == 1)
                    ready[1] = (close(ready[1]), -1);
            }
        }
        close(ready[1]);
        char said = 0;
        const bool saved = ::read(ready[0], &said, 1) == 1;
        close(ready[0]);
        if (saved)
            usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!saved)
            break;
        texts.push_back(read());
    }
    EXPECT_EQ(texts.size(), size_t(rounds)) << "a writer could not be started or never saved";
    return texts;
}

// Each text is the first or the second, never a mix of both or nothing; the kills fell on both
// sides of a save.
inline void expectEachTheFirstOrTheSecond(const std::vector<std::string>& texts, const std::string& first,
                                          const std::string& second)
{
    int sawFirst = 0, sawSecond = 0;
    for (size_t round = 0; round < texts.size(); ++round)
    {
        const std::string& text = texts[round];
        EXPECT_TRUE(text == first || text == second) << "round " << round << ": " << text.size() << " bytes";
        sawFirst += text == first;
        sawSecond += text == second;
    }
    EXPECT_GT(sawFirst, 0);
    EXPECT_GT(sawSecond, 0);
}
